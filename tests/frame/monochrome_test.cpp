// A monochrome console (the user set NO_COLOR): every screen shows only the plain attributes,
// whatever colours -c or a parameter file choose, and the colours chosen still reach the
// parameter file the editor saves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;

// Bright yellow (14, '>') on blue (1), as a parameter file stores them: foreground, background.
const char kColoured[] = "41 1 1 1800 1000 1000 |[_]>1 0 0 1 ABCDE ";

struct MonoCase {
  const char* name;
  bool monochrome;
  bool from_file;  // the colours come from default.par, else from -c
};

void PrintTo(const MonoCase& c, std::ostream* os) {
  *os << c.name;
}

class Monochrome : public ::testing::TestWithParam<MonoCase> {};

TEST_P(Monochrome, ShowsThePlainAttributesAndSavesTheChosenColours) {
  const MonoCase& c = GetParam();
  ScriptedSession session;
  std::vector<std::string> args;
  if (c.from_file) {
    session.dir().write("DEFAULT.PAR", kColoured);
  } else {
    args.push_back("-c>1");
  }
  // The parameter editor from the menu, then 0 and the default name: save as DEFAULT.PAR.
  RunResult r = session.run("<Space>p0<Ret><Ret>qy", args,
                            [&](Session& s) { s.console.monochrome = c.monochrome; });
  ASSERT_EQ(r.status, 0);

  std::set<int> attributes;
  bool editor_shown = false;
  for (const Screen& scr : r.waits) {
    for (uint16_t cell : scr.cells) attributes.insert(cell >> 8);
    if (text_at(scr, 16, 26, 25) == "D. Colors (bg fg)   : 1 >") editor_shown = true;
  }
  EXPECT_TRUE(editor_shown) << "the editor shows the colours chosen";
  if (c.monochrome) {
    EXPECT_EQ(attributes, (std::set<int>{0x07, 0x70}));
  } else {
    EXPECT_TRUE(attributes.count(0x1E) && attributes.count(0xE1));
  }
  EXPECT_EQ(session.dir().read("DEFAULT.PAR"), kColoured);
}

INSTANTIATE_TEST_SUITE_P(Cases, Monochrome,
                         ::testing::Values(MonoCase{"MonochromeColoursFromTheCommandLine", true,
                                                    false},
                                           MonoCase{"MonochromeColoursFromTheFile", true, true},
                                           MonoCase{"InColour", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
