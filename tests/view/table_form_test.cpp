// Table form files against bytes written out here: the stored text, its reading back, and the
// files that are refused (damaged, made for another file, naming fields this file has not).
#include "view/table_form.h"

#include <gtest/gtest.h>

#include <string>

#include "session.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::Person;
using testing::ViewRig;

// NAME width 12 and AGE width 78, then 28 unused columns, for the file PEOPLE.
std::string two_columns(const std::string& owner = "  PEOPLE") {
  std::string fields = "1 3 ";
  std::string widths = "12 78 ";
  for (int i = 0; i < 28; ++i) fields += "0 ", widths += "0 ";
  return fields + widths + "!" + owner;
}

TEST(TableForm, TheStoredText) {
  TableColumns columns{};
  columns[0] = {1, 12};
  columns[1] = {3, 78};
  EXPECT_EQ(format_table_form(columns, "PEOPLE"), two_columns());
  EXPECT_EQ(format_table_form(columns, "LONGNAME"), two_columns("LONGNAME"));
  TableColumns negative{};
  negative[0] = {2, -4};
  EXPECT_EQ(format_table_form(negative, "P").substr(0, 4), "2 0 ");
  EXPECT_NE(format_table_form(negative, "P").find(" -4 0 "), std::string::npos);
}

TEST(TableForm, ReadingBack) {
  TableForm form;
  ASSERT_TRUE(parse_table_form(two_columns(), &form));
  EXPECT_EQ(form.file_name, "PEOPLE");
  EXPECT_EQ(form.columns[0].field, 1);
  EXPECT_EQ(form.columns[0].width, 12);
  EXPECT_EQ(form.columns[1].width, 78);
  EXPECT_EQ(form.columns[2].field, 0);
  // Blanks of any kind between the items, as the numbers are read.
  std::string spaced = two_columns();
  for (char& c : spaced) {
    if (c == ' ') c = '\n';
  }
  EXPECT_TRUE(parse_table_form(spaced, &form));
  // Columns behind the first unused one are dropped.
  std::string behind = "1 0 5 " + std::string();
  for (int i = 0; i < 27; ++i) behind += "0 ";
  behind += "8 8 8 ";
  for (int i = 0; i < 27; ++i) behind += "0 ";
  ASSERT_TRUE(parse_table_form(behind + "!PEOPLE", &form));
  EXPECT_EQ(form.columns[2].field, 0);
  EXPECT_EQ(form.columns[2].width, 0);
}

TEST(TableForm, DamagedTextIsRefused) {
  const std::string good = two_columns();
  const std::pair<const char*, std::string> cases[] = {
      {"no bang", good.substr(0, good.find('!')) + "PEOPLE"},
      {"another character", good.substr(0, good.find('!')) + "?PEOPLE"},
      {"no name", good.substr(0, good.find('!') + 1)},
      {"too few numbers", "1 3 12 78 !PEOPLE"},
      {"a word among the numbers", "1 x " + good.substr(4)},
      {"a number beyond 16 bits", "70000 " + good.substr(2)},
      {"a width above 78", "1 3 " + good.substr(4).replace(good.find("78") - 4, 2, "79")},
      {"a negative field", "-1 " + good.substr(2)},
      {"empty", ""},
  };
  for (const auto& [what, text] : cases) {
    TableForm form;
    EXPECT_FALSE(parse_table_form(text, &form)) << what;
  }
}

struct Loading {
  ViewRig rig;
  int result = -1;
  Loading(const std::string& keys, const std::string& file) : rig(keys) {
    EXPECT_EQ(rig.load({Person{"A"}}), 1);
    rig.dir().write("COLS.TBL", file);
    testing::runs_to_end([&] { result = load_table_form(rig.s()); });
  }
};

TEST(TableForm, LoadingChecksTheFileItIsFor) {
  // The list shows COLS; Ret picks it.
  Loading own("<Ret>", two_columns());
  EXPECT_EQ(own.result, 1);
  EXPECT_EQ(own.rig.s().view.columns[1].field, 3);
  Loading other("<Ret>n", two_columns("  OTHERS"));
  EXPECT_EQ(other.result, 0);
  EXPECT_TRUE(other.rig.said("Form is for file [OTHERS] OK? <Y>"));
  EXPECT_EQ(other.rig.s().view.columns[0].field, 0);
  Loading taken("<Ret><Ret>", two_columns("  others"));
  EXPECT_EQ(taken.result, 1);
  // The name is compared without regard to case.
  Loading lower("<Ret>", two_columns("  people"));
  EXPECT_EQ(lower.result, 1);
}

TEST(TableForm, LoadingADamagedFileSaysSo) {
  const std::string good = two_columns();
  Loading missing("<Ret> ", good.substr(0, good.find('!')) + "PEOPLE");
  EXPECT_EQ(missing.result, 0);
  EXPECT_TRUE(missing.rig.said("Form file reading error."));
  EXPECT_EQ(missing.rig.s().view.columns[0].field, 0);
  // Field 9 is no field of PEOPLE.
  Loading foreign("<Ret> ", "9 " + good.substr(2));
  EXPECT_EQ(foreign.result, 0);
  EXPECT_TRUE(foreign.rig.said("Field 9 of the table form is not in this file."));
  // No table form files at all.
  ViewRig none(" ");
  ASSERT_EQ(none.load({Person{"A"}}), 1);
  int result = -1;
  testing::runs_to_end([&] { result = load_table_form(none.s()); });
  EXPECT_EQ(result, 0);
}

TEST(TableForm, SavingReplacesTheWholeFile) {
  ViewRig rig("COLS<Ret>COLS<Ret> ");
  ASSERT_EQ(rig.load({Person{"A"}}), 1);
  Session& s = rig.s();
  s.view.columns[0] = {1, 12};
  s.view.columns[1] = {3, 78};
  rig.dir().write("COLS.TBL", std::string(2000, 'x'));
  ASSERT_EQ(save_table_form(s), 1);
  EXPECT_EQ(rig.dir().read("COLS.TBL"), two_columns());
  // A save that cannot be finished leaves the old file as it was.
  s.dos.faults.fail_renames = true;
  s.view.columns[0] = {2, 5};
  testing::runs_to_end([&] { EXPECT_EQ(save_table_form(s), 0); });
  EXPECT_EQ(rig.dir().read("COLS.TBL"), two_columns());
}

}  // namespace
}  // namespace vorn
