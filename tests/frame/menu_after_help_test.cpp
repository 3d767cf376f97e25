// The main loop shows the menu again after help where the user left it: the same item and the
// same sub-item, with a file and without one, through whole runs of the program.
#include <gtest/gtest.h>

#include <string>

#include "frame/stored_files.h"
#include "harness/harness.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;
using testing::write_data_file;

struct ReopenCase {
  const char* name;
  bool with_file;
  const char* keys;         // typed in the menu before '?'
  int column;               // where the highlighted item stands on row 3
  const char* item;         // its name
  int sub;                  // the highlighted sub-item (0: none)
  const char* description;  // the start of the bottom line
};

void PrintTo(const ReopenCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuAfterHelp : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(MenuAfterHelp, ReopensOnTheItemAndSubItemItWasLeftOn) {
  const ReopenCase& c = GetParam();
  ScriptedSession session;
  session.help_dirs = {std::string(VORN_SOURCE_DIR) + "/docs"};
  std::vector<std::string> args;
  if (c.with_file) {
    write_data_file(session.dir(), "SALES", 3);
    args.push_back("-fSALES");
  }
  // Without a file the first key ends the start-up wait. Esc leaves the help viewer on any of
  // its pages.
  std::string script = std::string(c.with_file ? "" : "<Space>") + c.keys + "?<Esc>qy";
  RunResult r = session.run(script, args);
  ASSERT_EQ(r.status, 0);

  // The menu's first wait after the help viewer's last one.
  int last_help = -1;
  for (size_t i = 0; i < r.waits.size(); ++i) {
    if (text_at(r.waits[i], 24, 0, 13) == "Press <Space>") last_help = static_cast<int>(i);
  }
  ASSERT_GE(last_help, 0) << "the help viewer never showed";
  ASSERT_LT(static_cast<size_t>(last_help + 1), r.waits.size());
  const Screen& menu = r.waits[static_cast<size_t>(last_help + 1)];

  EXPECT_EQ(text_at(menu, 0, 31, 15), "   VORN MENU   ");
  std::string item = c.item;
  EXPECT_EQ(text_at(menu, 3, c.column, static_cast<int>(item.size())), item);
  EXPECT_EQ(attr_at(menu, 3, c.column), 0x70) << "the item is highlighted";
  // Only one item is highlighted on the bar.
  int highlighted = 0;
  for (int col = 0; col < 80; ++col) {
    if (attr_at(menu, 3, col) == 0x70 && (col == 0 || attr_at(menu, 3, col - 1) != 0x70)) {
      ++highlighted;
    }
  }
  EXPECT_EQ(highlighted, 1);
  if (c.sub > 0) {
    EXPECT_EQ(attr_at(menu, 4 + c.sub, c.column + 1), 0x70) << "sub-item " << c.sub;
  }
  std::string description = c.description;
  EXPECT_EQ(text_at(menu, 24, 0, static_cast<int>(description.size())), description);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuAfterHelp,
    ::testing::Values(ReopenCase{"CreateWithoutAFile", false, "/c", 0, "Create", 1,
                                 "Create a new file (screen form"},
                      ReopenCase{"QuitWithoutAFile", false, "/q", 18, "Quit", 0,
                                 "Quit VORN and return to DOS"},
                      ReopenCase{"SelectParametersWithoutAFile", false, "/s<Down>", 9, "Select", 2,
                                 "Show and select parameters"},
                      ReopenCase{"TransferDataMergeWithAFile", true, "/t<Down><Down>", 36,
                                 "Transfer", 3, "Merge data to the active file"},
                      ReopenCase{"CreateWithAFile", true, "/c<Up>", 0, "Create", 3,
                                 "Create a new screen overlay"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
