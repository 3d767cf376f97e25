#include "design/page_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "design/define_field.h"
#include "design/design_common.h"
#include "entry/field_editor.h"
#include "form/form_page.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

using design::creating;
using design::fkey;
using design::room_at;
using design::set_field_page;

constexpr const char* kMoveKeys = "[Esc Arr Tab Home Ret]   ";

bool hidden(const Session& s, int n) {
  return field_def(s, n).name.empty();
}

// Whether the editor visits field n: hidden fields only when they are shown.
bool visited(const Session& s, int n) {
  return s.startup.hidden_fields_shown || !hidden(s, n);
}

int last_page(const Session& s) {
  return field_page(s, s.design.last_field);
}

// Makes `n` the editor's field; a field on another page brings its page with it.
void go_to_field(Session& s, int n) {
  DesignState& d = s.design;
  d.edit_field = n;
  const int page = field_page(s, n);
  if (page != s.form.current_page) {
    s.form.current_page = page;
    d.redraw_due = true;
  }
}

void refresh_last(Session& s) {
  s.design.last_field = first_free_field(s) - 1;
}

// Steps over hidden fields: back after F1 while there is a visited field before, else forward,
// else from field 1. False when no field is visited at all.
bool skip_hidden(Session& s) {
  DesignState& d = s.design;
  if (visited(s, d.edit_field)) return true;
  int n = d.edit_field;
  if (d.stepping_back) {
    while (n > 1 && !visited(s, n)) --n;
  }
  if (!visited(s, n)) {
    while (n < d.last_field && !visited(s, n)) ++n;
  }
  if (!visited(s, n)) {
    n = 1;
    while (n < d.last_field && !visited(s, n)) ++n;
    if (!visited(s, n)) return false;
  }
  go_to_field(s, n);
  return true;
}

void draw_editor_page(Session& s) {
  DesignState& d = s.design;
  s.form.current_field = d.edit_field;
  if (d.redraw_due) {
    draw_frame(s);
    show_page(s, false, nullptr);
    d.redraw_due = false;
  } else {
    design::show_page_field(s);
  }
}

void show_editor_keys(Session& s) {
  const DesignState& d = s.design;
  top_message(s, "Edit page: ");
  std::string keys;
  if (d.edit_field > 1) keys += "F1:-fld  ";
  if (d.edit_field < d.last_field) keys += "F2:+fld  ";
  if (s.form.current_page > 1) keys += "F3:-pg  ";
  if (s.form.current_page < last_page(s)) keys += "F4:+pg  ";
  bottom_message(s, keys + "F5:Edit Name/Hmsg  F9:Edit field  F10:Done");
  set_cursor(s, TOP_MESSAGE_LINE, 65);
  clear_to_eol(s);
  if (hidden(s, d.edit_field)) put_string(s, "Hidden field");
}

// The shown width of a field's data area with its two marks.
int data_width(const FieldDef& f) {
  return (f.type == 'C' && f.size == 0 ? CALC_DISPLAY_WIDTH : f.size) + 2;
}

// Blanks over the field's name and its data area.
void take_off_screen(Session& s, int n) {
  const FieldDef f = field_def(s, n);
  normal_video(s);
  if (f.name_row <= FORM_LAST_ROW) {
    set_cursor(s, f.name_row, f.name_col);
    for (size_t i = 0; i < f.name.size(); ++i) put_data_char(s, ' ');
  }
  if (f.data_row <= FORM_LAST_ROW) {
    set_cursor(s, f.data_row, f.data_col);
    for (int i = 0; i < data_width(f); ++i) put_data_char(s, ' ');
  }
}

void copy_entry(Session& s, int to, int from) {
  uint8_t* dst = field_entry(s, to);
  const uint8_t* src = field_entry(s, from);
  if (dst != nullptr && src != nullptr) std::memmove(dst, src, FIELD_DEF_SIZE);
  uint8_t* hdst = help_text_buffer(s, to);
  const uint8_t* hsrc = help_text_buffer(s, from);
  if (hdst != nullptr && hsrc != nullptr) std::memmove(hdst, hsrc, HELP_TEXT_SIZE);
}

void clear_entry(Session& s, int n) {
  if (uint8_t* e = field_entry(s, n)) std::memset(e, 0, FIELD_DEF_SIZE);
  if (uint8_t* h = help_text_buffer(s, n)) std::memset(h, 0, HELP_TEXT_SIZE);
}

bool only_field_of_page(const Session& s, int n) {
  const int page = field_page(s, n);
  return (n == 1 || field_page(s, n - 1) != page) &&
         (n == s.design.last_field || field_page(s, n + 1) != page);
}

// D while creating: the field leaves the table and the fields behind it move down one place.
void delete_field(Session& s) {
  DesignState& d = s.design;
  const int n = d.edit_field;
  const bool alone = only_field_of_page(s, n);
  const int max = s.params.max_fields;
  for (int k = n; k < max; ++k) copy_entry(s, k, k + 1);
  clear_entry(s, max);
  refresh_last(s);
  d.redraw_due = true;
  if (field_page(s, n) == 0 && n > 1) {
    d.edit_field = n - 1;
  } else if (alone) {
    // The page is gone: the pages behind it close up.
    for (int k = n; k <= d.last_field; ++k) set_field_page(s, k, field_page(s, k) - 1);
  }
  go_to_field(s, d.edit_field);
  if (s.form.current_page == 0) d.editor_done = true;
}

// I while creating: a copy of the field is made in front of it and then defined anew.
bool insert_field(Session& s) {
  DesignState& d = s.design;
  const int max_fields = s.params.max_fields;
  // The table keeps its end entry: at most max_fields - 1 fields.
  if (d.last_field >= max_fields - 1) {
    char text[48];
    std::snprintf(text, sizeof text, "Max. fields [%d] defined. ", max_fields - 1);
    bottom_message(s, text);
    beep(s);
    press_space(s);
    return false;
  }
  for (int k = d.last_field; k >= d.edit_field; --k) copy_entry(s, k + 1, k);
  refresh_last(s);
  return true;
}

// R: the field is defined anew from a place the user picks with F7.
void redo_field(Session& s) {
  const FieldDef f = field_def(s, s.design.edit_field);
  design::set_designer(s, std::clamp(f.name_row, FORM_FIRST_ROW, FORM_LAST_ROW),
                       std::clamp(f.name_col, 0, FORM_LAST_COL));
  for (;;) {
    bottom_message(s, std::string(kMoveKeys) + "F7:Start name");
    design::cursor_to_designer(s);
    int key = move_form_cursor(s, true, 0, 20);
    if (!s.console.key_extended && key == KEY_ESC) return;
    if (s.console.key_extended && key == fkey(7)) {
      clear_bottom_line(s);
      define_field(s, s.design.edit_field);
      return;
    }
  }
}

bool data_fits(Session& s, const FieldDef& f, int row, int col) {
  if (f.size < room_at(row, col)) return true;
  bottom_message(s, "Data will not fit. ");
  press_space(s);
  return false;
}

// M: the name, the data area or both move to a place the user picks.
void move_field(Session& s) {
  DesignState& d = s.design;
  const int n = d.edit_field;
  FieldDef f = field_def(s, n);
  bottom_message(s, std::string(kMoveKeys) + "Place cursor.  To move press [N)ame D)ata B)oth].");
  const int dx = f.data_col - f.name_col;
  const int dy = f.data_row - f.name_row;
  design::set_designer(s, std::clamp(f.name_row, FORM_FIRST_ROW, FORM_LAST_ROW),
                       std::clamp(f.name_col, 0, FORM_LAST_COL));
  int key = move_form_cursor(s, true, 0, 20);
  const bool ext = s.console.key_extended;
  if (!ext && key >= 'a' && key <= 'z') key -= 32;
  const int row = s.form.cursor_row, col = s.form.cursor_col;
  if (ext) {
    // Esc, F10 and any other extended key leave the field as it is.
  } else if (key == 'N') {
    f.name_row = row;
    f.name_col = col;
    set_field_def(s, n, f);
  } else if (key == 'B' || key == '+' || key == '-') {
    int data_row = std::clamp(row + dy, FORM_FIRST_ROW, FORM_LAST_ROW);
    int data_col = std::max(col + dx, 0);
    if (data_col > FORM_LAST_COL) {
      data_col = 0;
      ++data_row;
    }
    if (data_fits(s, f, data_row, data_col)) {
      f.name_row = row;
      f.name_col = col;
      f.data_row = data_row;
      f.data_col = data_col;
      if (key == '-' && n > 1) f.page = field_page(s, n - 1);
      if (key == '+') f.page = n < d.last_field ? field_page(s, n + 1) : f.page + 1;
      set_field_def(s, n, f);
      s.form.current_page = f.page;
    }
  } else if (key == 'D') {
    if (data_fits(s, f, row, col)) {
      f.data_row = row;
      f.data_col = col;
      set_field_def(s, n, f);
    }
  }
  d.redraw_due = true;
}

// F9: the commands on the current field.
void field_commands(Session& s) {
  DesignState& d = s.design;
  const bool create = creating(s);
  bottom_message(s, std::string(create ? "[Esc]  D:Delete  I:Insert  " : "[Esc]  H:Hide  ") +
                        "M:Move  R:Redo: ");
  int key;
  for (;;) {
    key = read_key(s);
    if (!s.console.key_extended) {
      if (key >= 'a' && key <= 'z') key -= 32;
      if (key == KEY_ESC) return;
      if (std::strchr("DIHMRC", key) != nullptr) break;
    }
    beep(s);
  }
  put_char(s, key);
  cursor_to_name(s, d.edit_field);
  if (key == 'R' || key == 'D' || key == 'H') take_off_screen(s, d.edit_field);
  d.redraw_due = true;
  switch (key) {
    case 'D':
      if (create) {
        delete_field(s);
        return;
      }
      [[fallthrough]];
    case 'H':
      if (!create) {
        FieldDef f = field_def(s, d.edit_field);
        f.name.clear();
        set_field_def(s, d.edit_field, f);
      }
      return;
    case 'I':
      if (create && insert_field(s)) redo_field(s);
      return;
    case 'R':
      redo_field(s);
      return;
    case 'M':
      move_field(s);
      return;
    default:
      return;
  }
}

// F5: the name and the help text (or formula) edited on row 1.
void edit_texts(Session& s) {
  const int n = s.design.edit_field;
  bottom_message(s, "Edit field name (Y/N)?   ");
  if (ask_yes_no(s) == 'Y') {
    clear_top_line(s);
    if (uint8_t* e = field_entry(s, n))
      edit_line(s, TOP_MESSAGE_LINE, e + FD_NAME, FIELD_NAME_LENGTH);
  }
  bottom_message(s, "Edit help message (Y/N)?   ");
  if (ask_yes_no(s) == 'Y') {
    clear_top_line(s);
    if (uint8_t* h = help_text_buffer(s, n)) edit_line(s, TOP_MESSAGE_LINE, h, HELP_TEXT_LENGTH);
  }
  s.design.redraw_due = true;
}

// Up and Down: the field and the fields behind it on its page move one row, each as far as it
// can; on the way down a field whose data would no longer fit above row 23 stays.
void shift_rows(Session& s, int step) {
  DesignState& d = s.design;
  const int page = s.form.current_page;
  for (int n = d.edit_field; n <= d.last_field && field_page(s, n) == page; ++n) {
    FieldDef f = field_def(s, n);
    bool movable = step < 0 ? f.name_row > FORM_FIRST_ROW && f.data_row > FORM_FIRST_ROW
                            : f.name_row < FORM_LAST_ROW && f.data_row < FORM_LAST_ROW &&
                                  f.size < room_at(f.data_row + 1, f.data_col);
    if (!movable) continue;
    f.name_row += step;
    f.data_row += step;
    set_field_def(s, n, f);
  }
  d.redraw_due = true;
}

// One key of the page loop.
void editor_key(Session& s) {
  DesignState& d = s.design;
  cursor_to_name(s, d.edit_field);
  int key = read_key(s);
  bool ext = s.console.key_extended;
  d.stepping_back = false;
  if (!ext) {
    if (key == KEY_ESC) {
      d.editor_done = true;
      return;
    }
    if (key != KEY_RET) {
      beep(s);
      return;
    }
    key = fkey(2);
    ext = true;
  }
  switch (key) {
    case SCAN_F1:
      if (d.edit_field > 1) go_to_field(s, d.edit_field - 1);
      d.stepping_back = true;
      break;
    case SCAN_F1 + 1:
      if (d.edit_field < d.last_field) go_to_field(s, d.edit_field + 1);
      break;
    case SCAN_F1 + 2:
      if (s.form.current_page > 1) {
        // The last field of the page before (or of the nearest page before it).
        int n = d.edit_field;
        while (n > 1 && field_page(s, n) >= s.form.current_page) --n;
        if (field_page(s, n) < s.form.current_page) go_to_field(s, n);
        d.redraw_due = true;
      }
      break;
    case SCAN_F1 + 3:
      if (s.form.current_page < last_page(s)) {
        int n = d.edit_field;
        while (n < d.last_field && field_page(s, n) <= s.form.current_page) ++n;
        if (field_page(s, n) > s.form.current_page) go_to_field(s, n);
        d.redraw_due = true;
      }
      break;
    case SCAN_F1 + 4:
      edit_texts(s);
      break;
    case SCAN_F1 + 8:
      field_commands(s);
      break;
    case SCAN_F10:
      d.editor_done = true;
      break;
    case SCAN_HOME:
      go_to_field(s, 1);
      break;
    case SCAN_UP:
      shift_rows(s, -1);
      break;
    case SCAN_DOWN:
      shift_rows(s, 1);
      break;
    default:
      beep(s);
      break;
  }
}

// The calculated fields and the last page of the form in memory.
void count_form_fields(Session& s) {
  ActiveFile& f = s.file;
  f.calc_field_count = 0;
  f.page_count = 0;
  for (int n = 1; n < f.field_count && field_entry(s, n) != nullptr; ++n) {
    const FieldDef d = field_def(s, n);
    if (d.type == 'C') ++f.calc_field_count;
    f.page_count = std::max(f.page_count, d.page);
  }
}

// The end of MODIFY FORM: the edited form saved under the same or a new name, or the stored
// one loaded again. 0 when the user left at the name.
int save_edited_form(Session& s) {
  ActiveFile& f = s.file;
  top_message(s, "Save form (Y/N)? <N>");
  if (ask_yes_no(s) != 'Y') {
    load_form(s, true);
    return 1;
  }
  bottom_message(s, "Enter new name, or press <Ret> for same name.");
  // The name is typed: no list is on the screen to pick from.
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) {
    if (s.console.input_escaped) return 0;
    name = f.form_name.empty() ? f.file_name : f.form_name;
    put_at(s, TOP_MESSAGE_LINE, 12, name);
  }
  const std::string old_name = f.form_name;
  const auto old_states = f.overlay_state;
  const int old_overlay = f.current_overlay;
  if (name != f.form_name) {
    // The overlays are looked up under the new name from now on.
    f.overlay_state.fill(OVERLAY_UNTRIED);
    f.current_overlay = 0;
  }
  f.form_name = name;
  build_file_paths(s);
  if (!write_form_file(s, f.field_count)) {
    // The edited form stays in memory, but the file keeps the form it has on the disk.
    f.form_name = old_name;
    f.overlay_state = old_states;
    f.current_overlay = old_overlay;
    build_file_paths(s);
  }
  return 1;
}

}  // namespace

int edit_form(Session& s, bool start_at_first) {
  DesignState& d = s.design;
  refresh_last(s);
  // A form without fields has nothing to edit; entry 0 is the record's status word.
  if (d.last_field < 1) return first_free_field(s);
  d.edit_field = start_at_first ? 1 : d.last_field;
  s.form.current_page = field_page(s, d.edit_field);
  d.redraw_due = true;
  d.stepping_back = false;
  d.editor_done = false;
  while (s.form.current_page != 0 && !d.editor_done) {
    if (!skip_hidden(s)) break;
    draw_editor_page(s);
    show_editor_keys(s);
    editor_key(s);
  }
  return first_free_field(s);
}

int modify_form(Session& s) {
  s.console.screen_title = "  MODIFY FORM  ";
  clear_bottom_line(s);
  const int key_field = index_active(s) ? index_key_field(s) : 0;
  const int key_type = field_def(s, key_field).type;
  edit_form(s, true);
  // A redefined field may have changed its type or page: the tasks that follow in this session
  // (adding, recalculating, reports) must see the form as it now is in memory.
  count_form_fields(s);
  const int result = save_edited_form(s);
  // The keys were made for the key field's old type and no longer order the records by a new
  // one that the form kept: the index must be made again before it is used.
  if (key_field > 0 && field_def(s, key_field).type != key_type) mark_index_not_current(s);
  if (result) s.form.current_page = 0;
  return result;
}

}  // namespace vorn
