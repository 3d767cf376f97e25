// The field entry editor, its patterns, today's date and the line editor, driven through key
// scripts over forms laid out byte by byte.
#include "entry/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "console/console.h"
#include "entry/form_fixture.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::FieldLayout;
using testing::FormRig;
using testing::runs_to_end;
using testing::text_at;
using testing::zero_padded;

// Plays scripted keys into the field editor, the pattern check and the one-line editor, then
// compares the stored bytes, ending key, screen text and beeps with fixed expectations. The
// EditField tests go through Edit, which puts the same eight-field form into a fresh session.
// Stored values, parameters, the clock and the previous record have to be set on it before run(),
// because that call uses up the script and performs the whole edit. The pattern and line editor
// tests need no Edit and build a FormRig directly.
constexpr int F1 = SCAN_F1, F2 = SCAN_F1 + 1, F8 = SCAN_F1 + 7, F9 = SCAN_F1 + 8;

// Field 1 TEXT (5 at row 4), 2 CODE (3, pattern), 3 QTY (numeric 4), 4 TOTAL (calculated 6),
// 5 DATE (10), 6 SHORT (7), 7 LONG (100: data from column 70 of row 10, over three rows),
// 8 BLANK (size 0, calculated).
std::vector<FieldLayout> form() {
  // Fields are numbered in the order of this list, so [3] in the TOTAL formula means QTY. The data
  // column holds the begin mark and the text starts one further right: column 11 for a field laid
  // out at column 10.
  return {
      {1, "TEXT", 'A', 4, 0, 4, 10, 5, "Any text"}, {1, "CODE", 'A', 5, 0, 5, 10, 3, ":Y,N"},
      {1, "QTY", 'N', 6, 0, 6, 10, 4, ""},          {1, "TOTAL", 'C', 7, 0, 7, 10, 6, "[3]*2"},
      {1, "DATE", 'A', 8, 0, 8, 10, 10, ""},        {1, "SHORT", 'A', 9, 0, 9, 10, 7, ""},
      {1, "LONG", 'A', 10, 0, 10, 70, 100, ""},     {1, "BLANK", 'C', 13, 0, 13, 10, 0, "1"},
  };
}

// One edit from script to result. The task defaults to adding, and tests of keys that act
// differently elsewhere pass TASK_VIEW.
struct Edit {
  explicit Edit(const std::string& keys, int task = TASK_ADD) : f(keys, form()) {
    f.s().loop.current_task = task;
  }
  // Runs the editor on field n; false when the keys ran out first.
  bool run(int n, bool with_help = true) {
    // key is written only when edit_field returns. If the script runs out first, PowerOff unwinds
    // the call, run() gives false and key stays -1.
    return runs_to_end([&] { key = edit_field(f.s(), n, f.record.data(), with_help); });
  }
  FormRig f;
  int key = -1;
};

// The whole field is compared, not just its text, so bytes left behind a shortened value would
// show: <Del> on abc must leave b, c and three zeros.
TEST(EditField, KeysAndTheStoredValue) {
  struct Case {
    int field;
    const char* before;
    const char* keys;
    const char* after;
  };
  // Typing overwrites until <Ins> is pressed, and what lies behind the cursor stays: xy over abc
  // gives xyc, while <Ins>XY gives XYabc.
  const Case cases[] = {
      {1, "", "abc<Ret>", "abc"},
      {1, "", "abcdefg<Ret>", "abcde"},      // the last position takes one, then beeps
      {1, "abc", "<Ins>XY<Ret>", "XYabc"},   // insert mode
      {1, "abcde", "<Ins>X<Ret>", "Xabcd"},  // a full field loses its last character
      {1, "abc", "<End><BS><Ret>", "ab"},
      {1, "abc", "<Del><Ret>", "bc"},
      {1, "abc", "<Right><Del><Ret>", "ac"},
      {1, "abcde", "<End><Del><Ret>", "abcd"},
      {1, "abc", "<BS>x<Ret>", "xbc"},  // nothing to take back at position 0
      {1, "abc", "<F6>xy<Ret>", "xy"},
      {1, "abc", "<Right><Right><Right><Right>Z<Ret>", "abcZ"},  // Right stops behind the text
      {1, "abcde", "<End>Z<Ret>", "abcdZ"},
      {1, "ab", "<Home><Right>Z<Ret>", "aZ"},
      {1, "", "   <Ret>", ""},               // only blanks: an empty field
      {1, "", "  a  <Ret>", "  a"},          // leading blanks stay
      {1, "", "a\xc3\xa9  <Ret>", "a\x82"},  // a code above 127 is not a blank
      {1, "ab", "<Ret>", "ab"},              // nothing typed: the record is left alone
      {1, "abc", "xy<Esc>", "xyc"},          // Esc ends the edit; the change is kept
  };
  for (const Case& c : cases) {
    Edit e(c.keys);
    e.f.set(c.field, c.before);
    ASSERT_TRUE(e.run(c.field)) << c.keys;
    EXPECT_EQ(e.f.bytes(c.field), zero_padded(c.after, static_cast<size_t>(e.f.size_of(c.field))))
        << c.keys;
  }
}

// Row 10 holds positions 0 to 7 in columns 71 to 78, and row 11 starts with position 8 in column
// 0. One row is therefore 79 positions, and Up from 80 lands on 80 - 79 = 1.
TEST(EditField, UpAndDownMoveByARowOfTheWrappedField) {
  // 81 characters from column 71 of row 10: Up from position 80 goes to 1, Down back to 80,
  // which lies one row below it on the screen.
  Edit e(std::string(81, 'q') + "<Left><Up>Z<Left><Down>Y<Down><Ret>");
  ASSERT_TRUE(e.run(7));
  std::string expected(81, 'q');
  expected[1] = 'Z';
  expected[80] = 'Y';
  EXPECT_EQ(e.f.bytes(7), zero_padded(expected, 100));
  // Both changed positions stand in column 72: 71 + 1 on row 10, and 80 - 8 on row 11.
  EXPECT_EQ(text_at(e.f.screen(), 10, 72, 1), "Z");
  EXPECT_EQ(text_at(e.f.screen(), 11, 72, 1), "Y");
  EXPECT_EQ(text_at(e.f.screen(), 11, 73, 1), " ");
}

// Field 1 has five positions, so e still fits and f and g beep once each. Backspace at position 0
// is silent here, unlike in edit_line.
TEST(EditField, TypingAtTheLastPositionBeeps) {
  Edit e("abcdefg<Ret>");
  ASSERT_TRUE(e.run(1));
  EXPECT_EQ(e.f.terminal().beeps(), 2);
  Edit none("<BS><Ret>");
  none.f.set(6, "x");
  ASSERT_TRUE(none.run(6));
  EXPECT_EQ(none.f.terminal().beeps(), 0);
}

// The extended flag tells a scan code from a character, so callers need it together with the key.
// F2 counts as Ret while adding but is passed on in view; F8 does not end the edit while adding,
// so that script needs a Ret.
TEST(EditField, EndingKeysByTask) {
  struct Case {
    const char* keys;
    int task;
    int key;
    bool extended;
  };
  const Case cases[] = {
      {"<Ret>", TASK_ADD, KEY_RET, false},   {"<Esc>", TASK_ADD, KEY_ESC, false},
      {"<F1>", TASK_ADD, F1, true},          {"<F3>", TASK_ADD, SCAN_F1 + 2, true},
      {"<F4>", TASK_ADD, SCAN_F1 + 3, true}, {"<F5>", TASK_ADD, SCAN_F1 + 4, true},
      {"<F10>", TASK_ADD, SCAN_F10, true},   {"<F2>", TASK_ADD, KEY_RET, false},
      {"<F2>", TASK_VIEW, F2, true},         {"<F8><Ret>", TASK_ADD, KEY_RET, false},
      {"<F8>", TASK_VIEW, F8, true},         {"<F9>N", TASK_ADD, F9, true},
  };
  for (const Case& c : cases) {
    Edit e(c.keys, c.task);
    ASSERT_TRUE(e.run(1)) << c.keys;
    EXPECT_EQ(e.key, c.key) << c.keys << " task " << c.task;
    EXPECT_EQ(e.f.s().console.key_extended, c.extended) << c.keys;
  }
}

// Three refused keys give three beeps and leave the cursor at position 0, which is why x then
// replaces the a of ab.
TEST(EditField, OtherKeysBeepAndChangeNothing) {
  Edit e("<F7><PgUp><C-A>x<Ret>");
  e.f.set(1, "ab");
  ASSERT_TRUE(e.run(1));
  EXPECT_EQ(e.f.terminal().beeps(), 3);
  EXPECT_EQ(e.f.bytes(1), zero_padded("xb", 5));
}

// F9 ends the edit with either answer, so the key alone does not tell whether the old value came
// back. Y puts abc back in both record and screen; N keeps the typed xy followed by the old c.
TEST(EditField, F9TakesTheStoredValueBackOnlyOnYes) {
  Edit yes("xy<F9>Y");
  yes.f.set(1, "abc");
  ASSERT_TRUE(yes.run(1));
  EXPECT_EQ(yes.key, F9);
  EXPECT_EQ(yes.f.bytes(1), zero_padded("abc", 5));
  EXPECT_EQ(text_at(yes.f.screen(), 4, 11, 5), "abc  ");
  Edit no("xy<F9>N");
  no.f.set(1, "abc");
  ASSERT_TRUE(no.run(1));
  EXPECT_EQ(no.key, F9);
  EXPECT_EQ(no.f.bytes(1), zero_padded("xyc", 5));
  EXPECT_EQ(text_at(no.f.screen(), 24, 0, 49), "Replace current contents with previous (Y/N)? <N>");
}

// The script is empty, so reading even one key would make run() false. Returning Ret lets a caller
// step on as if the field had been passed.
TEST(EditField, ASizeZeroFieldReturnsRetAtOnce) {
  Edit e("");
  ASSERT_TRUE(e.run(8));
  EXPECT_EQ(e.key, KEY_RET);
  EXPECT_EQ(text_at(e.f.screen(), 13, 10, 5), "     ");
}

// The refused x waits for the space bar, and <Snap> logs the screen while the message stands. The
// second attempt stores y as typed: the pattern ignores case but does not change it to Y.
TEST(EditField, APatternRefusesAWrongEntryAndStartsAgain) {
  Edit e("x<Ret><Snap> y<Ret>");
  e.f.s().params.user_help_messages = false;
  e.f.set(2, "N");
  ASSERT_TRUE(e.run(2));
  EXPECT_EQ(e.f.bytes(2), zero_padded("y", 3));
  EXPECT_EQ(e.f.terminal().beeps(), 1);
  ASSERT_EQ(e.f.terminal().logged_screens().size(), 1u);
  EXPECT_NE(e.f.terminal().logged_screens()[0].find("Entry does not fit pattern. Press space bar."),
            std::string::npos);
  // The help line shows the whole pattern text, colon and all, with help messages off too.
  EXPECT_EQ(text_at(e.f.screen(), 1, 0, 5), ":Y,N ");
}

// With with_help false the editor must leave row 1 alone, so text put there beforehand survives
// the edit.
TEST(EditField, HelpLineAndIndexMark) {
  Edit e("<Ret>");
  e.f.s().params.user_help_messages = true;
  ASSERT_TRUE(e.run(1));
  EXPECT_EQ(text_at(e.f.screen(), 1, 0, 8), "Any text");
  Edit quiet("<Ret>");
  put_at(quiet.f.s(), 1, 0, "kept");
  ASSERT_TRUE(quiet.run(1, false));
  EXPECT_EQ(text_at(quiet.f.screen(), 1, 0, 4), "kept");
}

// Field 1 has no field before it, so its line leaves out F1:-fld. Those 9 characters account for
// the widths 67 and 76. Row 0 also shows the field number from column 76.
TEST(EditField, TheKeyHelpLineNamesF1AfterTheFirstField) {
  Edit first("<Ret>");
  ASSERT_TRUE(first.run(1));
  EXPECT_EQ(text_at(first.f.screen(), 24, 0, 67),
            "[Esc Arr BS Home Ins Del]  Ret:+fld  F6:Clear  F9:Restore  F10:Done");
  Edit second("<Ret>");
  ASSERT_TRUE(second.run(3));
  EXPECT_EQ(text_at(second.f.screen(), 24, 0, 76),
            "[Esc Arr BS Home Ins Del]  Ret:+fld  F1:-fld  F6:Clear  F9:Restore  F10:Done");
  EXPECT_EQ(text_at(second.f.screen(), 0, 76, 3), "3  ");
}

// Trailing blanks are not stored, and the redraw pads the field with blanks again. The dashes on
// row 2 are the insert indicator in its off state.
TEST(EditField, TheFieldIsShownAsStoredAfterTheEdit) {
  Edit add("ab  <Ret>");
  ASSERT_TRUE(add.run(1));
  EXPECT_EQ(text_at(add.f.screen(), 4, 11, 5), "ab   ");
  EXPECT_EQ(text_at(add.f.screen(), 2, 72, 6), "------");
  // While adding, an empty field keeps its fill characters.
  Edit empty("<Ret>");
  empty.f.s().entry.adding = true;
  put_at(empty.f.s(), 4, 11, "_____");
  ASSERT_TRUE(empty.run(1));
  EXPECT_EQ(text_at(empty.f.screen(), 4, 11, 5), "_____");
}

// The second script ends right after <Ins>, so run() gives false and the screen stays as it was in
// mid-edit, with the indicator on.
TEST(EditField, InsertIndicator) {
  Edit e("<Ins><Snap>x<Ret>");
  ASSERT_TRUE(e.run(1));
  EXPECT_EQ(text_at(e.f.screen(), 2, 72, 6), "------");
  Edit on("<Ins>");
  EXPECT_FALSE(on.run(1));
  EXPECT_EQ(text_at(on.f.screen(), 2, 72, 6), "INSERT");
}

// The date needs eight free positions from the cursor on. DATE has 10: after a there are 9 left
// and b fills the last one, while after abc only 7 remain and nothing is written.
TEST(EditField, CtrlDWritesTodayWhereEightCharactersFit) {
  struct Case {
    int field;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {5, "<C-D><Ret>", "88/03/15"},
      {5, "a<C-D>b<Ret>", "a88/03/15b"},
      {5, "abc<C-D><Ret>", "abc"},  // only 7 positions left
      {6, "<C-D><Ret>", ""},        // a field of 7: nothing, and no beep
  };
  for (const Case& c : cases) {
    Edit e(c.keys);
    // A fixed clock gives 15 March 1988, as tm counts months from 0. Noon keeps the date the same
    // even if mktime moves the time by an hour for daylight saving.
    e.f.s().clock.now = [] {
      std::tm t{};
      t.tm_year = 88;
      t.tm_mon = 2;
      t.tm_mday = 15;
      t.tm_hour = 12;
      return std::mktime(&t);
    };
    ASSERT_TRUE(e.run(c.field)) << c.keys;
    EXPECT_EQ(e.f.bytes(c.field), zero_padded(c.after, static_cast<size_t>(e.f.size_of(c.field))))
        << c.keys;
    EXPECT_EQ(e.f.terminal().beeps(), 0) << c.keys;
  }
}

// The copy happens only as the first key of an edit while adding; after x, or in view, the
// backslash is an ordinary character. Smith fills the field, so <End> stops on the h and !
// replaces it.
TEST(EditField, BackslashCopiesThePreviousRecordOnlyAtTheStartInAdd) {
  struct Case {
    int task;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {TASK_ADD, "\\<Ret>", "Smith"},
      {TASK_ADD, "\\<End>!<Ret>", "Smit!"},
      {TASK_ADD, "x\\<Ret>", "x\\"},
      {TASK_VIEW, "\\<Ret>", "\\"},
  };
  for (const Case& c : cases) {
    Edit e(c.keys, c.task);
    // record_buffer stands for the previous record and has the same layout as the current one, so
    // the field's offset serves for both.
    std::memcpy(e.f.s().areas.record_buffer.data() + e.f.offset_of(1), "Smith", 5);
    ASSERT_TRUE(e.run(1)) << c.keys;
    EXPECT_EQ(e.f.bytes(1), zero_padded(c.after, 5)) << c.keys;
  }
}

// A jump ends the edit with Ctrl-F and leaves the target in jump_field. When no field results, the
// edit goes on, so those scripts need one more Ret and jump_field must be 0.
TEST(EditField, CtrlFJumpsToANamedField) {
  struct Case {
    const char* keys;
    int key;
    int jump;
  };
  const Case cases[] = {
      {"<C-F>qty<Ret>", KEY_CTRL_F, 3},      {"<C-F>5<Ret>", KEY_CTRL_F, 5},
      {"<C-F>nosuch<Ret><Ret>", KEY_RET, 0},  // names no field: the edit starts again
      {"<C-F>0<Ret><Ret>", KEY_RET, 0},      {"<C-F>99<Ret><Ret>", KEY_RET, 0},
      {"<C-F><Esc><Ret>", KEY_RET, 0},
  };
  for (const Case& c : cases) {
    Edit e(c.keys);
    ASSERT_TRUE(e.run(1)) << c.keys;
    EXPECT_EQ(e.key, c.key) << c.keys;
    EXPECT_EQ(e.f.s().entry.jump_field, c.jump) << c.keys;
  }
  // Away from the first position it beeps.
  Edit away("a<C-F><Ret>");
  ASSERT_TRUE(away.run(1));
  EXPECT_EQ(away.f.terminal().beeps(), 1);
  EXPECT_EQ(away.key, KEY_RET);
}

// Ctrl-F works only at the first position, hence the <Home>. The failed jump loads abc afresh from
// the record, so the typed xy is lost.
TEST(EditField, AnAbandonedJumpDiscardsWhatWasTyped) {
  Edit e("xy<Home><C-F>nosuch<Ret><Ret>");
  e.f.set(1, "abc");
  ASSERT_TRUE(e.run(1));
  EXPECT_EQ(e.f.bytes(1), zero_padded("abc", 5));
}

// A changed numeric field is counted in each case, but TOTAL is worked out at once only in view
// with adding off: 12 * 2 = 24. Otherwise its bytes stay zero.
TEST(EditField, NumericChangesAreCountedAndRecalculateInViewEdit) {
  struct Case {
    int task;
    bool adding;
    const char* total;
  };
  const Case cases[] = {
      {TASK_VIEW, false, "24"},
      {TASK_VIEW, true, ""},  // search data entry
      {TASK_ADD, true, ""},
  };
  for (const Case& c : cases) {
    Edit e("12<Ret>", c.task);
    e.f.s().entry.adding = c.adding;
    ASSERT_TRUE(e.run(3));
    EXPECT_EQ(e.f.s().entry.numeric_changes, 1);
    EXPECT_EQ(e.f.bytes(4), zero_padded(c.total, 6)) << c.task << c.adding;
  }
  Edit text("ab<Ret>", TASK_VIEW);
  ASSERT_TRUE(text.run(1));
  EXPECT_EQ(text.f.s().entry.numeric_changes, 0);
}

// A result of 0 means the text fits and 1 that it is refused. Empty text fits even where the list
// does not name it, so a pattern does not make a field mandatory.
TEST(CheckPattern, ListsAndRanges) {
  struct Case {
    const char* pattern;
    char type;
    const char* text;
    int result;
  };
  // A semicolon ends the pattern and starts a remark, so green after it is no choice. Blanks
  // around choices and letter case do not count. In a text range a longer word sorts after its own
  // beginning, which puts Miller above M.
  const Case cases[] = {
      {":Y,N", 'A', "Y", 0},
      {":Y,N", 'A', "y", 0},
      {":Y,N", 'A', "n", 0},
      {":Y,N", 'A', "Yes", 1},
      {":Y,N", 'A', "", 0},
      {":1..12; month", 'N', "1", 0},
      {":1..12; month", 'N', "12", 0},
      {":1..12; month", 'N', "13", 1},
      {":1..12; month", 'N', "0", 1},
      {":A..M", 'A', "A", 0},
      {":A..M", 'A', "bob", 0},
      {":A..M", 'A', "M", 0},
      {":A..M", 'A', "Miller", 1},
      {":1..5, 10", 'N', "510", 0},  // the high bound is the text "5, 10"
      {":1..5, 10", 'N', "10", 0},
      {":1..5, 10", 'N', "511", 1},
      {":", 'A', "x", 1},
      {":", 'A', "", 0},
      {":  red , green,blue ; colours", 'A', "GREEN", 0},
      {":red, green ,blue ; colours", 'A', "colours", 1},
      {":red,blue;green", 'A', "green", 1},
      {":x, 3...7", 'N', "5", 0},
      {":x, 3..7", 'N', "x", 0},
  };
  for (const Case& c : cases) {
    FormRig f("", {{1, "F", c.type, 3, 0, 3, 5, 10, c.pattern}});
    EXPECT_EQ(check_pattern(f.s(), 1, c.text), c.result) << c.pattern << " with " << c.text;
  }
}

// Editing works on a copy, so Esc leaves abc in the caller's buffer. F9 restores without a
// question, and the last position accepts further characters instead of beeping.
TEST(EditLine, CopiesBackOnRetOrF10Only) {
  struct Case {
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {"xy<Ret>", "xyc"},
      {"xy<F10>", "xyc"},
      {"xy<Esc>", "abc"},
      {"<F6>z<Ret>", "z"},
      {"xy<F9><Ret>", "abc"},
      {"<Del><Ret>", "bc"},
      {"<Right><BS><Ret>", "bc"},
      {"<Ins>Q<Ret>", "Qabc"},
      {"<Right><Right><Right><Right>Z<Ret>", "abcZ"},
      {"abcdeXYZ<Ret>", "abcdZ"},  // the last position keeps being overwritten
  };
  for (const Case& c : cases) {
    FormRig f(c.keys, {});
    // The limit is 5 but the buffer has 8 bytes, so a write beyond the limit would show in the
    // last three.
    uint8_t text[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    ASSERT_TRUE(runs_to_end([&] { edit_line(f.s(), 5, text, 5); })) << c.keys;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 8), zero_padded(c.after, 8)) << c.keys;
  }
}

// On row 1 the free positions appear as dashes and a bar closes the line: x replaces a, then b,
// four dashes up to the limit of 6, and the bar in column 6.
TEST(EditLine, BackspaceAtTheStartBeepsAndRowOneShowsDashes) {
  FormRig f("<BS><Snap>x<Ret>", {});
  uint8_t text[10] = {'a', 'b', 0};
  ASSERT_TRUE(runs_to_end([&] { edit_line(f.s(), 1, text, 6); }));
  EXPECT_EQ(f.terminal().beeps(), 1);
  EXPECT_EQ(text_at(f.screen(), 1, 0, 7), "xb----|");
  EXPECT_EQ(text_at(f.screen(), 24, 0, 63),
            "[Esc Arr BS Home Ins Del]  F6:Clear  F9:Restore  F10/<Ret>:Done");
}

}  // namespace
}  // namespace vorn
