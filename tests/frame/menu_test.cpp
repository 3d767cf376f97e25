// The main menu's bar, sub-items, keys and help viewer, driven through key scripts.
#include "frame/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::ConsoleRig;
using testing::row_text;
using testing::text_at;

// A menu over a script, with or without an active file.
struct MenuRig {
  // The item count and the active file are set by hand and must agree: three items go with no
  // file, eight with one. The bar is built first, so a test can still change the session between
  // the constructor and run().
  MenuRig(const std::string& keys, bool with_file) : rig(keys) {
    Session& s = rig.s();
    build_menu_bar(s);
    // A nonzero value makes the second Reports sub-item read "Form" instead of dashes; a test that
    // needs the dashes sets it back to 0.
    s.areas.form_report_usable = 5494;
    if (with_file) {
      s.file.file_name = "SALES";
      s.menu.menu_item_count = 8;
    } else {
      s.menu.menu_item_count = 3;
    }
  }
  // Items are numbered from 1 in bar order, and 0 is Quit with or without a file. A sub-item comes
  // back as its digit character, so the third one is '3' and not 3.
  int run(int start_item, bool kept = false) {
    rig.s().menu.menu_item = start_item;
    return main_menu(rig.s(), kept);
  }
  Session& s() { return rig.s(); }
  const Screen& screen() { return rig.screen(); }
  ConsoleRig rig;
};

// Each item starts three blanks after the end of the name before it: Create is 6 wide, so Select
// stands at 0 + 6 + 3 = 9, and Add at 18 gives View/Edit 18 + 3 + 3 = 24. The columns are indexed
// from 1.
TEST(MenuBar, ColumnsFollowTheNames) {
  ConsoleRig rig("");
  build_menu_bar(rig.s());
  const int expected[] = {0, 9, 18, 24, 36, 47, 57, 65};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(rig.s().menu.item_columns[k], expected[k - 1]) << k;
}

// The first Esc only takes the highlight away and the second leaves the menu, so scripts that just
// want the drawn screen end with two.
TEST(MenuBar, WithoutAFileOnlyCreateSelectAndQuit) {
  MenuRig m("<Esc><Esc>", false);
  m.s().menu.menu_message = "You must select or create a file to continue.";
  m.run(2);
  EXPECT_EQ(text_at(m.screen(), 3, 0, 22), "Create   Select   Quit");
  EXPECT_EQ(text_at(m.screen(), 1, 0, 45), "You must select or create a file to continue.");
  EXPECT_EQ(text_at(m.screen(), 0, 31, 15), "   VORN MENU   ");
}

TEST(MenuBar, WithAFileAllEightItemsAndQuitAt65) {
  MenuRig m("<Esc><Esc>", true);
  m.run(4);
  EXPECT_EQ(text_at(m.screen(), 3, 0, 69),
            "Create   Select   Add   View/Edit   Transfer   Reports   Misc.   Quit");
}

// The result is one more than the number of sub-items, because entry 0 holds the item's name:
// Select with a file has five and gives 6, Quit has none and gives 1. Each text has to be checked
// before the next call that fills the list for another item.
TEST(SubItems, TextsDependOnTheActiveFileAndHeldWork) {
  ConsoleRig rig("");
  Session& s = rig.s();
  build_menu_bar(s);
  EXPECT_EQ(fill_sub_items(s, 2), 3);  // Select without a file: File, Parameters
  EXPECT_EQ(fill_sub_items(s, 1), 2);
  s.file.file_name = "X";
  EXPECT_EQ(fill_sub_items(s, 2), 6);
  EXPECT_EQ(s.menu.sub_items[5], "Update Modes ");
  EXPECT_EQ(fill_sub_items(s, 1), 4);
  EXPECT_EQ(fill_sub_items(s, 0), 1);
  fill_sub_items(s, 6);
  EXPECT_EQ(s.menu.sub_items[2], "----         ");
  s.areas.form_report_usable = 5494;
  s.loop.report_kind = "L";
  fill_sub_items(s, 6);
  EXPECT_EQ(s.menu.sub_items[2], "Form         ");
  // The asterisk appears once report_kind is set; for View/Edit below, table_mode brings it.
  EXPECT_EQ(s.menu.sub_items[4], "Clear *      ");
  s.loop.table_mode = true;
  fill_sub_items(s, 4);
  EXPECT_EQ(s.menu.sub_items[5], "Clear *      ");
  EXPECT_EQ(s.menu.sub_items[0], "View/Edit");
}

// Sub-item n stands on row 4 + n, one column right of its item. Select's five fill rows 5 to 9, so
// the frame closes on row 10, and 13 columns of text between two borders put the right edge at 9 +
// 14 = 23.
TEST(Submenu, IsFramedUnderItsItem) {
  MenuRig m("<Esc><Esc>", true);
  m.run(2);
  const Screen& scr = m.screen();
  // The cast is needed because char may be signed, and the corner's code 201 would then compare as
  // a negative number.
  EXPECT_EQ(static_cast<uint8_t>(text_at(scr, 4, 9, 1)[0]), 201);
  EXPECT_EQ(static_cast<uint8_t>(text_at(scr, 10, 23, 1)[0]), 188);
  EXPECT_EQ(text_at(scr, 5, 10, 13), "File         ");
  EXPECT_EQ(text_at(scr, 9, 10, 13), "Update Modes ");
}

struct NavCase {
  const char* name;
  bool with_file;
  int start;
  const char* keys;
  int result;
  int task;
  int sub;
};

class MenuNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(MenuNavigation, EndsOnTheExpectedChoice) {
  const NavCase& c = GetParam();
  MenuRig m(c.keys, c.with_file);
  EXPECT_EQ(m.run(c.start), c.result);
  EXPECT_EQ(m.s().loop.current_task, c.task);
  // After a result of '0' with task 0 the item is compared with itself, which leaves it unchecked:
  // Esc can leave the menu from any item. With 'Q' the item must really be 0.
  EXPECT_EQ(m.s().menu.menu_item, c.task == 0 && c.result == '0' ? m.s().menu.menu_item : c.task);
  EXPECT_EQ(m.s().menu.menu_sub_item, c.sub);
  EXPECT_FALSE(m.s().console.keep_cursor_hidden);
}

// Movement wraps in both directions. Add has a single sub-item, so Down stays on 1, while Up from
// the first of Misc. lands on 6. Without a file Quit comes straight after Select, so Right from 2
// gives 0. A slash uses up the next key even when it matches no item, so the key after that acts
// normally.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuNavigation,
    ::testing::Values(
        NavCase{"right_from_misc_is_quit", true, 7, "<Right><Ret>", '0', 0, 0},
        NavCase{"right_from_quit_is_create", true, 0, "<Right><Ret>", '1', 1, 1},
        NavCase{"left_from_create_is_quit", true, 1, "<Left><Ret>", '0', 0, 0},
        NavCase{"tab_moves_right", true, 1, "<Tab><Ret>", '1', 2, 1},
        NavCase{"without_file_quit_after_select", false, 2, "<Right><Ret>", '0', 0, 0},
        NavCase{"without_file_left_from_quit", false, 0, "<Left><Down><Ret>", '2', 2, 2},
        NavCase{"down_wraps", true, 3, "<Down><Ret>", '1', 3, 1},
        NavCase{"up_wraps_to_last", true, 7, "<Up><Ret>", '6', 7, 6},
        NavCase{"space_is_down", true, 5, "<Space><Space><Ret>", '3', 5, 3},
        NavCase{"esc_twice_leaves", true, 4, "<Esc><Esc>", '0', 0, 0},
        NavCase{"slash_v_opens_view", true, 1, "/v<Ret>", '1', 4, 1},
        NavCase{"slash_z_does_nothing", true, 2, "/z<Down><Ret>", '2', 2, 2},
        NavCase{"slash_then_extended_is_ignored", true, 2, "/<F1><Ret>", '1', 2, 1},
        NavCase{"s_in_misc_is_set_printer", true, 7, "s", '6', 7, 6},
        NavCase{"s_in_reports_is_structure", true, 6, "S", '3', 6, 3},
        NavCase{"letter_without_match_ignored", true, 6, "z<Ret>", '1', 6, 1},
        NavCase{"q_chooses_quit", true, 3, "q", 'Q', 0, 0},
        NavCase{"ctrl_d_on_select", true, 2, "<C-D>", 4, 2, 1},
        NavCase{"ret_without_highlight_does_nothing", true, 2, "<Esc><Ret><Down><Ret>", '1', 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuKeys, EscLeavesTheSubmenuOpenWithoutAHighlight) {
  MenuRig m("<Esc><Esc>", true);
  std::vector<Screen> waits;
  // The callback copies the screen at each wait for a key, so waits[0] is the menu before the
  // first key and waits[n] shows the effect of key n.
  m.rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  m.run(4);
  ASSERT_EQ(waits.size(), 2u);
  // 0x70 is the reversed attribute of a highlight and 0x07 is normal text. Column 25 is
  // View/Edit's column 24 plus the border.
  EXPECT_EQ(attr_at(waits[0], 5, 25), 0x70);  // "Screen form" highlighted
  EXPECT_EQ(attr_at(waits[1], 5, 25), 0x07);
  EXPECT_EQ(text_at(waits[1], 5, 25, 13), "Screen form  ");  // the submenu is still there
  // With no sub-item highlighted, the bottom line describes the item itself.
  EXPECT_EQ(text_at(waits[1], 24, 0, 30), "View and/or edit records using");
}

TEST(MenuKeys, DescriptionsFollowTheHighlight) {
  MenuRig m("<Down><Esc><Esc>", false);
  std::vector<Screen> waits;
  m.rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  m.run(2);
  EXPECT_EQ(text_at(waits[0], 24, 0, 66),
            "Select a drive and path, and a file to be loaded as the active one");
  EXPECT_EQ(text_at(waits[1], 24, 0, 49), "Show and select parameters; make a parameter file");
  // This wait follows the first Esc, so the text is that of Select as a whole and no longer that
  // of Parameters.
  EXPECT_EQ(text_at(waits[2], 24, 0, 60),
            "Select a file, or make a parameter file / change parameters.");
}

TEST(MenuKeys, AWrongKeyExplainsAndBeeps) {
  MenuRig m("-<Esc><Esc>", true);
  m.run(6);
  // The explanation is still on row 22 after both Esc keys, and the count below shows that neither
  // of them beeped.
  EXPECT_EQ(text_at(m.screen(), 22, 0, 76),
            "  Select with Arrows, press <Ret>; or /X for task, X for function, Help {?}.");
  EXPECT_EQ(m.rig.terminal().beeps(), 1);
}

TEST(MenuKeys, TheDashedReportsItemIsReachedOnlyByArrows) {
  MenuRig m("<Down><Ret>", true);
  // This must come after the rig is built, since its constructor sets the value that enables the
  // sub-item.
  m.s().areas.form_report_usable = 0;
  EXPECT_EQ(m.run(6), '2');
  EXPECT_EQ(text_at(m.screen(), 6, 48, 13), "----         ");
}

// With a kept submenu, moving to another item ends the call at once: '0' then means that the item
// changed, and menu_item already holds the new one. Without it, the same keys open the other
// submenu inside the same call.
TEST(MenuKeys, KeptSubmenuReturnsZeroWhenTheItemChanges) {
  struct Case {
    const char* keys;
    int item;
  };
  const Case cases[] = {{"<Right>", 5}, {"<Left>", 3}, {"/r", 6}};
  for (const Case& c : cases) {
    MenuRig m(c.keys, true);
    m.s().menu.menu_sub_item = 2;
    EXPECT_EQ(m.run(4, true), '0') << c.keys;
    EXPECT_EQ(m.s().menu.menu_item, c.item) << c.keys;
  }
  MenuRig same("/v<Ret>", true);
  EXPECT_EQ(same.run(4, true), '1');  // the same item: no return
}

// Without a file the menu always opens on Select, also when the quit question was declined on
// another item: that item's highlight and submenu must not stay on the screen.
TEST(MenuKeys, ReopeningOnAnotherItemLeavesNothingOfTheOldOne) {
  struct Case {
    const char* keys;  // from the start-up wait to the declined quit question
    int old_col;       // the item left highlighted
  };
  // In the first script Left goes from Select to Create, two Esc bring up the quit question and
  // <Ret> declines it. In the second, q asks it directly, with Quit highlighted at column 18.
  const Case cases[] = {{"<Space><Left><Esc><Esc><Ret>", 0}, {"<Space>q<Ret>", 18}};
  for (const Case& c : cases) {
    testing::ScriptedSession session;
    testing::RunResult r = session.run(std::string(c.keys) + "<Snap>qy");
    ASSERT_GE(r.waits.size(), 2u) << c.keys;
    // The script's closing q and y take the last two waits, so the one before the last shows the
    // reopened menu waiting for q.
    const Screen& again = r.waits[r.waits.size() - 2];
    EXPECT_EQ(attr_at(again, 3, c.old_col), 0x07) << c.keys;
    EXPECT_EQ(attr_at(again, 3, 9), 0x70) << c.keys;
    EXPECT_EQ(text_at(again, 4, 0, 9), "         ") << c.keys;  // no trace of Create's box
    EXPECT_EQ(static_cast<uint8_t>(text_at(again, 4, 9, 1)[0]), 201) << c.keys;
    EXPECT_EQ(text_at(again, 5, 10, 13), "File         ") << c.keys;
  }
}

TEST(MenuKeys, KeptSubmenuReopensOnTheRememberedSubItem) {
  MenuRig m("<Ret>", true);
  m.s().menu.menu_sub_item = 3;
  EXPECT_EQ(m.run(4, true), '3');
}

// An entry starts with '#', the item's digit and the sub-item's digit, on a line of its own. A
// tilde ends a page and a bar ends the entry.
const char* const kHelp =
    "Anything before the entries is ignored.\r\n"
    "#40\r\nThe View/Edit item.|\r\n"
    "#41\r\nScreen form, line one.\r\nLine two.~\r\nPage two.|\r\n";

struct HelpCase {
  const char* name;
  int item;
  int sub;
  const char* keys;  // after '?'
  const char* row13;
  const char* bottom;
};

class Help : public ::testing::TestWithParam<HelpCase> {};

// The entry is chosen by the item and menu_sub_item: item 4 with sub-item 1 shows #41, and with 0
// the text for the item itself, #40.
TEST_P(Help, ShowsTheEntryOfTheHighlightedItem) {
  const HelpCase& c = GetParam();
  MenuRig m(std::string("?") + c.keys, true);
  m.s().startup.startup_dir = "C:\\";
  m.rig.dir().write("vorn.hlp", kHelp);
  m.s().menu.menu_sub_item = c.sub;
  std::vector<Screen> waits;
  m.rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  EXPECT_EQ(m.run(c.item), '?');
  ASSERT_GE(waits.size(), 2u);
  // waits[0] is the menu waiting for '?', so the first help page is the second wait.
  const Screen& shown = waits[1];
  EXPECT_EQ(text_at(shown, 13, 0, 1 + static_cast<int>(strlen(c.row13))),
            std::string("\xB3") + c.row13);
  EXPECT_EQ(text_at(shown, 24, 0, static_cast<int>(strlen(c.bottom))), c.bottom);
  // The corners on rows 12 and 22 and columns 0 and 78 leave 9 lines of 77 characters inside, the
  // limits that the shipped help file is held to below.
  EXPECT_EQ(static_cast<uint8_t>(text_at(shown, 12, 0, 1)[0]), 218);
  EXPECT_EQ(static_cast<uint8_t>(text_at(shown, 22, 78, 1)[0]), 217);
  // The viewer has written over the menu, so the flag must be off for the next call to draw it
  // again.
  EXPECT_FALSE(m.s().menu.menu_drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Help,
    ::testing::Values(HelpCase{"sub_item_41", 4, 1, "<Space><Space>", "Screen form, line one.",
                               "Press <Space> for more, or <Esc> to return"},
                      HelpCase{"item_40", 4, 0, "<Esc><Space>", "The View/Edit item.",
                               "Press <Space> to return"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpPages, TheSecondPageStartsAfterTheTilde) {
  MenuRig m("?<Space><Space>", true);
  m.s().menu.menu_sub_item = 1;
  m.s().startup.startup_dir = "C:\\";
  m.rig.dir().write("vorn.hlp", kHelp);
  std::vector<Screen> waits;
  m.rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  m.run(4);
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(text_at(waits[1], 14, 1, 9), "Line two.");
  // The blank after the text and the empty row below prove that the longer first page was wiped
  // before the second was written.
  EXPECT_EQ(text_at(waits[2], 13, 1, 10), "Page two. ");
  EXPECT_EQ(text_at(waits[2], 14, 1, 9), "         ");
  EXPECT_EQ(text_at(waits[2], 24, 0, 23), "Press <Space> to return");
}

// A missing entry still returns '?', just as a found one does, so the caller cannot tell them
// apart by the result.
TEST(HelpPages, AFileWithoutTheEntryShowsNothing) {
  MenuRig m("?<Esc><Esc>", true);
  m.s().startup.startup_dir = "C:\\";
  m.rig.dir().write("vorn.hlp", kHelp);
  EXPECT_EQ(m.run(7), '?');
  EXPECT_EQ(text_at(m.screen(), 13, 1, 10), "          ");
}

TEST(HelpPages, AMissingFileIsReported) {
  MenuRig m("?<Space>", true);
  m.s().startup.startup_dir = "C:\\";
  std::vector<Screen> waits;
  m.rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  EXPECT_EQ(m.run(4), '?');
  EXPECT_EQ(text_at(waits[1], 24, 0, 39), "Can't find help file.  Press space bar.");
}

TEST(HelpPages, TheShippedFileHasAnEntryForEveryItemAndSubItem) {
  std::string text;
  // Binary mode keeps the carriage returns, which the headers searched for below contain.
  std::FILE* f = std::fopen(VORN_SOURCE_DIR "/docs/vorn.hlp", "rb");
  ASSERT_NE(f, nullptr);
  text.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // The highest sub-item of each item, with Quit first, as they stand when a file is active.
  // Sub-item 0 is checked too, so Create needs #10 to #13. A sub-item added to the menu needs its
  // number raised here and an entry in the help file.
  const int subs[8] = {0, 3, 5, 1, 6, 4, 4, 6};
  for (int item = 0; item < 8; ++item) {
    for (int sub = 0; sub <= subs[item]; ++sub) {
      std::string header = "#" + std::to_string(item) + std::to_string(sub) + "\r\n";
      size_t at = text.find(header);
      // The positions must be known to be valid before they are used to cut out the entry.
      ASSERT_NE(at, std::string::npos) << header;
      size_t end = text.find('|', at);
      ASSERT_NE(end, std::string::npos) << header;
      // Pages of at most 9 lines of at most 77 characters.
      std::string entry = text.substr(at + header.size(), end - at - header.size());
      // Counting starts at 1 because the last line ends at the bar and not with a line break: "The
      // View/Edit item." is one line of 19 characters.
      int lines = 1;
      size_t col = 0;
      for (char ch : entry) {
        if (ch == '\n') {
          ++lines;
          col = 0;
        } else if (ch != '\r') {
          ++col;
        }
        EXPECT_LE(col, 77u) << header;
      }
      EXPECT_LE(lines, 9) << header;
    }
  }
}

}  // namespace
}  // namespace vorn
