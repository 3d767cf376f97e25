/*
 * Loads the program's settings from a small text file, lets the user change them on a screen and
 * writes them back in the same form. Loading scans sixteen values in a fixed order, takes them
 * over only when the whole set was read, and otherwise falls back on the built-in values. The
 * editor holds the six sizes in a working copy, because the buffers in use were divided by the old
 * ones, while its other items act on the session at once. New sizes are saved first and come into
 * force when the buffers are freed and the session is started again. Scanning and writing must
 * therefore keep the same order of values.
 */
#include "frame/parameters.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "frame/startup.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/file_names.h"

namespace vorn {

namespace {

constexpr size_t kReadLimit = 65536;  // far more than sixteen values and their blanks
constexpr int kValueCount = 16;
// Stands between the six sizes and the single characters. A file with any other character in this
// place is refused.
constexpr char kCheckChar = '|';
// The stored maximum is one higher than the number the user types, so the largest entry is one
// below the limit.
constexpr int kMaxFieldsTyped = MAX_HELD_FIELDS - 1;

// Reads values the way the C library's formatted input reads them: every conversion first
// skips white space; a number is an optional sign and digits (at most `width` characters, the
// sign included); a text is up to `width` characters other than white space; a character is
// any one byte. A number too large for an int is held at the int's limits.
class Scanner {
 public:
  // Keeps a reference and makes no copy: the text must outlive the scanner.
  explicit Scanner(const std::string& text) : text_(text) {}

  bool number(int& out, size_t width = SIZE_MAX) {
    skip_space();
    size_t start = pos_;
    bool negative = false;
    // The sign counts towards the width, because the digit loop measures from `start`.
    if (pos_ < text_.size() && width > 0 && (text_[pos_] == '-' || text_[pos_] == '+')) {
      negative = text_[pos_] == '-';
      ++pos_;
    }
    long long value = 0;
    bool digits = false;
    while (pos_ < text_.size() && pos_ - start < width &&
           std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // Digits are still consumed once the value has passed INT_MAX, but no longer added, so a
      // long number cannot overflow and leaves no digits for the next value. 99999999999 stops
      // growing at 9999999999 and is then held at INT_MAX.
      if (value <= INT_MAX) value = value * 10 + (text_[pos_] - '0');
      digits = true;
      ++pos_;
    }
    // A sign without digits has been consumed by now, but `out` is untouched. With a width of 1 a
    // signed number ends here, since the sign uses up the width.
    if (!digits) return false;
    if (negative) value = -value;
    out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
  }

  bool word(std::string& out, size_t width) {
    skip_space();
    out.clear();
    while (pos_ < text_.size() && out.size() < width && !space(text_[pos_])) out += text_[pos_++];
    return !out.empty();
  }

  bool character(char& out) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    out = text_[pos_++];
    return true;
  }

 private:
  static bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  void skip_space() {
    while (pos_ < text_.size() && space(text_[pos_])) ++pos_;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

// The sixteen values of a parameter file, as far as they could be read.
struct FileValues {
  // Tells how far the scan came: 6 after the sizes, 7 with the check character, 12 after the
  // single characters, 15 after the flags, 16 when complete.
  int count = 0;
  ParameterSizes sizes;
  char check = ' ';  // shown in the refusal when it was not read
  char start = 0, fill = 0, end = 0, foreground = 0, background = 0;
  int flags[3] = {0, 0, 0};
  std::string drives;
};

// Stops at the first value that cannot be read. The values before it are filled in, the rest keep
// their defaults, and the caller has to look at `count` before using any of them.
FileValues scan_values(const std::string& text) {
  FileValues v;
  Scanner in(text);
  // This is the order in the file, with both RAM sizes straight after the fields. The editor
  // numbers its items differently.
  int* numbers[6] = {&v.sizes.max_fields,  &v.sizes.index_ram,       &v.sizes.file_ram,
                     &v.sizes.max_records, &v.sizes.max_record_size, &v.sizes.table_size};
  for (int* n : numbers) {
    if (!in.number(*n)) return v;
    ++v.count;
  }
  std::string check;
  if (!in.word(check, 1)) return v;
  v.check = check[0];
  ++v.count;
  // The foreground is stored before the background, although the editor shows and asks for the
  // background first.
  char* chars[5] = {&v.start, &v.fill, &v.end, &v.foreground, &v.background};
  for (char* c : chars) {
    if (!in.character(*c)) return v;
    ++v.count;
  }
  for (int& flag : v.flags) {
    // The width of 1 makes each flag a single digit, so "101" reads as three flags just as "1 0 1"
    // does.
    if (!in.number(flag, 1)) return v;
    ++v.count;
  }
  if (!in.word(v.drives, 6)) return v;
  ++v.count;
  return v;
}

bool read_file_text(Session& s, const std::string& path, std::string* text) {
  int h = s.dos.open(path, 0);
  if (h < 0) return false;
  DosFile file(s.dos, h);
  char buf[1024];
  int n;
  // A read error ends the loop like the end of the file. The text so far is still returned, and
  // the count of values found in it decides whether it can be used.
  while (text->size() < kReadLimit && (n = s.dos.read(h, buf, sizeof buf)) > 0) {
    text->append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Before the buffers exist (at start-up, and while new sizes are activated) the messages go to
// the banner screen; afterwards to the bottom message line.
bool starting(const Session& s) {
  return s.areas.edit_buffer.empty();
}

void show_read_message(Session& s, const std::string& text, int row, int col) {
  if (starting(s)) {
    set_cursor(s, row, col);
  } else {
    clear_bottom_line(s);
  }
  put_string(s, text);
}

void take_values(Session& s, const FileValues& v) {
  Params& p = s.params;
  const ParameterSizes& z = v.sizes;
  // Kept within what the rest of the program can work with; a damaged file must not leave a
  // form buffer or a record buffer that cannot be had.
  p.max_fields = std::clamp(z.max_fields, 2, MAX_HELD_FIELDS);
  // Both RAM sizes are taken over without limits, since a value below 10 has a meaning of its own:
  // the size is then not set by the user.
  p.index_ram_size = z.index_ram;
  p.file_ram_size = z.file_ram;
  p.max_records = std::clamp(z.max_records, 1, MAX_RECORDS_LIMIT);
  p.max_record_size = std::clamp(z.max_record_size, 1, MAX_RECORD_SIZE_LIMIT);
  p.table_size = std::clamp(z.table_size, 0, MAX_TABLE_SIZE);
  p.data_start_char = v.start;
  p.data_fill_char = v.fill;
  p.data_end_char = v.end;
  p.reverse_field_names = v.flags[0] != 0;
  p.reverse_data = v.flags[1] != 0;
  p.user_help_messages = v.flags[2] != 0;
  s.startup.valid_drives = v.drives;
  set_colours(s, v.foreground, v.background);
}

char colour_digit(int value) {
  // Sixteen colours in one character each: 0 to 9 give '0' to '9', and 10 to 15 the characters
  // that follow in ASCII, ':' to '?'. They are not hexadecimal letters.
  return static_cast<char>('0' + (value & 15));
}
bool is_colour_digit(char c) {
  return c >= '0' && c <= '?';
}

// The editor's working copies of items 1 to 6 and its count of changes to them.
struct EditorState {
  // Held apart from the session's parameters, so that leaving the editor drops them unless they
  // were saved.
  ParameterSizes sizes;
  int changes = 0;
};

constexpr int kColumn = 26;
constexpr int kSelectionRow = 22;

// Must match the rows in draw_editor: '1' to '9' lie on rows 4 to 12, 'A' to 'F' on rows 13 to 18.
// '0' has no row here and is handled before the call.
int item_row(char key) {
  return key <= '9' ? 4 + (key - '1') : 13 + (key - 'A');
}

std::string on_off(bool on) {
  return on ? "ON " : "OFF";
}

std::string ram_text(int working, const EditorState& e, int current_bytes) {
  char buf[48];
  // The two sizes are judged as a pair: one below 10 is enough to show both as automatic, with the
  // bytes now in use instead of the working value.
  if (e.sizes.index_ram < 10 || e.sizes.file_ram < 10) {
    std::snprintf(buf, sizeof buf, "Set by VORN (%d)", current_bytes);
  } else {
    std::snprintf(buf, sizeof buf, "%d", working);
  }
  return buf;
}

void draw_editor(Session& s, const EditorState& e) {
  const Params& p = s.params;
  const ParameterSizes& z = e.sizes;
  draw_frame(s);
  uint8_t attr = s.console.colour_attr;
  char line[96];
  auto row = [&](int r, const std::string& text) { put_at(s, r, kColumn, text); };
  auto quoted = [](const char* label, char c) { return std::string(label) + "'" + c + "'"; };
  // Shown one lower than stored, to match what change_item adds to the typed number.
  std::snprintf(line, sizeof line, "1. Max fields       : %d", z.max_fields - 1);
  row(4, line);
  std::snprintf(line, sizeof line, "2. Max records      : %d", z.max_records);
  row(5, line);
  std::snprintf(line, sizeof line, "3. Max record size  : %d", z.max_record_size);
  row(6, line);
  row(7, "4. Max index RAM    : " + ram_text(z.index_ram, e, p.index_ram_size));
  row(8, "5. Max file RAM     : " + ram_text(z.file_ram, e, p.file_ram_size));
  std::snprintf(line, sizeof line, "6. Max. table size  : %d", z.table_size);
  row(9, line);
  row(10, quoted("7. Data start char  : ", p.data_start_char));
  row(11, quoted("8. Data fill char   : ", p.data_fill_char));
  row(12, quoted("9. Data end char    : ", p.data_end_char));
  row(13, "A. Reverse fld name : " + on_off(p.reverse_field_names));
  row(14, "B. Reverse data     : " + on_off(p.reverse_data));
  row(15, "C. User help msgs   : " + on_off(p.user_help_messages));
  row(16, std::string("D. Colors (bg fg)   : ") + colour_digit(attr / 16) + " " +
              colour_digit(attr % 16));
  row(17, "E. Valid drives     : " + s.startup.valid_drives);
  row(18, "F. Snow control     : " + on_off(s.console.snow_control));
  row(20, "0. Save file/Exit");
  row(kSelectionRow, "Selection:  ");
  // Column 37, one blank after "Selection:", which fills columns 26 to 35.
  set_cursor(s, kSelectionRow, kColumn + 11);
}

// An ordinary key '0'-'9', 'A'-'F' (upper-cased) or Esc; other keys beep.
int selection_key(Session& s) {
  for (;;) {
    int key = read_key(s);
    // Tested before the code itself, so that an extended key cannot pass for a digit or a letter
    // with the same code.
    if (!s.console.key_extended) {
      if (key >= 'a' && key <= 'z') key -= 32;
      if (key == KEY_ESC || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F')) return key;
    }
    beep(s);
  }
}

// A value out of range leaves the item as it was. For items with a lower limit of 1, an entry of 0
// also beeps.
void take_in_range(Session& s, int value, int low, int high, int& item) {
  if (value >= low && value <= high) {
    item = value;
  } else {
    beep(s);
  }
}

void top_prompt(Session& s, const char* text) {
  clear_top_line(s);
  put_string(s, text);
}

// A colour digit typed at the prompt, or the current one.
char ask_colour(Session& s, const char* prompt, char current) {
  top_prompt(s, prompt);
  std::string buf;
  if (text_input(s, buf, 1, true) == 0) return current;
  return is_colour_digit(buf[0]) ? buf[0] : current;
}

void change_item(Session& s, EditorState& e, int key) {
  Params& p = s.params;
  ParameterSizes& z = e.sizes;
  switch (key) {
    case '1': {
      // A number of fields the form buffer cannot hold is refused like any other bad entry.
      int n = enter_number(s);
      if (n == 0) break;
      if (n >= 1 && n <= kMaxFieldsTyped) {
        z.max_fields = n + 1;
      } else {
        beep(s);
      }
      break;
    }
    case '2':
      take_in_range(s, enter_number(s), 1, MAX_RECORDS_LIMIT, z.max_records);
      break;
    case '3':
      take_in_range(s, enter_number(s), 1, MAX_RECORD_SIZE_LIMIT, z.max_record_size);
      break;
    case '4':
    case '5': {
      int n = enter_number(s);
      // No range is checked here; 0 keeps the old value. Whether the two sizes fit together is
      // tested when the user chooses '0'.
      if (n != 0) (key == '4' ? z.index_ram : z.file_ram) = n;
      break;
    }
    case '6': {
      top_prompt(s, "Enter table maximum size: ");
      std::string buf;
      number_input(s, buf, 5);
      // 0 is a valid table size and cannot stand for "no entry" as it does in items 1, 4 and 5, so
      // the escape flag is asked instead.
      if (s.console.input_escaped) break;
      take_in_range(s, static_cast<int>(decimal_value(input_text(buf))), 0, MAX_TABLE_SIZE,
                    z.table_size);
      break;
    }
    case '7':
    case '8':
    case '9': {
      int c = enter_character(s);
      if (c == 0) break;
      char& target = key == '7'   ? p.data_start_char
                     : key == '8' ? p.data_fill_char
                                  : p.data_end_char;
      target = static_cast<char>(c);
      break;
    }
    case 'A':
      p.reverse_field_names = !p.reverse_field_names;
      break;
    case 'B':
      p.reverse_data = !p.reverse_data;
      break;
    case 'C':
      p.user_help_messages = !p.user_help_messages;
      break;
    case 'D': {
      // Attribute 30 splits into background 30 / 16 = 1, shown as '1', and foreground 30 % 16 =
      // 14, shown as '>'.
      uint8_t attr = s.console.colour_attr;
      char background = ask_colour(s, "Enter background color: ", colour_digit(attr / 16));
      char foreground = ask_colour(s, "Enter foreground color: ", colour_digit(attr % 16));
      set_colours(s, foreground, background);
      break;
    }
    case 'E': {
      top_prompt(s, "Enter up to 6 valid drive letters: ");
      std::string buf;
      if (text_input(s, buf, 6, true) == 0) break;
      std::string drives;
      for (char c : input_text(buf)) {
        // The first character that is not a letter ends the list: "AC:D" gives "AC".
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        drives += c;
      }
      s.startup.valid_drives = drives;
      break;
    }
    case 'F':
      s.console.snow_control = !s.console.snow_control;
      break;
    default:
      break;
  }
}

// Written whole under a temporary name and renamed over the old file: a failure or a crash
// leaves the parameter file that was there.
bool write_parameter_file(Session& s, const std::string& path, const std::string& text) {
  DosReplacement file(s.dos, path);
  if (!file.ok()) return false;
  int n = static_cast<int>(text.size());
  return s.dos.write(file.get(), text.data(), n) == n && file.commit();
}

// New sizes take effect as at start-up: the buffers are divided again and the active file
// loaded again (or the autoload file's). When the memory cannot be had the program ends.
void activate_changes(Session& s) {
  StartupSettings& st = s.startup;
  free_buffers(s);
  s.dos.change_dir(st.startup_dir);
  st.data_path = st.startup_dir.substr(0, 50);
  if (!start_session(s)) st.exit_status = 1;
}

void save_parameters(Session& s, const EditorState& e) {
  StartupSettings& st = s.startup;
  bottom_message(s, "Save these parameters (Y/N)? <Y>");
  int answer = ask_yes_no(s);
  // Return counts as yes here, but as no at the deletion below, where only 'Y' deletes. After
  // either answer the editor closes and the working sizes are lost.
  if (answer != 'Y' && answer != KEY_RET) {
    if (s.dos.exists(st.parameter_file_name)) {
      bottom_message(s, "Delete current default file (Y/N)? <N>");
      if (ask_yes_no(s) == 'Y') s.dos.remove(st.parameter_file_name);
    }
    return;
  }
  bottom_message(s, "Enter name for parameter file, <Ret> for 'default'.");
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) {
    // An empty name and Esc both come back as 0; the flag tells them apart.
    if (s.console.input_escaped) return;
    name = "default";
  }
  st.parameter_file_name = file_path(s.file.drive_prefix, name, ".par");
  // Takes the sizes from the working copy. The session still runs with the old ones at this point.
  if (!write_parameter_file(s, st.parameter_file_name, parameter_file_text(s, e.sizes))) {
    bottom_message(s, "Can't save file.  ");
    press_space(s);
    beep(s);
    return;
  }
  // Changes to the other items are already in force, so there is nothing to activate.
  if (e.changes == 0) return;
  bottom_message(s, "Do you wish to also activate changes 1 - 6 (Y/N) <N>");
  if (ask_yes_no(s) == 'Y') activate_changes(s);
}

}  // namespace

void set_builtin_parameters(Session& s) {
  // The colours and the valid drives are not part of Params and keep their present values.
  s.params = Params{};
}

void read_parameters(Session& s) {
  const std::string& name = s.startup.parameter_file_name;
  std::string text;
  if (read_file_text(s, name, &text)) {
    FileValues v = scan_values(text);
    // Both tests are needed: the scan accepts any character in the check position, so a full count
    // alone does not prove the format.
    if (v.count == kValueCount && v.check == kCheckChar) {
      take_values(s, v);
      show_read_message(s, "Values from <" + name + "> used", 21, 25);
      // An odd record size is raised to the next even one, for example 511 to 512.
      if (s.params.max_record_size % 2 != 0) ++s.params.max_record_size;
      return;
    }
    std::string shown = "Bad default file! [" + std::to_string(v.count) + " ";
    shown += v.check == '\0' ? ' ' : v.check;
    show_read_message(s, shown + "]. ", 22, 20);
    beep(s);
    press_space(s);
  }
  set_builtin_parameters(s);
  show_read_message(s, "Internal default values used", 21, 25);
}

std::string parameter_file_text(const Session& s, const ParameterSizes& z) {
  const Params& p = s.params;
  uint8_t attr = s.console.colour_attr;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d ", z.max_fields, z.index_ram, z.file_ram,
                z.max_records, z.max_record_size, z.table_size);
  std::string text = buf;
  // From here to the colours no blanks are written; the scanner takes one byte for each of these
  // values.
  text += kCheckChar;
  text += p.data_start_char;
  text += p.data_fill_char;
  text += p.data_end_char;
  // Foreground first, as scan_values expects: attribute 30 is written as ">1".
  text += colour_digit(attr % 16);
  text += colour_digit(attr / 16);
  std::snprintf(buf, sizeof buf, " %d %d %d ", p.reverse_field_names ? 1 : 0,
                p.reverse_data ? 1 : 0, p.user_help_messages ? 1 : 0);
  text += buf;
  text += s.startup.valid_drives;
  text += ' ';
  return text;
}

void parameter_editor(Session& s) {
  const Params& p = s.params;
  s.console.screen_title = "PARAMETER  FILE";
  EditorState e;
  e.sizes.max_fields = p.max_fields;
  e.sizes.max_records = p.max_records;
  e.sizes.max_record_size = p.max_record_size;
  // Any value below 10 stands for automatic sizing; 1 is put in so that the bytes chosen by the
  // program are not saved as the user's own setting.
  e.sizes.index_ram = s.startup.ram_automatic ? 1 : p.index_ram_size;
  e.sizes.file_ram = s.startup.ram_automatic ? 1 : p.file_ram_size;
  e.sizes.table_size = p.table_size;

  std::string notice;  // a refusal, kept on the bottom line over the redrawn screen
  for (;;) {
    draw_editor(s, e);
    // Shown after the redraw, which would otherwise cover it, and once only. The cursor then has
    // to go back to the selection field.
    if (!notice.empty()) {
      bottom_message(s, notice);
      set_cursor(s, kSelectionRow, kColumn + 11);
      notice.clear();
    }
    int key = selection_key(s);
    // Leaves without saving, but items 7 to F that were changed stay changed for this session.
    if (key == KEY_ESC) return;
    put_char(s, key);
    clear_bottom_line(s);
    if (key == '0') {
      // Either both sizes are automatic or neither is: 1 with 20000 is refused, and the user stays
      // in the editor.
      if ((e.sizes.index_ram < 10) != (e.sizes.file_ram < 10)) {
        notice = "Set both max RAM values LT 10 or GE 10";
        beep(s);
        continue;
      }
      save_parameters(s, e);
      return;
    }
    int row = item_row(static_cast<char>(key));
    put_at(s, row, 22, "-->");
    // Counts the choice of an item, even if the entry is then refused or equal to the old value.
    // It decides only whether save_parameters offers to activate the sizes.
    if (key >= '1' && key <= '6') ++e.changes;
    change_item(s, e, key);
    put_at(s, row, 22, "   ");
  }
}

}  // namespace vorn
