#include "design/create_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

constexpr int kMinRecordLimit = 50;

// A message on the bottom line that the user acknowledges.
void complain(Session& s, const char* text) {
  clear_bottom_line(s);
  put_string(s, text);
  beep(s);
  press_space(s);
}

void prompt_top(Session& s, const std::string& text) {
  clear_top_line(s);
  put_string(s, text);
}

std::string printf_text(const char* fmt, int a, int b = 0) {
  char buf[120];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Asks for the record limit; 0 after Esc.
int ask_record_limit(Session& s, int lower, int preset) {
  for (;;) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "Enter maximum records (%u-32700) <%u>: ", static_cast<unsigned>(lower),
                  static_cast<unsigned>(preset));
    prompt_top(s, text);
    std::string buf;
    int len = number_input(s, buf, 5);
    if (s.console.input_escaped) return 0;
    if (len == 0) return preset;
    long value = decimal_value(input_text(buf));
    if (value >= lower && value <= MAX_RECORD_LIMIT) return static_cast<int>(value);
    clear_bottom_line(s);
    put_string(s, "Please stay within above limits.");
    beep(s);
  }
}

// Asks for the field to index; 0 after Esc.
int ask_key_field(Session& s) {
  for (;;) {
    clear_bottom_line(s);
    prompt_top(s, "Enter field for index: ");
    std::string buf;
    text_input(s, buf, 13, true);
    if (s.console.input_escaped) return 0;
    int f = find_field(s, input_text(buf));
    if (f < 1 || f >= field_count(s)) {
      complain(s, "Not a valid field. ");
    } else if (field_def(s, f).type == 'C') {
      complain(s, "Can't use a calculated field. ");
    } else {
      return f;
    }
  }
}

// Asks for the key length of a text field, 1 to `most`; 0 after Esc.
int ask_key_length(Session& s, int most) {
  for (;;) {
    clear_bottom_line(s);
    prompt_top(s, printf_text("Enter # characters to use (1-%d): ", most));
    std::string buf;
    number_input(s, buf, 3);
    if (s.console.input_escaped) return 0;
    long value = decimal_value(input_text(buf));
    if (value >= 1 && value <= most) return static_cast<int>(value);
    complain(s, "Not a valid size.  ");
  }
}

// The answer to "Is the above correct": 'Y', 'N' or Esc (Ret is no answer).
int confirm_definition(Session& s, int field, int k, int limit) {
  char text[120];
  std::snprintf(text, sizeof text, "Index: Name=%s  Field=%d  Characters=%d  Max. records=%d",
                s.file.index_name.c_str(), field, k, limit);
  prompt_top(s, text);
  for (;;) {
    clear_bottom_line(s);
    put_string(s, "Is the above correct (Y/N/Esc)?   ");
    int answer = ask_yes_no(s);
    if (answer != KEY_RET) return answer;
    beep(s);
  }
}

void fill_header(Session& s, int field, int k, int n) {
  uint8_t* h = s.areas.index_ram.data();
  std::fill(h, h + INDEX_HEADER_SIZE, 0);
  const std::string& name = s.file.file_name;
  std::memcpy(h + IH_OWNER_NAME, name.data(), std::min<size_t>(name.size(), 8));
  put_u16(h + IH_KEY_FIELD, static_cast<uint16_t>(field));
  put_u16(h + IH_KEY_LENGTH, static_cast<uint16_t>(k));
  put_u16(h + IH_BLOCK_ENTRIES, static_cast<uint16_t>(n));
  put_u16(h + IH_LAST_BLOCK, 1);
  put_u16(h + IH_KEY_COUNT, 0);
}

// The name dialogue of the menu: -1 to end with 0, 1 to end with 1, 2 to rebuild the index as
// it is defined, 0 to go on and define the index.
int choose_index_name(Session& s) {
  ActiveFile& f = s.file;
  s.console.screen_title = " CREATE INDEX  ";
  draw_frame(s);
  // The edit buffer may still hold another dialogue's text: no stale names to pick from.
  clear_name_list(s);
  std::string name;
  enter_name(s, name);
  if (s.console.input_escaped) return -1;
  if (name.empty()) {
    if (f.index_name.empty()) return -1;
    put_at(s, TOP_MESSAGE_LINE, 12, f.index_name);
    name = f.index_name;
  }
  if (!f.index_name.empty() && compare_nocase(name, f.index_name, 8) == 0) {
    clear_bottom_line(s);
    put_string(s, "Any modifications (Y/N) <N>");
    int answer = ask_yes_no(s);
    if (answer == KEY_ESC) return 1;
    if (answer != 'Y') return 2;
  }
  f.index_name = name;
  f.index_file_path = file_path(f.drive_prefix, f.index_name, ".ndx");
  return 0;
}

}  // namespace

int entries_for_limit(int limit) {
  int n = MIN_BLOCK_ENTRIES;
  while (n < MAX_BLOCK_ENTRIES && static_cast<long>(n / 2) * n < limit) n += 2;
  return n;
}

int key_limit(long index_ram_size, int n) {
  return static_cast<int>((index_ram_size - 82) / (3 * n) - 2);
}

int create_index(Session& s, const std::string& path) {
  ActiveFile& f = s.file;
  bool from_menu = path.empty();
  s.form.current_page = 0;
  if (f.file_name.empty()) return report_disk_error(s, 40, "A file must be active first. ");
  std::vector<uint8_t>& ram = s.areas.index_ram;
  if (ram.size() < INDEX_HEADER_SIZE) return 0;
  std::fill(ram.begin() + INDEX_HEADER_SIZE, ram.end(), 0);
  // A file still being designed is not on the disk yet: there is nothing to reload.
  if (from_menu && f.header_changed && !load_active_file(s)) return 0;
  f.header_changed = true;

  if (from_menu) {
    switch (choose_index_name(s)) {
      case -1:
        return 0;
      case 1:
        return 1;
      case 2:
        return build_index(s);
      default:
        break;
    }
  }

  std::fill(ram.begin(), ram.begin() + INDEX_HEADER_SIZE, 0);
  clear_bottom_line(s);
  draw_frame(s);
  show_field_list(s);

  int lower = std::max(f.record_count, kMinRecordLimit);
  int preset = std::max(s.params.max_records, lower);
  int field = 0, k = 0, n = 0, limit = 0;
  for (;;) {
    limit = ask_record_limit(s, lower, preset);
    if (limit == 0) return 0;
    s.params.max_records = limit;
    n = entries_for_limit(limit);
    int longest = key_limit(index_ram_bytes(s), n);

    clear_bottom_line(s);
    clear_top_line(s);
    field = ask_key_field(s);
    if (field == 0) return 0;
    FieldDef def = field_def(s, field);
    if (def.type == 'N') {
      k = NUMERIC_KEY_LENGTH;
    } else {
      k = ask_key_length(s, std::min(def.size, longest));
      if (k == 0) return 0;
    }
    int answer = confirm_definition(s, field, k, limit);
    if (answer == KEY_ESC) {
      f.header_changed = false;
      return 0;
    }
    if (answer == 'Y') break;
  }

  fill_header(s, field, k, n);
  if ((index_ram_bytes(s) - INDEX_RAM_OVERHEAD) / index_block_size(s) < 3) {
    return report_disk_error(s, 56, "Max index RAM too small");
  }
  if (!from_menu) return 1;
  // The empty index of the new definition is written marked not current: it is not the index
  // of the records until the build has made it so.
  s.areas.index_ram[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
  if (!write_index_file(s)) return report_disk_error(s, 5, " ");
  if (!load_index(s)) return report_disk_error(s, 22, " ");
  return build_index(s);
}

}  // namespace vorn
