// The form page display, the field list, the designer cursor and the Esc confirmation, over
// forms laid out byte by byte.
#include "form/form_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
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

// Page 1: NAME at (4,0) with data at (4,10), a hidden field, QTY, a calculated field of size 0
// showing twice QTY; page 2: NOTE, whose data wraps from column 75 of row 6.
std::vector<FieldLayout> two_pages() {
  // Numbers run on across the pages, so [3] is QTY and NOTE is field 5. The nameless field takes
  // number 2 although nothing of it is drawn.
  return {
      {1, "NAME", 'A', 4, 0, 4, 10, 6, ""},  {1, "", 'A', 5, 0, 5, 10, 3, ""},
      {1, "QTY", 'N', 6, 0, 6, 10, 4, ""},   {1, "DOUBLE", 'C', 7, 0, 7, 10, 0, "[3]*2"},
      {2, "NOTE", 'A', 6, 60, 6, 75, 6, ""},
  };
}

// The result is the number of the page's first field. A calculated field of size 0 still gets an
// area of 12 positions, while the hidden field shows neither name nor brackets.
TEST(ShowPage, WithoutARecordDrawsNamesAndEmptyDataAreas) {
  FormRig f("", two_pages());
  draw_frame(f.s());
  EXPECT_EQ(show_page(f.s(), false, nullptr), 1);
  EXPECT_EQ(text_at(f.screen(), 4, 0, 18), "NAME      [______]");
  EXPECT_EQ(text_at(f.screen(), 5, 0, 20), std::string(20, ' '));  // the hidden field
  EXPECT_EQ(text_at(f.screen(), 6, 0, 16), "QTY       [____]");
  EXPECT_EQ(text_at(f.screen(), 7, 0, 24), "DOUBLE    [____________]");
  EXPECT_FALSE(f.s().console.screen.cursor_visible());
}

// The begin mark is in column 75, so three of the six positions fit in columns 76 to 78 and the
// rest go to row 7. Column 79 stays free. A page without fields returns 0.
TEST(ShowPage, DataWrapsAfterColumn78AndPagesStartAtTheirFirstField) {
  FormRig f("", two_pages());
  f.s().form.current_page = 2;
  draw_frame(f.s());
  EXPECT_EQ(show_page(f.s(), false, nullptr), 5);
  EXPECT_EQ(text_at(f.screen(), 6, 60, 19), "NOTE           [___");
  EXPECT_EQ(text_at(f.screen(), 6, 79, 1), " ");
  EXPECT_EQ(text_at(f.screen(), 7, 0, 4), "___]");
  f.s().form.current_page = 3;
  EXPECT_EQ(show_page(f.s(), false, nullptr), 0);
}

// Adding fills unused positions with underscores, view with blanks. DOUBLE has size 0 and so no
// bytes in the record; its 24 is worked out from QTY for display.
TEST(ShowPage, WithARecordTheFillCharacterDependsOnTheTask) {
  struct Case {
    int task;
    const char* name_area;
    const char* calc_area;
  };
  const Case cases[] = {
      {TASK_ADD, "[Ann___]", "[24__________]"},
      {TASK_VIEW, "[Ann   ]", "[24          ]"},
  };
  for (const Case& c : cases) {
    FormRig f("", two_pages());
    f.s().loop.current_task = c.task;
    f.set(1, "Ann");
    f.set(3, "12");
    draw_frame(f.s());
    show_page(f.s(), true, f.record.data());
    EXPECT_EQ(text_at(f.screen(), 4, 10, 8), c.name_area) << c.task;
    EXPECT_EQ(text_at(f.screen(), 6, 10, 6), c.task == TASK_ADD ? "[12__]" : "[12  ]");
    EXPECT_EQ(text_at(f.screen(), 7, 10, 14), c.calc_area) << c.task;
  }
}

// A full field has no zero byte to end it, and the next field's bytes follow directly in the
// record. Only the field size stops xyz from running into the display.
TEST(ShowPage, AFullFieldShowsAllItsBytesAndNoMore) {
  FormRig f("", two_pages());
  f.set(1, "ABCDEF");
  f.set(2, "xyz");  // the hidden field next to it in the record
  draw_frame(f.s());
  show_page(f.s(), true, f.record.data());
  EXPECT_EQ(text_at(f.screen(), 4, 10, 8), "[ABCDEF]");
}

// Attribute 7 is normal video and 112 is reverse. The marks belong to the data: the begin mark is
// in column 10 and the end mark in column 10 + 6 + 1 = 17.
TEST(ShowPage, ReverseVideoSettingsApplyToNamesAndDataSeparately) {
  FormRig f("", two_pages());
  f.s().params.reverse_data = true;
  draw_frame(f.s());
  show_page(f.s(), false, nullptr);
  EXPECT_EQ(attr_at(f.screen(), 4, 0), 7);
  EXPECT_EQ(attr_at(f.screen(), 4, 10), 112);
  EXPECT_EQ(attr_at(f.screen(), 4, 17), 112);
  f.s().params.reverse_data = false;
  f.s().params.reverse_field_names = true;
  // A fresh frame is needed here, since names already drawn on this screen would keep their old
  // attribute.
  draw_frame(f.s());
  show_page(f.s(), false, nullptr);
  EXPECT_EQ(attr_at(f.screen(), 4, 0), 112);
  EXPECT_EQ(attr_at(f.screen(), 4, 11), 7);
}

// Text put over the name shows whether it is drawn again: xxxx survives a second show_page, and
// only draw_frame makes the names due once more.
TEST(ShowPage, NamesAreDrawnOncePerScreen) {
  FormRig f("", two_pages());
  draw_frame(f.s());
  show_page(f.s(), false, nullptr);
  put_at(f.s(), 4, 0, "xxxx");
  show_page(f.s(), false, nullptr);
  EXPECT_EQ(text_at(f.screen(), 4, 0, 4), "xxxx");
  draw_frame(f.s());
  show_page(f.s(), false, nullptr);
  EXPECT_EQ(text_at(f.screen(), 4, 0, 4), "NAME");
}

TEST(ShowPage, TheOverlayIsDrawnBehindTheFieldsWithTransparentBlanks) {
  FormRig f("", two_pages());
  Session& s = f.s();
  // Line 1 (row 4): blanks over the name, then text in the free columns behind the data.
  const char* line = "      ====           <note>";
  // The overlay buffer holds 20 lines of 82 bytes, the first for row 3, so offset 82 is the start
  // of row 4.
  std::memcpy(s.areas.overlay_buffer.data() + 82, line, std::strlen(line));
  // The fixture marks the overlays as absent, so both the state and the current overlay must be
  // set for this one to be drawn.
  s.file.overlay_state[1] = OVERLAY_EXISTS;
  s.file.current_overlay = 1;
  draw_frame(s);
  show_page(s, false, nullptr);
  EXPECT_EQ(text_at(f.screen(), 4, 0, 27), "NAME  ====[______]   <note>");
  EXPECT_TRUE(s.file.overlay_shown);
}

// Beyond returning normally, the page must still report its first field and draw the one name that
// lies on the screen.
TEST(ShowPage, ADamagedFormDoesNotWriteOffTheScreen) {
  // Places and sizes far outside the screen and the record.
  FormRig f("", {{1, "FAR", 'A', 900, 500, 60000, 60000, 40000, ""},
                 {1, "WIDE", 'A', 3, 70, 22, 78, 1000, ""}});
  f.s().loop.current_task = TASK_ADD;
  draw_frame(f.s());
  EXPECT_EQ(show_page(f.s(), true, f.record.data()), 1);
  EXPECT_EQ(text_at(f.screen(), 3, 70, 4), "WIDE");
}

// A column runs from row 4 to row 22, which is 19 fields, and columns start 26 apart, so field 20
// opens the second. A complete list returns one more than the last field, here 21.
TEST(FieldList, ColumnsOf19AndAQuestionAfter57) {
  std::vector<FieldLayout> fields;
  for (int k = 1; k <= 20; ++k)
    fields.push_back({1, "F" + std::to_string(k), 'A', 3, 0, 3, 5, k, ""});
  FormRig f("", fields);
  draw_frame(f.s());
  EXPECT_EQ(show_field_list(f.s()), 21);
  EXPECT_EQ(text_at(f.screen(), 3, 0, 24), " #   Field name     Size");
  EXPECT_EQ(text_at(f.screen(), 3, 26, 24), " #   Field name     Size");
  EXPECT_EQ(text_at(f.screen(), 3, 52, 1), " ");
  EXPECT_EQ(text_at(f.screen(), 4, 0, 24), "  1. F1                1");
  EXPECT_EQ(text_at(f.screen(), 22, 0, 24), " 19. F19              19");
  EXPECT_EQ(text_at(f.screen(), 4, 26, 24), " 20. F20              20");
}

// More fields than a screen holds: a form of 60 fields needs a larger table.
struct LongList {
  // Replaces the fixture's table with a larger one. max_fields must change together with the
  // buffer, because the help texts start behind entry max_fields. The count of 61 includes entry
  // 0, the status word.
  explicit LongList(const std::string& keys) : f(keys, {}) {
    Session& s = f.s();
    s.params.max_fields = 70;
    s.areas.form_buffer.assign(71 * 30 + 64 + 71 * 60, 0);
    for (int n = 1; n <= 60; ++n) {
      const size_t e = testing::entry_at(n);
      testing::put16(s.areas.form_buffer, e, 1);
      s.areas.form_buffer[e + 2] = 'X';
      testing::put16(s.areas.form_buffer, e + 26, 1);
    }
    s.file.field_count = 61;
  }
  FormRig f;
};

// Three columns of 19 make 57 fields per screen. Declining returns 57 itself, the last field
// shown, not the number after it.
TEST(FieldList, DecliningTheNextScreenReturnsTheLastFieldListed) {
  LongList l("N");
  int result = 0;
  ASSERT_TRUE(runs_to_end([&] { result = show_field_list(l.f.s()); }));
  EXPECT_EQ(result, 57);
  EXPECT_EQ(text_at(l.f.screen(), 24, 0, 37), "Display next page of fields (Y/N) <N>");
}

// The remaining three fields start again at row 4. The blank row 7 shows that nothing of the first
// screen is left, and 61 is one past the last field, as for any complete list.
TEST(FieldList, TheNextScreenContinuesAfterAFreshFrame) {
  LongList l("Y");
  int result = 0;
  ASSERT_TRUE(runs_to_end([&] { result = show_field_list(l.f.s()); }));
  EXPECT_EQ(result, 61);
  EXPECT_EQ(text_at(l.f.screen(), 4, 0, 6), " 58. X");
  EXPECT_EQ(text_at(l.f.screen(), 6, 0, 6), " 60. X");
  EXPECT_EQ(text_at(l.f.screen(), 7, 0, 6), "      ");
}

// With no count to go by, the all-zero entry 6 ends the list and is the result. A missing name
// alone does not end it: hidden field 2 keeps its line, which puts NOTE on row 8.
TEST(FieldList, AnUnusedEntryEndsTheList) {
  FormRig f("", two_pages());
  f.s().file.field_count = 0;  // not settled yet, as while a form is designed
  draw_frame(f.s());
  EXPECT_EQ(show_field_list(f.s()), 6);
  EXPECT_EQ(text_at(f.screen(), 8, 0, 24), "  5. NOTE              6");
}

// The cursor stays within rows 3 to 22 and columns 0 to 78. With edge 20 a move past the top or
// bottom is held there; with 21, Ret, Down or Up at that border ends the move and is returned with
// the position unchanged.
TEST(MoveFormCursor, MovementKeysAndTheKeyThatEndsTheMove) {
  struct Case {
    int row, col;
    const char* keys;
    bool space_moves_right;
    int edge;
    int end_row, end_col;
    int key;
    bool extended;
  };
  // Tab goes to the next multiple of 8, from 3 to 8 and from 69 to 72, but from column 70 it does
  // not move. Space moves right only if the flag allows it; otherwise it ends the move like a
  // letter.
  const Case cases[] = {
      {3, 3, "<Tab><F7>", true, 20, 3, 8, SCAN_F1 + 6, true},
      {3, 69, "<Tab><F7>", true, 20, 3, 72, SCAN_F1 + 6, true},
      {3, 70, "<Tab><F7>", true, 20, 3, 70, SCAN_F1 + 6, true},
      {5, 40, "<Ret><F7>", true, 20, 6, 0, SCAN_F1 + 6, true},
      {22, 40, "<Ret><F7>", true, 20, 22, 0, SCAN_F1 + 6, true},
      {22, 40, "<Ret>", true, 21, 22, 40, KEY_RET, false},
      {22, 4, "<Down><F7>", true, 20, 22, 4, SCAN_F1 + 6, true},
      {22, 4, "<Down>", true, 21, 22, 4, SCAN_DOWN, true},
      {3, 4, "<Up><F7>", true, 20, 3, 4, SCAN_F1 + 6, true},
      {3, 4, "<Up>", true, 21, 3, 4, SCAN_UP, true},
      {10, 4, "<Home><F7>", true, 20, 3, 0, SCAN_F1 + 6, true},
      {10, 4, "<End><F7>", true, 20, 22, 0, SCAN_F1 + 6, true},
      {10, 78, "<Right><Right><F7>", true, 20, 10, 78, SCAN_F1 + 6, true},
      {10, 0, "<Left><F7>", true, 20, 10, 0, SCAN_F1 + 6, true},
      {10, 5, "  <F7>", true, 20, 10, 7, SCAN_F1 + 6, true},
      {10, 5, " ", false, 20, 10, 5, ' ', false},
      {10, 5, "x", true, 20, 10, 5, 'x', false},
      {10, 5, "<Esc>", true, 20, 10, 5, KEY_ESC, false},
  };
  for (const Case& c : cases) {
    FormRig f(c.keys, {});
    f.s().form.cursor_row = c.row;
    f.s().form.cursor_col = c.col;
    int key = 0;
    ASSERT_TRUE(runs_to_end([&] { key = move_form_cursor(f.s(), c.space_moves_right, 0, c.edge); }))
        << c.keys;
    EXPECT_EQ(f.s().form.cursor_row, c.end_row) << c.keys << " from " << c.row << "," << c.col;
    EXPECT_EQ(f.s().form.cursor_col, c.end_col) << c.keys << " from " << c.row << "," << c.col;
    EXPECT_EQ(key, c.key) << c.keys;
    EXPECT_EQ(f.s().console.key_extended, c.extended) << c.keys;
  }
}

// The offset changes only the number shown. Row 4 is the second form row, so with 20 added it
// reads R:22, and columns count from 1. The real cursor stays on row 4.
TEST(MoveFormCursor, ShowsThePositionWithTheRowOffset) {
  FormRig f("<Down><F7>", {});
  f.s().form.cursor_row = 3;
  f.s().form.cursor_col = 0;
  ASSERT_TRUE(runs_to_end([&] { move_form_cursor(f.s(), true, 20, 20); }));
  EXPECT_EQ(text_at(f.screen(), 1, 68, 10), "R:22 C:1  ");
  EXPECT_EQ(f.s().console.screen.cursor_row, 4);
}

// With entries 1 to 20 all taken the result is still 20, so it can name a field in use; a caller
// must check the entry before writing to it.
TEST(FirstFreeField, TheFirstUnusedEntryAtMostMaxFields) {
  FormRig f("", two_pages());
  EXPECT_EQ(first_free_field(f.s()), 6);
  FormRig empty("", {});
  EXPECT_EQ(first_free_field(empty.s()), 1);
  std::vector<FieldLayout> full(testing::kMaxFields + 1, {1, "F", 'A', 3, 0, 3, 5, 1, ""});
  FormRig all("", full);
  EXPECT_EQ(first_free_field(all.s()), testing::kMaxFields);
}

// One key decides. Any of the other keys tried clears the message from row 24, while a second Esc
// leaves it standing.
TEST(ConfirmAbort, OnlyASecondEscConfirms) {
  struct Case {
    const char* keys;
    int result;
  };
  for (const Case& c : {Case{"<Esc>", 1}, Case{"x", 0}, Case{"<F1>", 0}}) {
    FormRig f(c.keys, {});
    int result = -1;
    ASSERT_TRUE(runs_to_end([&] { result = confirm_abort(f.s()); }));
    EXPECT_EQ(result, c.result) << c.keys;
    EXPECT_EQ(text_at(f.screen(), 24, 0, 45),
              c.result ? "Press <Esc> again to abort current operation." : std::string(45, ' '))
        << c.keys;
  }
}

// The data position is one right of the begin mark, so the mark in column 20 gives 21. The mark in
// column 78 moves the first character to column 0 of row 9, because column 79 is not used.
TEST(CursorToField, NameAndFirstDataPosition) {
  FormRig f("", {{1, "A", 'A', 4, 2, 5, 20, 3, ""}, {1, "B", 'A', 8, 0, 8, 78, 3, ""}});
  cursor_to_name(f.s(), 1);
  EXPECT_EQ(f.s().console.cursor_row, 4);
  EXPECT_EQ(f.s().console.cursor_col, 2);
  cursor_to_data(f.s(), 1);
  EXPECT_EQ(f.s().console.cursor_row, 5);
  EXPECT_EQ(f.s().console.cursor_col, 21);
  // A begin mark in the last column: the data starts on the next row, where it is drawn.
  cursor_to_data(f.s(), 2);
  EXPECT_EQ(f.s().console.cursor_row, 9);
  EXPECT_EQ(f.s().console.cursor_col, 0);
}

}  // namespace
}  // namespace vorn
