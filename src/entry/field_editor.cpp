// The field entry editor and the line editor.
#include "entry/field_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "form/recalc.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

constexpr int INSERT_FLAG_ROW = 2;
constexpr int INSERT_FLAG_COL = 72;
constexpr int INDEX_MARK_COL = 70;
constexpr int DATE_LENGTH = 8;
// Pattern items and bounds are compared over at most this many characters.
constexpr int PATTERN_COMPARE = 58;
// Longer pattern items are cut to this length; the scan still runs on to the next comma or
// semicolon, so the cut-off part is not taken for an item of its own.
constexpr int PATTERN_ITEM_MAX = 59;
constexpr int LINE_WIDTH_MAX = 80;
constexpr int LINE_BUFFER = 82;
constexpr int LINE_INSERT_COL = 70;

// A help text that begins with a colon doubles as the validity pattern of its field; any other
// help text is only shown.
bool has_pattern(const Session& s, int field) {
  return help_text(s, field)[0] == ':';
}

// The field that a typed name or number means (0 all, -1 skip, 1000 none).
std::string trim_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

double number_of(const std::string& text) {
  return text_to_number(reinterpret_cast<const uint8_t*>(text.c_str()),
                        static_cast<int>(text.size()));
}

// One edit of one field: the field's place, the buffer and the editing state.
class FieldEdit {
 public:
  // One object serves one call of edit_field, so nothing kept here outlasts the edit; what later
  // code needs goes into the session or the record.
  FieldEdit(Session& s, int field, uint8_t* record, bool with_help)
      : s_(s), field_(field), record_(record), with_help_(with_help), def_(field_def(s, field)) {}

  int run();

 private:
  // Must hold before stored() or the edit buffer is used. The buffer size is compared with a
  // strict less-than because run() puts a zero byte behind the last character of the field.
  bool fits() const {
    return record_ != nullptr && def_.size > 0 && def_.offset + def_.size <= s_.file.record_size &&
           static_cast<size_t>(def_.size) < s_.areas.edit_buffer.size();
  }
  uint8_t* stored() { return record_ + def_.offset; }
  bool view_task() const { return s_.loop.current_task == TASK_VIEW; }

  void start();
  int read_keys();
  void finish();

  void cursor_at(int pos) {
    int row = 0, col = 0;
    data_position(def_.data_row, def_.data_col, pos, row, col);
    set_cursor(s_, row, col);
  }
  // Cells `from` to `to` - 1 of the field, `code(i)` for each, the cursor left after the last
  // one and the attribute normal: a whole field is shown after every edit. The first cell
  // takes the attribute as it stands, or the reverse one for reverse data.
  template <class Code>
  void show_cells(int from, int to, Code code) {
    // With nothing to show, the cursor and the current attribute stay as they are.
    if (from >= to) return;
    ConsoleState& c = s_.console;
    const bool reverse = s_.params.reverse_data;
    uint16_t attr = static_cast<uint16_t>((reverse ? c.attr_reverse : c.current_attr) << 8);
    const uint16_t rest = static_cast<uint16_t>((reverse ? c.attr_reverse : c.attr_normal) << 8);
    // The positions of data_position, one after the other: along the row, and on to the next
    // after column 78, never below row 22.
    int row = 0, col = 0;
    data_position(def_.data_row, def_.data_col, from, row, col);
    long line = (static_cast<long>(def_.data_row) * FORM_ROW_POSITIONS + def_.data_col + 1 + from) /
                FORM_ROW_POSITIONS;
    for (int i = from;;) {
      if (row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols) {
        c.screen.at(row, col) = static_cast<uint16_t>(attr | (code(i) & 0xFF));
      }
      attr = rest;
      // Leaves before the position advances, so row and col still name the last cell shown and the
      // cursor can be set just behind it.
      if (++i >= to) break;
      if (++col == FORM_ROW_POSITIONS) {
        col = 0;
        ++line;
        row = line > FORM_LAST_ROW ? FORM_LAST_ROW : static_cast<int>(line);
      }
    }
    set_cursor(s_, row, col);
    ++c.cursor_col;
    normal_video(s_);
  }
  void show_cell(int pos, int code) {
    show_cells(pos, pos + 1, [code](int) { return code; });
  }
  int fill() const { return static_cast<unsigned char>(s_.params.data_fill_char); }
  // The whole field: each byte as itself, a zero byte as `empty`.
  void draw_all(int empty) {
    show_cells(0, def_.size, [&](int i) { return buf_[i] != 0 ? buf_[i] : empty; });
  }
  // After an edit: from `from` to the first zero byte, and one fill character there when it
  // lies inside the field.
  void redraw_from(int from) {
    // One fill character is enough because a deletion shortens the text by a single cell. Edits
    // that can shorten it by more (clear, restore, copy) call draw_all instead.
    int i = from;
    while (i < def_.size && buf_[i] != 0) ++i;
    show_cells(from, i, [&](int k) { return buf_[k]; });
    if (i < def_.size) show_cell(i, fill());
  }
  void show_insert_flag() {
    put_at(s_, INSERT_FLAG_ROW, INSERT_FLAG_COL, insert_ ? "INSERT" : "------");
  }
  // Any count above 0 makes run() check the pattern and finish() write the record, so each key
  // that alters the buffer has to come through here.
  void edited() { ++s_.entry.field_changed; }

  void type_char(int key);
  void copy_previous();
  void backspace();
  void delete_char();
  bool replace_with_stored();
  bool jump_to_field();

  Session& s_;
  int field_;
  uint8_t* record_;
  bool with_help_;
  FieldDef def_;
  uint8_t* buf_ = nullptr;
  int pos_ = 0;
  bool insert_ = false;
  bool ext_ = false;  // whether the key that ended the edit is an extended one
};

void FieldEdit::start() {
  update_page_field(s_, s_.form.current_page, field_);
  clear_bottom_line(s_);
  put_string(s_, "[Esc Arr BS Home Ins Del]  Ret:+fld  ");
  if (field_ > 1) put_string(s_, "F1:-fld  ");
  put_string(s_, "F6:Clear  F9:Restore  F10:Done");
  clear_to_eol(s_);
}

// The backslash copies only in the add task and only at position 0; anywhere else it is stored
// like any other character.
void FieldEdit::type_char(int key) {
  if (key == KEY_BACKSLASH && pos_ == 0 && s_.loop.current_task == TASK_ADD) {
    copy_previous();
    return;
  }
  // Typing into the last cell leaves pos_ equal to the field size, one past the end; the next
  // character is refused here before it could be written outside the field.
  if (pos_ >= def_.size) {
    beep(s_);
    return;
  }
  // Moves all but the last byte, which drops off when the field is full: in a field of 5,
  // inserting X at position 1 turns "abcde" into "aXbcd".
  if (insert_)
    std::memmove(buf_ + pos_ + 1, buf_ + pos_, static_cast<size_t>(def_.size - pos_ - 1));
  buf_[pos_] = static_cast<uint8_t>(key);
  show_cell(pos_, key);
  ++pos_;
  edited();
  redraw_from(pos_);
}

// The backslash at the start of a field in Add: the value of the record stored last.
void FieldEdit::copy_previous() {
  const std::vector<uint8_t>& previous = s_.areas.record_buffer;
  // Cleared first, so that the field comes out empty if the previous record's buffer is too short
  // to hold it. This counts as an edit either way.
  std::memset(buf_, 0, static_cast<size_t>(def_.size));
  if (static_cast<size_t>(def_.offset + def_.size) <= previous.size()) {
    std::memcpy(buf_, previous.data() + def_.offset, static_cast<size_t>(def_.size));
  }
  edited();
  draw_all(fill());
}

void FieldEdit::backspace() {
  if (pos_ == 0) return;
  --pos_;
  delete_char();
}

void FieldEdit::delete_char() {
  if (pos_ >= def_.size) return;
  // Closes the gap and zeroes the freed last byte: "abcde" with pos_ 1 becomes "acde" and a zero
  // byte. The zero bytes at the end are what marks the end of the text for the redraw and the
  // cursor keys.
  std::memmove(buf_ + pos_, buf_ + pos_ + 1, static_cast<size_t>(def_.size - pos_ - 1));
  buf_[def_.size - 1] = 0;
  edited();
  redraw_from(pos_);
}

// F9: true when the user took the stored value back.
bool FieldEdit::replace_with_stored() {
  clear_bottom_line(s_);
  put_string(s_, "Replace current contents with previous (Y/N)? <N>");
  if (ask_yes_no(s_) != 'Y') return false;
  // The record is not written before finish(), so it still holds the value from before the edit.
  // Setting the count back to 0 then makes run() skip the pattern check and finish() leave the
  // record alone.
  std::memcpy(buf_, stored(), static_cast<size_t>(def_.size));
  draw_all(fill());
  s_.entry.field_changed = 0;
  return true;
}

// Ctrl-F at position 0: true when a field to jump to was named.
bool FieldEdit::jump_to_field() {
  clear_bottom_line(s_);
  put_string(s_, "Field: ");
  std::string answer;
  if (text_input(s_, answer, FIELD_NAME_LENGTH, true) == 0) return false;
  const int n = find_field(s_, input_text(answer));
  // Field numbers run from 1 to field_count - 1, so this also turns away FIELD_ALL (0) and
  // FIELD_SKIP (-1), which mean nothing as a place to jump to.
  if (n <= 0 || n >= s_.file.field_count) return false;
  s_.entry.jump_field = n;
  return true;
}

// Reads keys until one ends the edit; -1 asks for a restart. ext_ tells an extended ending key.
int FieldEdit::read_keys() {
  for (;;) {
    cursor_at(pos_);
    const int key = read_key(s_);
    // Taken right after the key is read, because the questions asked further down read keys of
    // their own; finish() puts the value for the ending key back into the session.
    const bool ext = s_.console.key_extended;
    ext_ = ext;
    if (!ext) {
      if (key >= 32) {
        type_char(key);
      } else if (key == KEY_BS) {
        backspace();
      } else if (key == KEY_CTRL_D) {
        // The same bounds as in insert_today, tested here too because pos_ must move only if the
        // date was written. In a field of 10 the date can start at positions 0 to 2; it overwrites
        // what is there, even in insert mode.
        if (def_.size >= DATE_LENGTH && pos_ <= def_.size - DATE_LENGTH) {
          insert_today(s_, field_, pos_);
          pos_ += DATE_LENGTH;
          edited();
          redraw_from(pos_);
        }
      } else if (key == KEY_CTRL_F) {
        if (pos_ != 0) {
          beep(s_);
        } else {
          // No field was named: the restart reloads the buffer from the record, which drops edits
          // made so far and restores the prompt line.
          if (!jump_to_field()) return -1;
          return key;
        }
      } else if (key == KEY_RET || key == KEY_ESC) {
        return key;
      } else {
        beep(s_);
      }
      continue;
    }
    switch (key) {
      case SCAN_DEL:
        delete_char();
        break;
      case SCAN_LEFT:
        if (pos_ > 0) --pos_;
        break;
      case SCAN_RIGHT:
        // The cursor may stand on the first zero byte but not pass it, so typing cannot leave a
        // gap of zero bytes inside the text. Down keeps to the same rule by testing its target
        // cell.
        if (pos_ < def_.size - 1 && buf_[pos_] != 0) ++pos_;
        break;
      case SCAN_UP:
        if (pos_ >= FORM_ROW_POSITIONS) pos_ -= FORM_ROW_POSITIONS;
        break;
      case SCAN_DOWN:
        if (pos_ + FORM_ROW_POSITIONS < def_.size && buf_[pos_ + FORM_ROW_POSITIONS] != 0) {
          pos_ += FORM_ROW_POSITIONS;
        }
        break;
      case SCAN_HOME:
        pos_ = 0;
        break;
      // Stops on the first zero byte or on the last cell, so on a full field End does not go past
      // the last character.
      case SCAN_END:
        while (pos_ < def_.size - 1 && buf_[pos_] != 0) ++pos_;
        break;
      case SCAN_INS:
        insert_ = !insert_;
        show_insert_flag();
        break;
      case SCAN_F1 + 5:  // F6: clear
        std::memset(buf_, 0, static_cast<size_t>(def_.size));
        draw_all(fill());
        pos_ = 0;
        edited();
        break;
      case SCAN_F1 + 8:  // F9: restore
        // F9 ends the edit whatever the answer is. After a No, the edits are still in the buffer
        // and are checked and stored as with any other ending key.
        replace_with_stored();
        return key;
      case SCAN_F1 + 7:  // F8
        if (view_task()) return key;
        break;
      case SCAN_F1:
      case SCAN_F1 + 2:
      case SCAN_F1 + 3:
      case SCAN_F1 + 4:
      case SCAN_F10:
        return key;
      case SCAN_F1 + 1:  // F2
        if (view_task()) return key;
        // The caller is to see an ordinary Ret, so the extended mark of F2 has to go as well.
        ext_ = false;
        return KEY_RET;
      default:
        beep(s_);
        break;
    }
  }
}

// Stores a changed value (without its trailing blanks and control bytes) and shows the field
// as stored.
void FieldEdit::finish() {
  const int changes = s_.entry.field_changed;
  // Reached with every ending key, Esc included, so Esc does not discard changes. An unchanged
  // field is not written at all, and its stored bytes stay exactly as they were, trailing blanks
  // too.
  if (changes != 0) {
    uint8_t* out = stored();
    std::memcpy(out, buf_, static_cast<size_t>(def_.size));
    // Runs backwards to the first byte above a blank: "AB" followed by two blanks becomes "AB" and
    // zeros, and a field of blanks alone becomes empty. Blanks inside the text stay.
    for (int i = def_.size - 1; i >= 0 && out[i] <= ' '; --i) out[i] = 0;
  }
  if (!(s_.entry.adding && stored()[0] == 0)) {
    const uint8_t* value = stored();
    show_cells(0, def_.size, [&](int i) { return value[i] != 0 ? value[i] : ' '; });
  }
  put_at(s_, INSERT_FLAG_ROW, INSERT_FLAG_COL, "------");
  if (changes != 0 && def_.type == 'N') {
    ++s_.entry.numeric_changes;
    // The adding flag is tested as well because it is also set while search data is entered, when
    // the buffer is not a stored record.
    if (s_.file.calc_field_count > 0 && view_task() && !s_.entry.adding) {
      recalc_record(s_, record_, true);
    }
  }
  cursor_at(0);
  s_.console.key_extended = ext_;
}

int FieldEdit::run() {
  // Each pass loads the buffer from the record again, so after a refused entry or an abandoned
  // jump the user starts from the stored value, not from what was typed.
  for (;;) {
    start();
    if (!fits()) {
      s_.console.key_extended = false;
      return KEY_RET;
    }
    const bool pattern = has_pattern(s_, field_);
    // A pattern is shown even when help messages are switched off, since the entry will be tested
    // against it.
    if ((with_help_ && s_.params.user_help_messages) || pattern) {
      clear_top_line(s_);
      put_string(s_, help_string(s_, field_));
    }
    // The buffer belongs to the session and is shared with insert_today, which writes straight
    // into it; code called during an edit must not use it for anything else.
    buf_ = s_.areas.edit_buffer.data();
    std::memcpy(buf_, stored(), static_cast<size_t>(def_.size));
    buf_[def_.size] = 0;
    pos_ = 0;
    insert_ = false;
    s_.entry.field_changed = 0;
    if (!(s_.entry.adding && buf_[0] == 0 && !pattern)) draw_all(fill());
    if (index_active(s_) && index_key_field(s_) == field_) {
      put_at(s_, TOP_MESSAGE_LINE, INDEX_MARK_COL, "Index");
    } else {
      set_cursor(s_, TOP_MESSAGE_LINE, INDEX_MARK_COL);
      clear_to_eol(s_);
    }
    const int key = read_keys();
    if (key < 0) continue;
    cursor_at(0);
    // A stored value that does not fit the pattern passes as long as it is not edited, so the user
    // can still move through old records.
    if (pattern && s_.entry.field_changed != 0) {
      const std::string text(
          reinterpret_cast<const char*>(buf_),
          strnlen(reinterpret_cast<const char*>(buf_), static_cast<size_t>(def_.size)));
      if (check_pattern(s_, field_, text) != 0) {
        clear_bottom_line(s_);
        put_string(s_, "Entry does not fit pattern.");
        beep(s_);
        press_space(s_);
        continue;
      }
    }
    finish();
    return key;
  }
}

}  // namespace

int edit_field(Session& s, int field, uint8_t* record, bool with_help) {
  return FieldEdit(s, field, record, with_help).run();
}

// Items are tried from left to right and the first equal one accepts. A range settles the matter
// at once, so it has to come last: with ":5, 10..20;" the text 5 matches the first item, 15 lies
// in the range and 25 is refused.
int check_pattern(const Session& s, int field, const std::string& text) {
  if (text.empty()) return 0;
  const std::string help = help_string(s, field);
  size_t i = help.empty() ? 0 : 1;  // after the colon
  const size_t n = help.size();
  while (i < n && help[i] == ' ') ++i;
  bool ended = false;
  while (i < n && !ended) {
    while (i < n && (help[i] == ' ' || help[i] == ',')) ++i;
    if (i >= n) break;
    const size_t item_start = i;
    std::string item;
    while (i < n && help[i] != ',' && help[i] != ';') {
      if (static_cast<int>(item.size()) < PATTERN_ITEM_MAX) item += help[i];
      ++i;
    }
    // The semicolon closes the pattern; what follows it is plain help text and is never compared.
    if (i < n && help[i] == ';') ended = true;
    if (i < n) ++i;
    item = trim_right(item);
    // The item is an unbroken copy of the help text from item_start, so the place of the dots in
    // it also gives their place in the help text.
    const size_t dots = item.find("..");
    if (dots != std::string::npos) {
      const std::string low = item.substr(0, dots);
      // The high bound runs on to the semicolon, commas and all.
      size_t h = item_start + dots;
      while (h < n && (help[h] == '.' || help[h] == ' ')) ++h;
      const size_t stop = std::min(help.find(';', h), n);
      const std::string high = trim_right(help.substr(h, stop - h));
      // Type A bounds compare as text, other types as numbers. For 1..10 the value 9 fits as a
      // number, but as text "9" sorts after "10" and is refused.
      if (field_def(s, field).type == 'A') {
        return compare_nocase(low, text, PATTERN_COMPARE) <= 0 &&
                       compare_nocase(text, high, PATTERN_COMPARE) <= 0
                   ? 0
                   : 1;
      }
      const double value = number_of(text);
      return number_of(low) <= value && value <= number_of(high) ? 0 : 1;
    }
    if (compare_nocase(item, text, PATTERN_COMPARE) == 0) return 0;
  }
  return 1;
}

// Changes the edit buffer only; the record gets the date when the edit is finished, and the caller
// moves the cursor and counts the edit.
void insert_today(Session& s, int field, int position) {
  const FieldDef d = field_def(s, field);
  if (position < 0 || d.size < DATE_LENGTH || position > d.size - DATE_LENGTH ||
      static_cast<size_t>(position + DATE_LENGTH) > s.areas.edit_buffer.size()) {
    return;
  }
  const Clock::Date today = s.clock.today();
  char date[16];
  // The remainders keep each part to two digits and the text to DATE_LENGTH characters: 7 March
  // 2024 gives "24/03/07".
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.year % 100, today.month % 100,
                today.day % 100);
  uint8_t* buf = s.areas.edit_buffer.data();
  for (int k = 0; k < DATE_LENGTH; ++k) {
    buf[position + k] = static_cast<uint8_t>(date[k]);
    // Worked out for each character, as the date may run over the end of a screen row.
    int row = 0, col = 0;
    data_position(d.data_row, d.data_col, position + k, row, col);
    set_cursor(s, row, col);
    if (s.params.reverse_data) reverse_video(s);
    put_char(s, date[k]);
    normal_video(s);
  }
}

// All editing is done on a local copy, and `text` is written only after the loop. That is why Esc
// can simply return and F9 can load the old value again.
void edit_line(Session& s, int row, uint8_t* text, int width) {
  // Keeps every index and move below inside the work buffer, which is longer than the widest line.
  width = std::clamp(width, 1, LINE_WIDTH_MAX);
  clear_bottom_line(s);
  put_string(s, "[Esc Arr BS Home Ins Del]  ");
  put_string(s, "F6:Clear  F9:Restore  F10/<Ret>:Done");
  uint8_t work[LINE_BUFFER] = {};
  auto load = [&] {
    std::memset(work, 0, sizeof work);
    for (int i = 0; i < width && text[i] != 0; ++i) work[i] = text[i];
  };
  load();
  if (row == TOP_MESSAGE_LINE) put_at(s, row, width, "|");
  const int empty = row == TOP_MESSAGE_LINE ? '-' : ' ';
  // A newline is only displayed as an empty position; it stays in the buffer and is copied back.
  auto shown = [&](uint8_t c) { return c == 0 || c == '\n' ? empty : c; };
  int pos = 0;
  bool insert = false;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      set_cursor(s, row, 0);
      for (int i = 0; i < width; ++i) put_char(s, shown(work[i]));
      put_at(s, INSERT_FLAG_ROW, LINE_INSERT_COL, insert ? "INSERT" : "------");
      redraw = false;
    }
    set_cursor(s, row, pos);
    const int key = read_key(s);
    const bool ext = s.console.key_extended;
    auto delete_at = [&] {
      std::memmove(work + pos, work + pos + 1, static_cast<size_t>(width - pos - 1));
      work[width - 1] = 0;
      redraw = true;
    };
    if (!ext) {
      if (key == KEY_ESC) return;
      if (key == KEY_RET) break;
      // At position 0 the backspace falls through to the beep, since its code is below 32.
      if (key == KEY_BS && pos > 0) {
        --pos;
        delete_at();
      } else if (key >= 32 && pos < width) {
        if (insert) {
          std::memmove(work + pos + 1, work + pos, static_cast<size_t>(width - pos - 1));
          redraw = true;
        }
        work[pos] = static_cast<uint8_t>(key);
        if (!redraw) put_at(s, row, pos, std::string(1, static_cast<char>(key)));
        // The cursor stays on the last position, so further typing there replaces the last
        // character, where the field editor would beep.
        if (pos < width - 1) ++pos;
      } else {
        beep(s);
      }
      continue;
    }
    // Tested before the switch, because a break inside the switch would leave only the switch and
    // not the loop.
    if (key == SCAN_F10) break;
    switch (key) {
      case SCAN_F1 + 5:  // F6
        std::memset(work, 0, sizeof work);
        pos = 0;
        redraw = true;
        break;
      case SCAN_F1 + 8:  // F9
        load();
        redraw = true;
        break;
      case SCAN_HOME:
        pos = 0;
        break;
      case SCAN_LEFT:
        if (pos > 0) --pos;
        break;
      case SCAN_RIGHT:
        if (pos < width - 1 && work[pos] != 0) ++pos;
        break;
      case SCAN_INS:
        insert = !insert;
        // The INSERT mark is painted together with the line, so the toggle needs a redraw to show.
        redraw = true;
        break;
      case SCAN_DEL:
        delete_at();
        break;
      default:
        beep(s);
        break;
    }
  }
  // Exactly `width` bytes go back; a completely filled line has no zero byte among them.
  std::memcpy(text, work, static_cast<size_t>(width));
}

}  // namespace vorn
