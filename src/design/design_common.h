// Small pieces the form designer's screens share: the messages on the two prompt lines, the
// designer cursor, and the writes of single items of a field table entry.
#pragma once

#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/form_file.h"

namespace vorn::design {

// The scan code of function key Fn (1-10).
constexpr int fkey(int n) {
  return SCAN_F1 + n - 1;
}

// Fields may be deleted, inserted and given new lengths only while a file is being created;
// any other task must keep the record layout of the file's existing records.
inline bool creating(const Session& s) {
  return s.loop.current_task == TASK_CREATE;
}

// The console cursor put on the designer cursor.
inline void cursor_to_designer(Session& s) {
  set_cursor(s, s.form.cursor_row, s.form.cursor_col);
}

inline void set_designer(Session& s, int row, int col) {
  s.form.cursor_row = row;
  s.form.cursor_col = col;
}

inline void set_field_page(Session& s, int n, int page) {
  if (uint8_t* e = field_entry(s, n)) put_u16(e + FD_PAGE, static_cast<uint16_t>(page));
}

// The status line's page and field numbers follow the form state; the next frame shows them.
inline void show_page_field(Session& s) {
  update_page_field(s, s.form.current_page, s.form.current_field);
}

// The positions from a data-begin mark at (row, col) to the end of row 22. A field's size must
// stay below it, so that the data-end mark fits as well.
inline int room_at(int row, int col) {
  return (FORM_LAST_ROW + 1 - row) * FORM_ROW_POSITIONS - col - 1;
}

inline bool is_key(const Session& s, int key, int code, bool extended) {
  return key == code && s.console.key_extended == extended;
}

}  // namespace vorn::design
