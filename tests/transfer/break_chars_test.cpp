// The SET BREAK CHARS menu: its items, the values each key sets, the legal combinations when it
// is left with 0, and Esc, which keeps whatever is set.
#include "transfer/break_chars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::TransferRig;
using testing::trimmed_row;

// Runs break_chars_menu on a rig whose ITEMS file has no records. Tests set the transfer fields
// after construction and before run(), and breaks() then reads what the menu left in the session.
struct Menu {
  explicit Menu(const std::string& keys, int mode = TRANSFER_NONE)
      : rig(keys, testing::items_file({})) {
    rig.s().transfer.transfer_mode = mode;
  }
  bool run() {
    return rig.run([](Session& s) {
      break_chars_menu(s);
      return 1;
    });
  }
  const BreakChars& breaks() { return rig.s().transfer.breaks; }
  TransferRig rig;
};

TEST(BreakCharsMenu, TheItemsShowTheCharacters) {
  Menu menu("<Esc>", TRANSFER_IN);
  // The three values are field break, delimiter and record break, in that order. The items show
  // tab as {\t}, 0 as {NULL} and 10 as {CRLF}.
  menu.rig.s().transfer.breaks = BreakChars{'\t', 0, 10};
  ASSERT_TRUE(menu.run());
  const Screen& screen = menu.rig.waits.at(0);
  EXPECT_EQ(testing::text_at(screen, 0, 31, 15), "SET BREAK CHARS");
  EXPECT_EQ(trimmed_row(screen, 1), "Break characters must match file to be loaded.");
  const std::vector<std::string> items = {"1. Field break  {\t}",   "2. Delimiter    {NULL}",
                                          "3. Record break {CRLF}", "4. Set defaults",
                                          "5. NULL breaks",         "0. Exit"};
  for (size_t i = 0; i < items.size(); ++i) {
    // The items stand on rows 5 to 10 from column 28. The comparison covers just the length of the
    // expected text, so anything to its right goes unchecked.
    EXPECT_EQ(
        testing::text_at(screen, 5 + static_cast<int>(i), 28, static_cast<int>(items[i].size())),
        items[i]);
  }
  EXPECT_EQ(trimmed_row(screen, 22),
            "                Enter number or first letter of desired function:");
}

TEST(BreakCharsMenu, KeysAndTheValuesTheySet) {
  struct Case {
    const char* keys;
    BreakChars expected;
  };
  // A digit after an item can be a code or a plain character: "f1" and "r1" store 10, but "d1"
  // stores the character '1'. In "10200" the first two zeros are values, for items 1 and 2, and
  // the last one leaves the menu. <Ret> or <Esc> in place of a value keeps the old one, so
  // "2<Esc>0" still ends with '"'.
  const std::vector<Case> cases = {
      {"1;0", {';', '"', 10}},   {"f1e", {10, '"', 10}},       {"1<Ret>2'3|0", {',', '\'', '|'}},
      {"d1r1e", {',', '1', 10}}, {"10200", {0, 0, 10}},        {"n0", {0, 0, 0}},
      {"n4E", {',', '"', 10}},   {"3x<Esc>", {',', '"', 'x'}}, {"2<Esc>0", {',', '"', 10}},
  };
  for (const Case& c : cases) {
    // Each case needs a new Menu, because the expected values count on the defaults (',', '"', 10)
    // for whatever the keys leave alone.
    Menu menu(c.keys);
    ASSERT_TRUE(menu.run()) << c.keys;
    const BreakChars& b = menu.breaks();
    EXPECT_EQ(b.field_break, c.expected.field_break) << c.keys;
    EXPECT_EQ(b.delimiter, c.expected.delimiter) << c.keys;
    EXPECT_EQ(b.record_break, c.expected.record_break) << c.keys;
  }
}

TEST(BreakCharsMenu, ZeroRefusesAnIllegalCombinationAndEscKeepsIt) {
  struct Case {
    const char* what;
    BreakChars breaks;
  };
  for (const Case& c : {Case{"no field break, a delimiter", {0, '"', 10}},
                        Case{"a field break, no record break", {',', '"', 0}}}) {
    // The 0 is refused, the space bar answers the message, and Esc then leaves the menu that has
    // come back.
    Menu refused("0<Space><Esc>");
    refused.rig.s().transfer.breaks = c.breaks;
    ASSERT_TRUE(refused.run()) << c.what;
    EXPECT_NE(refused.rig.wait_showing(24, "Illegal combination.  Press space bar."), nullptr)
        << c.what;
    EXPECT_EQ(refused.rig.terminal().beeps(), 1) << c.what;
    // The menu came back after the key, and Esc left it as it was.
    EXPECT_EQ(refused.rig.waits.size(), 3u) << c.what;
    EXPECT_FALSE(legal_break_chars(refused.breaks())) << c.what;
  }
  // The legal shapes are no breaks at all, a record break alone, and field and record breaks
  // without a delimiter.
  EXPECT_TRUE(legal_break_chars(BreakChars{0, 0, 0}));
  EXPECT_TRUE(legal_break_chars(BreakChars{0, 0, '\n'}));
  EXPECT_TRUE(legal_break_chars(BreakChars{',', 0, '\n'}));
}

TEST(BreakCharsMenu, OtherKeysBeep) {
  // The keys 7, x and F1 beep once each; e then leaves without a beep.
  Menu menu("7x<F1>e");
  ASSERT_TRUE(menu.run());
  EXPECT_EQ(menu.rig.terminal().beeps(), 3);
}

TEST(ConfirmBreakChars, NoOpensTheMenu) {
  // At the question Esc counts as No, so "<Esc><Esc>" needs its second Esc to leave the menu.
  // <Ret> takes the <Y> offered.
  for (const char* keys : {"n<Esc>", "<Esc><Esc>", "y", "<Ret>"}) {
    TransferRig rig(keys, testing::items_file({}));
    ASSERT_TRUE(rig.run([](Session& s) {
      confirm_break_chars(s);
      return 1;
    }));
    const bool menu = keys[0] == 'n' || std::string(keys) == "<Esc><Esc>";
    EXPECT_EQ(rig.wait_showing(22, "                Enter number") != nullptr, menu) << keys;
    EXPECT_EQ(trimmed_row(rig.waits.at(0), 1),
              "Field delimiter {\"}  Field break {,}  Record break {CRLF}  OK? (Y/N): <Y>");
    EXPECT_EQ(trimmed_row(rig.screen(), 1), "") << keys;
  }
}

}  // namespace
}  // namespace vorn
