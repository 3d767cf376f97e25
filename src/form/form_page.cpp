// Drawing form pages, the field list, the designer cursor and the Esc confirmation.
#include "form/form_page.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/recalc.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"
#include "storage/overlay.h"

namespace vorn {

namespace {

// The field list: three columns of 19 rows, 57 fields to a screen.
constexpr int LIST_ROWS = 19;
constexpr int LIST_COLUMNS = 3;
constexpr int LIST_SLOTS = LIST_ROWS * LIST_COLUMNS;
constexpr int LIST_COLUMN_WIDTH = 26;
constexpr int LIST_FIRST_ROW = 4;

// The designer cursor stops short of the last tab stop so that a name still fits behind it.
constexpr int TAB_WIDTH = 8;
constexpr int TAB_LIMIT = FORM_LAST_COL - TAB_WIDTH;

// The last entry of the field table a form can have (entry 0 is the status word).
int last_entry(const Session& s) {
  return std::max(s.params.max_fields, 0);
}

// Field n's stored bytes, or null when the field does not lie wholly inside the record.
const uint8_t* field_bytes(const Session& s, const FieldDef& d, const uint8_t* record) {
  if (record == nullptr || d.size <= 0 || d.offset + d.size > s.file.record_size) return nullptr;
  return record + d.offset;
}

void draw_name(Session& s, const FieldDef& d) {
  if (d.name_row > FORM_LAST_ROW) return;
  set_cursor(s, d.name_row, d.name_col);
  if (s.params.reverse_field_names) reverse_video(s);
  put_string(s, d.name);
  normal_video(s);
}

// The data area: begin mark, the value or the fill, end mark.
void draw_data(Session& s, int n, const FieldDef& d, bool with_record, const uint8_t* record) {
  if (d.data_row > FORM_LAST_ROW) return;
  const bool calc_shown = d.type == 'C' && d.size == 0;
  const int width = calc_shown ? CALC_DISPLAY_WIDTH : d.size;
  const int fill = s.loop.current_task == TASK_ADD ? s.params.data_fill_char : ' ';
  std::string value;
  if (with_record && calc_shown) {
    value = field_result(s, n, record).substr(0, CALC_DISPLAY_WIDTH);
  } else if (with_record) {
    if (const uint8_t* bytes = field_bytes(s, d, record)) {
      for (int i = 0; i < d.size && bytes[i] != 0; ++i) value += static_cast<char>(bytes[i]);
    }
  }
  set_cursor(s, d.data_row, d.data_col);
  if (s.params.reverse_data) reverse_video(s);
  put_data_char(s, static_cast<unsigned char>(s.params.data_start_char));
  for (int i = 0; i < width; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (!with_record) {
      put_data_char(s, static_cast<unsigned char>(s.params.data_fill_char));
    } else {
      put_data_char(s, k < value.size() ? static_cast<unsigned char>(value[k]) : fill);
    }
  }
  put_data_char(s, static_cast<unsigned char>(s.params.data_end_char));
  normal_video(s);
}

void draw_list_headers(Session& s, int count) {
  const int headers = std::min(count / LIST_ROWS + 1, LIST_COLUMNS);
  for (int k = 0; k < headers; ++k) put_at(s, 3, k * LIST_COLUMN_WIDTH, " #   Field name     Size");
}

}  // namespace

void put_data_char(Session& s, int code) {
  ConsoleState& c = s.console;
  put_char(c, code);
  if (c.cursor_col > c.wrap_column) {
    if (c.cursor_row < FORM_LAST_ROW) ++c.cursor_row;
    c.cursor_col = 0;
  }
}

void draw_overlay(Session& s, int page) {
  ActiveFile& f = s.file;
  // A page without an overlay leaves the buffer as it is: the overlay it holds is drawn again
  // without a read when its page comes back.
  if (page >= 1 && page <= MAX_OVERLAY_PAGE &&
      f.overlay_state[static_cast<size_t>(page)] == OVERLAY_MISSING) {
    return;
  }
  if (f.current_overlay != page && !load_overlay(s, page)) return;
  if (static_cast<long>(s.areas.overlay_buffer.size()) < OVERLAY_SIZE) return;

  ConsoleState& c = s.console;
  int row = c.cursor_row, col = c.cursor_col;
  uint8_t attr = c.current_attr;
  normal_video(s);
  for (int k = 0; k < OVERLAY_LINES; ++k) {
    const uint8_t* line = &s.areas.overlay_buffer[static_cast<size_t>(k * OVERLAY_LINE_SIZE)];
    set_cursor(s, OVERLAY_FIRST_ROW + k, 0);
    // A line ends at its first zero byte, and never runs past the screen's last column.
    for (int i = 0; i < OVERLAY_TEXT_WIDTH && line[i] != 0; ++i) {
      if (line[i] == ' ') {
        ++c.cursor_col;
      } else {
        put_char(s, line[i]);
      }
    }
  }
  c.current_attr = attr;
  set_cursor(s, row, col);
  f.overlay_shown = true;
}

int show_page(Session& s, bool with_record, const uint8_t* record) {
  cursor_off(s);
  const int page = s.form.current_page;
  const int last = last_entry(s);
  int first = 1;
  for (; first <= last; ++first) {
    const int p = field_page(s, first);
    if (p == 0) return 0;
    if (p == page) break;
  }
  if (first > last) return 0;
  for (int n = first; n <= last; ++n) {
    const FieldDef d = field_def(s, n);
    if (d.page != page) break;
    if (d.name.empty()) continue;  // a hidden field
    if (!s.file.page_shown) draw_name(s, d);
    if (d.size == 0 && d.type != 'C') continue;
    draw_data(s, n, d, with_record, record);
  }
  if (!s.file.overlay_shown) {
    draw_overlay(s, page);
    s.file.overlay_shown = true;
  }
  s.file.page_shown = true;
  return first;
}

int show_field_list(Session& s) {
  const int last = last_entry(s);
  // The list runs to the entry that ends the table, so that it also serves the designer before
  // the form's field count is settled.
  int end = 1;
  while (end <= last && field_page(s, end) != 0) ++end;
  draw_list_headers(s, end);
  char buf[64];
  for (int n = 1; n < end; ++n) {
    const int slot = (n - 1) % LIST_SLOTS;
    if (slot == 0 && n > 1) {
      clear_bottom_line(s);
      put_string(s, "Display next page of fields (Y/N) <N>");
      if (ask_yes_no(s) != 'Y') return n - 1;
      draw_frame(s);
    }
    const FieldDef d = field_def(s, n);
    std::snprintf(buf, sizeof buf, "%3d. %-*s %4d", n, 14, d.name.c_str(), d.size);
    put_at(s, LIST_FIRST_ROW + slot % LIST_ROWS, LIST_COLUMN_WIDTH * (slot / LIST_ROWS), buf);
  }
  return end;
}

int move_form_cursor(Session& s, bool space_moves_right, int row_offset, int edge) {
  FormState& f = s.form;
  const bool edge_returns = edge > 20;
  for (;;) {
    f.cursor_row = std::clamp(f.cursor_row, FORM_FIRST_ROW, FORM_LAST_ROW);
    f.cursor_col = std::clamp(f.cursor_col, 0, FORM_LAST_COL);
    char buf[32];
    std::snprintf(buf, sizeof buf, "R:%-2d C:%-2d", f.cursor_row + row_offset - 2,
                  f.cursor_col + 1);
    put_at(s, TOP_MESSAGE_LINE, 68, buf);
    set_cursor(s, f.cursor_row, f.cursor_col);
    int key = read_key(s);
    bool ext = s.console.key_extended;
    if (space_moves_right && !ext && key == KEY_SPACE) {
      key = SCAN_RIGHT;
      ext = true;
    }
    if (!ext) {
      if (key == KEY_TAB) {
        if (f.cursor_col < TAB_LIMIT) f.cursor_col = (f.cursor_col / TAB_WIDTH + 1) * TAB_WIDTH;
        continue;
      }
      if (key == KEY_RET) {
        if (f.cursor_row == FORM_LAST_ROW && edge_returns) return key;
        f.cursor_col = 0;
        if (f.cursor_row < FORM_LAST_ROW) ++f.cursor_row;
        continue;
      }
      return key;
    }
    switch (key) {
      case SCAN_HOME:
        f.cursor_row = FORM_FIRST_ROW;
        f.cursor_col = 0;
        break;
      case SCAN_END:
        f.cursor_row = FORM_LAST_ROW;
        f.cursor_col = 0;
        break;
      case SCAN_UP:
        if (f.cursor_row == FORM_FIRST_ROW && edge_returns) return key;
        if (f.cursor_row > FORM_FIRST_ROW) --f.cursor_row;
        break;
      case SCAN_DOWN:
        if (f.cursor_row == FORM_LAST_ROW && edge_returns) return key;
        if (f.cursor_row < FORM_LAST_ROW) ++f.cursor_row;
        break;
      case SCAN_LEFT:
        if (f.cursor_col > 0) --f.cursor_col;
        break;
      case SCAN_RIGHT:
        if (f.cursor_col < FORM_LAST_COL) ++f.cursor_col;
        break;
      default:
        return key;
    }
  }
}

int first_free_field(Session& s) {
  const int last = last_entry(s);
  int n = 1;
  while (n < last && field_page(s, n) != 0) ++n;
  return n;
}

int confirm_abort(Session& s) {
  clear_bottom_line(s);
  put_string(s, "Press <Esc> again to abort current operation.");
  const int key = read_key(s);
  if (!s.console.key_extended && key == KEY_ESC) return 1;
  clear_bottom_line(s);
  return 0;
}

void cursor_to_name(Session& s, int field) {
  const FieldDef d = field_def(s, field);
  set_cursor(s, d.name_row, d.name_col);
}

void cursor_to_data(Session& s, int field) {
  const FieldDef d = field_def(s, field);
  int row = 0, col = 0;
  data_position(d.data_row, d.data_col, 0, row, col);
  set_cursor(s, row, col);
}

}  // namespace vorn
