// The form on the screen: the page shown or designed, the field on the status line, and the
// designer's cursor.
#pragma once

namespace vorn {

// The work area of the form: rows 3 to 22, columns 0 to 78 (column 79 is never written by
// wrapped data), 79 positions to a row.
constexpr int FORM_FIRST_ROW = 3;
constexpr int FORM_LAST_ROW = 22;
constexpr int FORM_LAST_COL = 78;
constexpr int FORM_ROW_POSITIONS = 79;
// A calculated field of size 0 is shown over this many positions.
constexpr int CALC_DISPLAY_WIDTH = 12;

struct FormState {
  int current_page = 0;   // 16-bit in the stored sense; 0 ends the designer
  int current_field = 0;  // the field number of the status line
  // The designer cursor: where the next name or data mark goes. It is kept apart from the
  // console cursor, which prompts move elsewhere.
  int cursor_row = FORM_FIRST_ROW;
  int cursor_col = 0;
};

}  // namespace vorn
