#include "design/define_field.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/design_common.h"
#include "form/form_page.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

using design::creating;
using design::cursor_to_designer;
using design::room_at;

constexpr const char* kMoveKeys = "[Esc Arr Tab Home Ret]   ";

// The entry and help text of a field as they were before the definition began, put back when
// the user leaves it with Esc: a half-made definition (a new type with the old length, say)
// must never reach the form.
class SavedField {
 public:
  SavedField(Session& s, int f) : s_(s), f_(f) {
    if (const uint8_t* e = field_entry(s, f)) std::memcpy(entry_.data(), e, entry_.size());
    std::memcpy(help_.data(), help_text(s, f), help_.size());
  }
  void restore() {
    if (uint8_t* e = field_entry(s_, f_)) std::memcpy(e, entry_.data(), entry_.size());
    if (uint8_t* h = help_text_buffer(s_, f_)) std::memcpy(h, help_.data(), help_.size());
  }

 private:
  Session& s_;
  int f_;
  std::array<uint8_t, FIELD_DEF_SIZE> entry_{};
  std::array<uint8_t, HELP_TEXT_SIZE> help_{};
};

// Whether a field of this type may keep `size` bytes (numeric fields hold at most 30, and only
// a calculated field may take no record space).
bool size_suits(int type, int size) {
  if (type == 'N') return size >= 1 && size <= MAX_NUMERIC_SIZE;
  return size >= (type == 'C' ? 0 : 1);
}

// Reads the field name at the designer cursor; false on Esc. An empty name is a single blank.
bool read_name(Session& s, std::string& name) {
  cursor_to_designer(s);
  if (s.params.reverse_field_names) reverse_video(s);
  std::string buf;
  int len = text_input(s, buf, FIELD_NAME_LENGTH, true);
  if (s.console.input_escaped) {
    normal_video(s);
    return false;
  }
  name = buf.substr(0, static_cast<size_t>(len));
  if (name.empty()) {
    name.assign(1, ' ');
    put_char(s, ' ');
  }
  normal_video(s);
  return true;
}

// "Type of data" with A as the default. In a task other than Create the field keeps its
// length, so a type that cannot hold that length is refused like any other key.
int read_type(Session& s, int kept_size) {
  top_message(s, "Type of data (A:Any  N:Num  C:Calc): <A>");
  const int row = s.console.cursor_row, col = s.console.cursor_col - 2;
  for (;;) {
    set_cursor(s, row, col);
    int key = read_key(s);
    if (!s.console.key_extended) {
      if (key >= 'a' && key <= 'z') key -= 32;
      if (key == KEY_RET) key = 'A';
      if ((key == 'A' || key == 'N' || key == 'C') && (creating(s) || size_suits(key, kept_size))) {
        set_cursor(s, row, col);
        put_char(s, key);
        return key;
      }
    }
    beep(s);
  }
}

// Moves the designer cursor until F8 places the data-begin mark; false on Esc.
bool place_data(Session& s) {
  for (;;) {
    int key = move_form_cursor(s, true, 0, 20);
    if (s.console.key_extended && key == design::fkey(8)) return true;
    if (!s.console.key_extended && key == KEY_ESC) return false;
    beep(s);
  }
}

// Asks for the length of a new field until it fits in front of the data-end mark; -1 on Esc.
int read_length(Session& s, int type, int room) {
  for (;;) {
    top_message(s, "Enter field length: ");
    std::string buf;
    number_input(s, buf, 4);
    if (s.console.input_escaped) return -1;
    long size = decimal_value(input_text(buf));
    if (size < 0 || size >= room || (size == 0 && type != 'C')) {
      char text[48];
      std::snprintf(text, sizeof text, "0 < field size < %d  %c", room, 7);
      bottom_message(s, text);
      beep(s);
      continue;
    }
    if (type == 'N' && size > MAX_NUMERIC_SIZE) {
      bottom_message(s, "Max. of 30 for Numeric field");
      continue;
    }
    return static_cast<int>(size);
  }
}

// The data area of a field just defined: the marks and an underscore for every position.
void draw_data_area(Session& s, const FieldDef& d) {
  const int width = d.type == 'C' && d.size == 0 ? CALC_DISPLAY_WIDTH : d.size;
  set_cursor(s, d.data_row, d.data_col);
  if (s.params.reverse_data) reverse_video(s);
  put_data_char(s, static_cast<unsigned char>(s.params.data_start_char));
  for (int i = 0; i < width; ++i) put_data_char(s, '_');
  put_data_char(s, static_cast<unsigned char>(s.params.data_end_char));
  normal_video(s);
}

void store_help(Session& s, int f, const std::string& text) {
  uint8_t* h = help_text_buffer(s, f);
  if (h == nullptr) return;
  std::memset(h, 0, HELP_TEXT_SIZE);
  std::memcpy(h, text.data(), std::min<size_t>(text.size(), HELP_TEXT_LENGTH));
}

// Reads the help message or formula on row 1; false on Esc.
bool read_help(Session& s, int f) {
  clear_top_line(s);
  put_at(s, TOP_MESSAGE_LINE, HELP_TEXT_LENGTH, "|");
  set_cursor(s, TOP_MESSAGE_LINE, 0);
  std::string buf;
  int len = text_input(s, buf, HELP_TEXT_LENGTH, true);
  if (s.console.input_escaped) return false;
  store_help(s, f, buf.substr(0, static_cast<size_t>(len)));
  return true;
}

void blank_name(Session& s, const FieldDef& d, size_t length) {
  set_cursor(s, d.name_row, d.name_col);
  for (size_t i = 0; i < length; ++i) put_data_char(s, ' ');
}

}  // namespace

int define_field(Session& s, int f) {
  if (field_entry(s, f) == nullptr) return 0;
  SavedField saved(s, f);
  FieldDef d = field_def(s, f);
  const int kept_size = d.size;
  auto fail = [&] {
    saved.restore();
    return 0;
  };

  // The name, until it does not begin with a digit or '-'.
  for (;;) {
    char text[48];
    std::snprintf(text, sizeof text, "Enter field name (%d characters max).", FIELD_NAME_LENGTH);
    top_message(s, text);
    d.page = s.form.current_page;
    d.name_col = s.form.cursor_col;
    d.name_row = s.form.cursor_row;
    set_field_def(s, f, d);
    if (!read_name(s, d.name)) return fail();
    if ((d.name[0] >= '0' && d.name[0] <= '9') || d.name[0] == '-') {
      top_message(s, "Do not use a digit or '-' to start a field name. ");
      beep(s);
      press_space(s);
      blank_name(s, d, d.name.size());
      continue;
    }
    break;
  }
  set_field_def(s, f, d);

  d.type = read_type(s, kept_size);
  set_field_def(s, f, d);

  // The data-begin mark, and the length that must fit behind it.
  // Every placing starts at the end of the name, a retry after "Won't fit" included.
  const int name_end = d.name_col + static_cast<int>(d.name.size());
  int room = 0;
  for (;;) {
    bottom_message(s, std::string(kMoveKeys) + "F8:Start data field");
    clear_top_line(s);
    design::set_designer(s, d.name_row, std::min(name_end, FORM_LAST_COL));
    if (!place_data(s)) return fail();
    d.data_col = s.form.cursor_col;
    d.data_row = s.form.cursor_row;
    put_at(s, d.data_row, d.data_col, std::string(1, s.params.data_start_char));
    clear_top_line(s);
    room = room_at(d.data_row, d.data_col);
    if (creating(s) || kept_size < room) break;
    put_at(s, d.data_row, d.data_col, " ");
    bottom_message(s, "Won't fit - try again. ");
    beep(s);
    press_space(s);
  }
  if (creating(s)) {
    int size = read_length(s, d.type, room);
    if (size < 0) return fail();
    d.size = size;
  }
  set_field_def(s, f, d);
  draw_data_area(s, d);

  // The help message, or the formula of a calculated field.
  clear_bottom_line(s);
  if (d.type == 'C') {
    draw_frame(s);
    show_field_list(s);
    bottom_message(s, "Enter calculation formula.");
  } else {
    put_string(s, "Enter help message (up to 58 chars, or Ret if none).");
  }
  const bool done = read_help(s, f);
  design::set_designer(s, std::min(s.form.cursor_row, FORM_LAST_ROW), s.form.cursor_col);
  cursor_to_designer(s);
  if (!done) {
    clear_top_line(s);
    if (d.type == 'C') draw_frame(s);
    return fail();
  }
  if (d.type == 'C') {
    draw_frame(s);
    show_page(s, false, nullptr);
  }
  return 1;
}

int layout_record(Session& s, int n, int c) {
  long offset = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t* e = field_entry(s, i);
    if (e == nullptr) break;
    put_u16(e + FD_OFFSET, static_cast<uint16_t>(offset));
    offset += get_u16(e + FD_SIZE);
  }
  const Params& p = s.params;
  long result = offset;
  char text[80];
  if (c > p.max_fields) {
    std::snprintf(text, sizeof text, "Maximum fields [%d] defined. ", p.max_fields - 1);
    bottom_message(s, text);
    result = 0;
  }
  if (result > p.max_record_size) {
    std::snprintf(text, sizeof text, "Record size [%ld] GT max [%d]. Edit form. ", result,
                  p.max_record_size);
    bottom_message(s, text);
    result = 0;
  }
  if (2 * result + 64 > p.file_ram_size) {
    std::snprintf(text, sizeof text, "Record size [%ld] over max RAM by [%ld]. Edit form. ", result,
                  2 * result + 64 - p.file_ram_size);
    bottom_message(s, text);
    result = 0;
  }
  if (result == 0) {
    beep(s);
    press_space(s);
  }
  return static_cast<int>(result);
}

}  // namespace vorn
