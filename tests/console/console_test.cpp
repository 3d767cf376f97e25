// The console's output, cursor and keyboard operations, driven through a key script.
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/dialogue.h"
#include "harness/harness.h"
#include "platform/keys.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::ConsoleRig;
using testing::row_text;
using testing::text_at;

TEST(ConsoleOutput, WrapOnRow22StaysOnRow22) {
  ConsoleRig rig("");
  Session& s = rig.s();
  set_cursor(s, 22, 5);
  put_char_wrap(s, '\n');
  EXPECT_EQ(s.console.cursor_row, 22);
  EXPECT_EQ(s.console.cursor_col, 0);
  // The 79 letters fill columns 0 to 78 and the wrap returns to column 0 of the same row, so 'b'
  // and 'c' replace the first two and the 'a' in column 2 survives.
  for (char c : std::string(79, 'a')) put_char_wrap(s, c);
  for (char c : std::string("bc")) put_char_wrap(s, c);
  // The wrapped text overwrote row 22 from column 0.
  EXPECT_EQ(text_at(rig.screen(), 22, 0, 3), "bca");
  EXPECT_EQ(s.console.cursor_row, 22);
}

TEST(ConsoleOutput, WrapWritesColumn78ThenMovesOn) {
  ConsoleRig rig("");
  Session& s = rig.s();
  set_cursor(s, 5, 0);
  // The first 79 characters take columns 0 to 78 of row 5; the 80th goes to column 0 of row 6,
  // which leaves the cursor in column 1.
  for (int i = 0; i < 80; ++i) put_char_wrap(s, 'x');
  EXPECT_EQ(text_at(rig.screen(), 5, 78, 1), "x");
  EXPECT_EQ(text_at(rig.screen(), 5, 79, 1), " ");  // never written by wrapped text
  EXPECT_EQ(text_at(rig.screen(), 6, 0, 2), "x ");
  EXPECT_EQ(s.console.cursor_row, 6);
  EXPECT_EQ(s.console.cursor_col, 1);
  put_char_wrap(s, '\r');  // ignored
  EXPECT_EQ(s.console.cursor_col, 1);
}

TEST(ConsoleOutput, HighCodesKeepTheAttribute) {
  ConsoleRig rig("");
  Session& s = rig.s();
  set_colours(s, '4', '1');
  put_at(s, 3, 0, "A\xC9\xFF");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(attr_at(rig.screen(), 3, c), 0x14);
  // The cast is needed where char is signed: the byte would compare as -1 and never equal 0xFF.
  EXPECT_EQ(static_cast<uint8_t>(text_at(rig.screen(), 3, 2, 1)[0]), 0xFF);
}

TEST(ConsoleOutput, SetColoursTakesDigitsAndTheSixCharactersAbove) {
  struct Case {
    char fg, bg;
    uint8_t normal, reverse;
  };
  // A colour is the character's distance from '0', so ':' is 10 and '<' is 12. The background goes
  // in the high four bits and the foreground in the low four, giving 0xCA, and reverse swaps them
  // to 0xAC.
  const Case cases[] = {{'7', '0', 0x07, 0x70}, {'?', '1', 0x1F, 0xF1}, {':', '<', 0xCA, 0xAC}};
  for (const Case& c : cases) {
    ConsoleRig rig("");
    set_colours(rig.s(), c.fg, c.bg);
    EXPECT_EQ(rig.s().console.attr_normal, c.normal) << c.fg << c.bg;
    EXPECT_EQ(rig.s().console.attr_reverse, c.reverse) << c.fg << c.bg;
    EXPECT_EQ(rig.s().console.current_attr, c.normal);
  }
}

TEST(ConsoleOutput, BlankBoxRemovesAFrameButNotItsInside) {
  for (BoxStyle style : {BOX_SINGLE, BOX_DOUBLE}) {
    ConsoleRig rig("");
    Session& s = rig.s();
    put_at(s, 6, 12, "inside");
    // draw_box takes column before row, unlike put_at: this frame runs from column 10, row 5 to
    // column 20, row 7, with the text inside it on row 6.
    draw_box(s, 10, 5, 20, 7, style);
    // The numbers are the code page 437 corners, upper left here and lower right below. Finding
    // them first proves there was a frame for BOX_BLANK to remove.
    EXPECT_EQ(static_cast<uint8_t>(text_at(rig.screen(), 5, 10, 1)[0]),
              style == BOX_SINGLE ? 218 : 201);
    EXPECT_EQ(static_cast<uint8_t>(text_at(rig.screen(), 7, 20, 1)[0]),
              style == BOX_SINGLE ? 217 : 188);
    draw_box(s, 10, 5, 20, 7, BOX_BLANK);
    EXPECT_EQ(text_at(rig.screen(), 5, 10, 11), std::string(11, ' '));
    EXPECT_EQ(text_at(rig.screen(), 6, 10, 11), "  inside   ");
    EXPECT_EQ(text_at(rig.screen(), 7, 10, 11), std::string(11, ' '));
  }
}

TEST(ConsoleOutput, ScrolledInLinesTakeTheCurrentAttribute) {
  ConsoleRig rig("");
  Session& s = rig.s();
  put_at(s, 5, 0, "first");
  put_at(s, 6, 0, "second");
  set_colours(s, '7', '1');
  // The region is rows 5 and 6 over the full width. Moving up one line loses "first" and opens row
  // 6, which must take the colours set just before, not those the old text was written in.
  scroll_up(s, 5, 0, 6, 79, 1);
  EXPECT_EQ(text_at(rig.screen(), 5, 0, 6), "second");
  EXPECT_EQ(attr_at(rig.screen(), 6, 40), 0x17);
  scroll_down(s, 5, 0, 6, 79, 1);
  EXPECT_EQ(text_at(rig.screen(), 6, 0, 6), "second");
  EXPECT_EQ(attr_at(rig.screen(), 5, 40), 0x17);
}

TEST(ConsoleOutput, ClearToEolUsesNormalAttributeAndKeepsTheCursor) {
  ConsoleRig rig("");
  Session& s = rig.s();
  put_at(s, 4, 0, "keep this part");
  set_cursor(s, 4, 4);
  // Reverse is switched on so that the two attributes differ; the cleared cells must still come
  // out as 7, the normal one.
  reverse_video(s);
  clear_to_eol(s);
  EXPECT_EQ(text_at(rig.screen(), 4, 0, 6), "keep  ");
  EXPECT_EQ(attr_at(rig.screen(), 4, 10), 7);
  EXPECT_EQ(s.console.cursor_col, 4);
}

TEST(ConsoleCursor, ShapesFollowTheBlockFlagAndTheDisplay) {
  struct Case {
    int bottom;
    bool block;
    int start;
  };
  const Case cases[] = {{7, false, 5}, {7, true, 0}, {13, false, 11}, {13, true, 0}};
  for (const Case& c : cases) {
    ConsoleRig rig("");
    Session& s = rig.s();
    s.console.cursor_bottom_line = c.bottom;
    s.console.block_cursor = c.block;
    cursor_on(s);
    EXPECT_EQ(s.console.screen.cursor_start, c.start);
    EXPECT_EQ(s.console.screen.cursor_end, c.bottom);
    cursor_off(s);
    EXPECT_FALSE(s.console.screen.cursor_visible());
  }
}

TEST(ConsoleKeyboard, ExtendedKeysSetTheFlag) {
  ConsoleRig rig("a<F1><Up>");
  Session& s = rig.s();
  EXPECT_EQ(read_key(s), 'a');
  EXPECT_FALSE(s.console.key_extended);
  // Scan codes and characters come back through the same return value, so a caller must look at
  // key_extended as well before it compares the code.
  EXPECT_EQ(read_key(s), SCAN_F1);
  EXPECT_TRUE(s.console.key_extended);
  EXPECT_EQ(read_key(s), SCAN_UP);
  EXPECT_TRUE(s.console.key_extended);
}

TEST(ConsoleKeyboard, IndicatorIsDrawnWhenTheWaitBeginsButNotForATypedAheadKey) {
  // <Ahead> marks the key after it as already typed. 'a' is therefore read without a wait and
  // leaves XYZ alone, while 'b' has to be waited for and the indicator replaces those three cells.
  ConsoleRig rig("<Ahead>ab");
  Session& s = rig.s();
  put_at(s, 23, 76, "XYZ");
  EXPECT_EQ(read_key(s), 'a');
  EXPECT_EQ(text_at(rig.screen(), 23, 76, 3), "XYZ");
  EXPECT_EQ(read_key(s), 'b');
  EXPECT_EQ(text_at(rig.screen(), 23, 76, 3), "---");
}

TEST(ConsoleKeyboard, CursorIsShownOnlyWhileAKeyIsAwaited) {
  ConsoleRig rig("a");
  Session& s = rig.s();
  // Starts as the opposite of the expected value, so the test also fails if the wait hook never
  // runs.
  bool shown_during_wait = false;
  rig.terminal().on_wait = [&](const Screen& screen) {
    shown_during_wait = screen.cursor_visible();
  };
  read_key(s);
  EXPECT_TRUE(shown_during_wait);
  EXPECT_FALSE(rig.screen().cursor_visible());
}

TEST(ConsoleKeyboard, KeepCursorHiddenLeavesItHidden) {
  ConsoleRig rig("a");
  Session& s = rig.s();
  s.console.keep_cursor_hidden = true;
  // Starts true for the same reason: only a hook that really ran during the wait can make it
  // false.
  bool shown_during_wait = true;
  rig.terminal().on_wait = [&](const Screen& screen) {
    shown_during_wait = screen.cursor_visible();
  };
  read_key(s);
  EXPECT_FALSE(shown_during_wait);
}

TEST(ConsoleKeyboard, CtrlPMakesTheUnshiftedPlusARet) {
  // '+' typed in a script is the main '+', which needs Shift; <KP+> is the keypad's.
  ConsoleRig rig("<KP+>+<C-P><KP+>+<C-P><KP+>");
  // Seven keys give five results, because each Ctrl-P flips the mode inside read_key and the read
  // goes on to the next key.
  Session& s = rig.s();
  EXPECT_EQ(read_key(s), '+');
  EXPECT_EQ(read_key(s), '+');
  EXPECT_EQ(read_key(s), KEY_RET);  // Ctrl-P never reaches the caller
  EXPECT_EQ(read_key(s), '+');      // shifted '+' stays 43
  EXPECT_EQ(read_key(s), '+');      // Ctrl-P twice: back to normal
}

TEST(ConsoleKeyboard, AltCTogglesTheBlockCursorAndIsConsumed) {
  ConsoleRig rig("<A-C>x<A-C>y");
  Session& s = rig.s();
  EXPECT_EQ(read_key(s), 'x');
  EXPECT_TRUE(s.console.block_cursor);
  EXPECT_EQ(read_key(s), 'y');
  EXPECT_FALSE(s.console.block_cursor);
  // The flag is set again by hand before each of the two calls, so that each is shown to clear it
  // by itself.
  s.console.block_cursor = true;
  console_start(s);
  EXPECT_FALSE(s.console.block_cursor);
  s.console.block_cursor = true;
  reset_screen(s);
  EXPECT_FALSE(s.console.block_cursor);
}

TEST(ConsoleKeyboard, PollsSeeOnlyTypedAheadKeys) {
  ConsoleRig rig("a<Ahead><Esc><Ahead><F2>b");
  Session& s = rig.s();
  EXPECT_EQ(poll_key(s), 0);  // 'a' is for a wait
  EXPECT_FALSE(esc_pressed(s));
  EXPECT_EQ(read_key(s), 'a');
  // This call takes the typed-ahead Esc out of the queue, so the next poll already meets F2.
  EXPECT_TRUE(esc_pressed(s));
  // A poll's 0 is ambiguous: it means that nothing is waiting, or that an extended key has begun
  // and the next poll returns its scan code.
  EXPECT_EQ(poll_key(s), 0);  // the first half of F2
  EXPECT_EQ(poll_key(s), SCAN_F1 + 1);
  EXPECT_EQ(read_key(s), 'b');
}

TEST(ConsoleKeyboard, EscPressedConsumesOtherKeysToo) {
  ConsoleRig rig("<Ahead>x<Ahead><F3>y");
  Session& s = rig.s();
  // Between them the two calls use up 'x' and the whole of F3 though neither is Esc; a half of F3
  // left behind would reach read_key in place of 'y'.
  EXPECT_FALSE(esc_pressed(s));
  EXPECT_FALSE(esc_pressed(s));
  EXPECT_EQ(read_key(s), 'y');
}

TEST(ConsoleKeyboard, ARunOutScriptStopsTheSession) {
  ConsoleRig rig("");
  // A script with too few keys ends in an exception instead of a wait that never finishes.
  EXPECT_THROW(read_key(rig.s()), PowerOff);
}

// One line entry and its outcome: keys is the script, n the most characters accepted and result
// what text_input returns. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct TextInputCase {
  const char* name;
  const char* keys;
  int n;
  int result;
  const char* text;
  bool escaped;
  int beeps;
};

class TextInput : public ::testing::TestWithParam<TextInputCase> {};

TEST_P(TextInput, ReadsTheLine) {
  const TextInputCase& c = GetParam();
  ConsoleRig rig(c.keys);
  Session& s = rig.s();
  set_cursor(s, 1, 0);
  std::string buf;
  // The return value is not always the length of the text: Esc gives 0 but leaves "abc" in the
  // buffer, and input_escaped is what separates that from Ret on an empty line.
  EXPECT_EQ(text_input(s, buf, c.n, true), c.result);
  EXPECT_EQ(input_text(buf), c.text);
  EXPECT_EQ(s.console.input_escaped, c.escaped);
  EXPECT_EQ(rig.terminal().beeps(), c.beeps);
}

// In the first case 'a' fills the single place, 'b' is refused with a beep, the backspace makes
// room and 'c' fits: one character, one beep. A refused extended key beeps once, not once for each
// half, so F1 and Left make two.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextInput,
    ::testing::Values(TextInputCase{"one_char_then_full", "ab<BS>c<Ret>", 1, 1, "c", false, 1},
                      TextInputCase{"backspace_on_empty_beeps", "<BS>x<Ret>", 5, 1, "x", false, 1},
                      TextInputCase{"esc_keeps_typed_text", "abc<Esc>", 8, 0, "abc", true, 0},
                      TextInputCase{"ret_on_empty", "<Ret>", 8, 0, "", false, 0},
                      TextInputCase{"extended_keys_beep", "a<F1><Left>b<Ret>", 8, 2, "ab", false,
                                    2},
                      TextInputCase{"control_keys_beep", "a<Tab>b<Ret>", 8, 2, "ab", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextInputEcho, EchoesAndErasesWithBackspace) {
  ConsoleRig rig("abc<BS><Ret>");
  Session& s = rig.s();
  // The letters take columns 10 to 12; the backspace blanks column 12 and leaves the cursor on it.
  set_cursor(s, 1, 10);
  std::string buf;
  text_input(s, buf, 8, true);
  EXPECT_EQ(text_at(rig.screen(), 1, 10, 3), "ab ");
  EXPECT_EQ(s.console.cursor_col, 12);
}

TEST(TextInputEcho, PastColumn78ContinuesOnTheNextRow) {
  ConsoleRig rig("xyz<Ret>");
  Session& s = rig.s();
  // 'x' and 'y' take columns 77 and 78, column 79 is skipped, and 'z' opens the next row.
  set_cursor(s, 5, 77);
  std::string buf;
  text_input(s, buf, 8, true);
  EXPECT_EQ(text_at(rig.screen(), 5, 77, 3), "xy ");
  EXPECT_EQ(text_at(rig.screen(), 6, 0, 1), "z");
}

// Backspace over a wrap goes back to the cell the last character was written to: on the rows
// that wrapped text does not leave (22 and the bottom message line) that is the same row.
TEST(TextInputEcho, BackspaceOverAWrapReturnsToTheCellOfTheCharacter) {
  struct Case {
    int row;       // where the entry starts, at column 75
    int next_row;  // the row wrapped text goes on on
  };
  for (const Case& c : {Case{5, 6}, Case{22, 22}, Case{24, 24}}) {
    // From column 75, "abcd" ends in column 78 and "efg" wraps to columns 0 to 2. Three backspaces
    // clear the wrapped part, the fourth steps back over the wrap to 'd', and 'X' takes its place.
    ConsoleRig rig("abcdefg<BS><BS><BS><BS>X<Ret>");
    Session& s = rig.s();
    set_cursor(s, c.row - 1, 0);
    // The rule fills the row above with dashes, so a backspace that wrongly went up a row from 22
    // or 24 would show as a hole in column 78.
    draw_rule(s);
    set_cursor(s, c.row, 75);
    std::string buf;
    EXPECT_EQ(text_input(s, buf, 10, true), 4) << c.row;
    EXPECT_EQ(input_text(buf), "abcX") << c.row;
    EXPECT_EQ(text_at(rig.screen(), c.row, 75, 4), "abcX") << c.row;
    EXPECT_EQ(text_at(rig.screen(), c.next_row, 0, 3), "   ") << c.row;
    EXPECT_EQ(text_at(rig.screen(), c.row - 1, 78, 1), "-") << c.row;  // the row above is kept
  }
}

TEST(TextInputEcho, WithoutEchoNothingIsWrittenAndTheCursorStays) {
  ConsoleRig rig("secret<Ret>");
  Session& s = rig.s();
  set_cursor(s, 21, 42);
  std::string buf;
  EXPECT_EQ(text_input(s, buf, 8, false), 6);
  EXPECT_EQ(text_at(rig.screen(), 21, 42, 6), "      ");
  EXPECT_EQ(s.console.cursor_col, 42);
  // The console and the screen each keep a cursor position, and neither may reveal how much was
  // typed.
  EXPECT_EQ(rig.screen().cursor_col, 42);
}

TEST(NumberInput, AcceptsDigitsAndMinusAnywhere) {
  ConsoleRig rig("1a.2-<Ret>");
  Session& s = rig.s();
  std::string buf;
  EXPECT_EQ(number_input(s, buf, 5), 3);
  EXPECT_EQ(input_text(buf), "12-");
  EXPECT_EQ(rig.terminal().beeps(), 2);
  // Conversion ends at a minus that follows the digits, so it does not change the sign; only a
  // leading minus does.
  EXPECT_EQ(decimal_value("12-"), 12);
  EXPECT_EQ(decimal_value("-42"), -42);
  EXPECT_EQ(decimal_value(""), 0);
}

TEST(EnterNumber, EmptyAndZeroBothGiveZero) {
  ConsoleRig rig("<Ret>0<Ret>123<Ret>45<Esc>");
  Session& s = rig.s();
  EXPECT_EQ(enter_number(s), 0);
  EXPECT_EQ(text_at(rig.screen(), 1, 0, 20), "Enter number & Ret: ");
  EXPECT_EQ(enter_number(s), 0);
  EXPECT_EQ(enter_number(s), 123);
  // Esc gives nothing, whatever was typed before it.
  EXPECT_EQ(enter_number(s), 0);
  // An empty line and a typed 0 give the same result as Esc, so a caller that must tell Esc apart
  // has to read this flag.
  EXPECT_TRUE(s.console.input_escaped);
}

TEST(EnterCharacter, ReturnsTheCharacterOrZero) {
  ConsoleRig rig("#<Ret><Ret>");
  Session& s = rig.s();
  EXPECT_EQ(enter_character(s), '#');
  EXPECT_EQ(text_at(rig.screen(), 1, 0, 23), "Enter character & Ret: ");
  // The 0 for an empty entry is the number, not the character '0', whose code is 48.
  EXPECT_EQ(enter_character(s), 0);
}

TEST(AskYesNo, AnswersAndWritesOverTheDefault) {
  struct Case {
    const char* keys;
    int answer;
    const char* shown;
    int beeps;
  };
  // Letters come back as capitals and replace the default. Ret and Esc come back as key codes and
  // leave <N> on the screen, so the caller decides what they mean. Any other key here costs one
  // beep.
  const Case cases[] = {{"y", 'Y', "<Y>", 0},
                        {"xN", 'N', "<N>", 1},
                        {"<Ret>", KEY_RET, "<N>", 0},
                        {"<F1><Esc>", KEY_ESC, "<N>", 1}};
  for (const Case& c : cases) {
    ConsoleRig rig(c.keys);
    Session& s = rig.s();
    put_at(s, 24, 0, "Quit VORN (Y/N)? <N>");
    EXPECT_EQ(ask_yes_no(s), c.answer) << c.keys;
    EXPECT_EQ(text_at(rig.screen(), 24, 17, 3), c.shown) << c.keys;
    EXPECT_EQ(rig.terminal().beeps(), c.beeps) << c.keys;
  }
}

TEST(PressSpace, EndsOnAnyKeyUpToSpace) {
  for (const char* keys : {"<Space>", "<Ret>", "<Esc>", "ab<Tab>"}) {
    ConsoleRig rig(std::string(keys) + "z");
    Session& s = rig.s();
    set_cursor(s, 24, 0);
    press_space(s);
    EXPECT_EQ(text_at(rig.screen(), 24, 0, 17), " Press space bar.");
    // Reading 'z' next shows that the wait ended on the right key: 'a' and 'b' lie above the space
    // in code and are passed over, while Tab lies below it and ends the wait.
    EXPECT_EQ(read_key(s), 'z') << keys;
  }
}

TEST(StatusLine, ShowsNamesTitlePageAndField) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.file.file_name = "SALES";
  s.file.index_name = "SALESX";
  s.areas.index_ram.assign(64, 0);
  s.areas.index_ram[7] = '*';
  s.console.screen_title = "  SELECT FILE  ";
  s.form.current_page = 2;
  s.form.current_field = 14;
  // The task must not be 0 here, or the page and field part would stay blank.
  s.loop.current_task = 3;
  draw_frame(s);
  const Screen& scr = rig.screen();
  EXPECT_EQ(text_at(scr, 0, 0, 31), "SALES    /*SALESX              ");
  EXPECT_EQ(text_at(scr, 0, 31, 15), "  SELECT FILE  ");
  EXPECT_EQ(attr_at(scr, 0, 31), 0x70);
  EXPECT_EQ(attr_at(scr, 0, 30), 0x07);
  EXPECT_EQ(text_at(scr, 0, 60, 19), "Page:2    Field:14 ");
  EXPECT_EQ(row_text(scr, 2), std::string(79, '-') + " ");
  EXPECT_EQ(row_text(scr, 23), std::string(79, '-') + " ");
  // Only the two numbers change. The blanks after them matter: without them the 7 written over 14
  // would read 74.
  update_page_field(s, 10, 7);
  EXPECT_EQ(text_at(scr, 0, 65, 3), "10 ");
  EXPECT_EQ(text_at(scr, 0, 76, 3), "7  ");
}

TEST(StatusLine, NoPageOnTheMenu) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.form.current_page = 2;
  // A page is set, yet nothing of it shows, because the task number decides and not the page.
  s.loop.current_task = 0;
  draw_frame(s);
  EXPECT_EQ(text_at(rig.screen(), 0, 60, 19), std::string(19, ' '));
}

TEST(CriticalError, ShowsTheMessageAndWaitsForSpace) {
  ConsoleRig rig("x<Space>");
  Session& s = rig.s();
  std::string seen;
  // The message is gone again when the handler returns, so row 24 is copied at each wait. 'x' does
  // not end the wait, and the copy made while Space is awaited is the one compared.
  rig.terminal().on_wait = [&](const Screen& screen) { seen = row_text(screen, 24); };
  critical_error_handler(s, false);
  EXPECT_EQ(seen.substr(0, 47), "Disk problem - fix and retry.  Press space bar.");
  EXPECT_EQ(row_text(rig.screen(), 24), std::string(80, ' '));
}

}  // namespace
}  // namespace vorn
