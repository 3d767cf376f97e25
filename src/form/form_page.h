// The form routines every record screen uses: drawing a form page with or without a record,
// the field list, the designer's free-moving cursor, the field positions on the screen and the
// confirmation asked before an operation is abandoned with Esc.
#pragma once

#include <cstdint>

#include "form/form_state.h"

namespace vorn {

struct Session;

// Draws the fields of the current page (form.current_page) and, once per screen, the page's
// overlay behind them. Names are drawn once per screen (draw_frame forgets them). With a record
// each field shows its stored text and the fill character up to its size (the data fill
// parameter in the Add task, a blank in any other); without one, the data fill parameter over
// the whole size. A calculated field of size 0 shows the first 12 characters of its result.
// Returns the number of the page's first field, 0 when the page has none.
int show_page(Session& s, bool with_record, const uint8_t* record);

// Draws the page's overlay on the screen. Blanks are transparent: they only move the cursor, so
// an overlay never covers what is already shown. Loads the overlay when the buffer holds
// another page; a page known to have none draws nothing.
void draw_overlay(Session& s, int page);

// Lists the fields in three columns of 19 ("%3d. %-14s %4d"), 57 to a screen, asking before the
// next screen. Returns the number of the entry that ends the table after a complete list, or
// the number of the last field listed when the user declined the next screen.
int show_field_list(Session& s);

// Moves the designer cursor (form.cursor_row, form.cursor_col) with Tab, Ret, Home, End and
// the arrows (and the space bar when space_moves_right) until another key arrives, which is
// returned (s.console.key_extended tells an extended key). The position is shown at row 1,
// column 68 with row_offset added to the row. When edge is above 20, Ret and Down at row 22 and
// Up at row 3 are returned instead of stopping there.
int move_form_cursor(Session& s, bool space_moves_right, int row_offset, int edge);

// The first entry from 1 whose page is 0, at most max_fields.
int first_free_field(Session& s);

// "Press <Esc> again to abort current operation." on row 24: 1 when the answer is Esc, else
// row 24 is cleared and 0 returned.
int confirm_abort(Session& s);

// Put the cursor on the field's name, or on its first data position.
void cursor_to_name(Session& s, int field);
void cursor_to_data(Session& s, int field);

// Where position `pos` of field data whose begin mark stands at (data_row, data_col) lies on
// the screen: data runs one column after the mark, wraps after column 78 and never goes below
// row 22 (a longer field keeps overwriting row 22, as the wrapped output does). Inline: the
// field editor asks it for every character it shows.
inline void data_position(int data_row, int data_col, int pos, int& row, int& col) {
  const long linear = static_cast<long>(data_row) * FORM_ROW_POSITIONS + data_col + 1 + pos;
  row = static_cast<int>(linear / FORM_ROW_POSITIONS);
  col = static_cast<int>(linear % FORM_ROW_POSITIONS);
  if (row > FORM_LAST_ROW) row = FORM_LAST_ROW;
}

// Writes one character of field data at the logical cursor and wraps after column 78 onto the
// next row (not below row 22). Every code is shown as its glyph; unlike put_char_wrap, a stored
// 10 or 13 does not move the cursor, so the rest of the form stays where it belongs.
void put_data_char(Session& s, int code);

}  // namespace vorn
