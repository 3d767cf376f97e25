// Editing a table cell, the column batch update, and sorting the table.
#include "view/table_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/recalc.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/browse.h"
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

// Lets the user change one table cell, can carry that value through the whole table, and puts the
// table's rows in order. edit_cell copies the stored field, lets CellEdit work on it in the
// session's shared edit buffer, and asks before anything is written. Flags in ViewState carry the
// outcome: batch_field chooses between one record and batch_update, and reread_record tells the
// table's next row drawing to fetch its record again. sort_table collects one key per record in
// SortKeys, sorts slot numbers by those keys, and rewrites record_table once all reading has
// succeeded.
constexpr int FIRST_ROW = 3;
constexpr int LAST_CELL_COL = 78;
constexpr int INSERT_COL = 74;
constexpr uint8_t KEY_DEL_CODE = 127;
constexpr int NUMERIC_SLOT = 10;  // a double and the record number

// One cell edit: the field's value in the edit buffer, scrolled inside the cell.
class CellEdit {
 public:
  CellEdit(Session& s, int row, int cell_col, int width, int field)
      : s_(s), row_(FIRST_ROW + row), col_(cell_col), field_(field), def_(field_def(s, field)) {
    // The cell may not pass LAST_CELL_COL: a column 20 wide that starts at 70 gets 79 - 70 = 9
    // places. A start beyond 78 leaves nothing, and run() then declines to edit.
    width_ = std::min(width, LAST_CELL_COL + 1 - cell_col);
  }

  // Edits until F10 or Esc; true when the value was changed.
  bool run(const uint8_t* stored);
  const uint8_t* value() const { return buf_; }

 private:
  void draw();
  void restore(const uint8_t* stored) {
    std::memset(buf_, 0, static_cast<size_t>(def_.size));
    std::memcpy(buf_, stored, static_cast<size_t>(def_.size));
    pos_ = 0;
    offset_ = 0;
    changed_ = 0;
  }
  // Needs 0 <= at < def_.size. The bytes behind close up and a zero fills the last place, so the
  // field keeps its fixed size.
  void remove_at(int at) {
    std::memmove(buf_ + at, buf_ + at + 1, static_cast<size_t>(def_.size - at - 1));
    buf_[def_.size - 1] = 0;
    ++changed_;
  }
  // Scrolls by the least amount that shows the cursor: with width 10 and offset 0, position 12
  // gives offset 3, which puts the cursor in the cell's last place.
  void keep_in_cell() {
    if (pos_ < offset_) offset_ = pos_;
    if (pos_ - offset_ >= width_) offset_ = pos_ - width_ + 1;
  }
  bool read_keys(const uint8_t* stored);

  Session& s_;
  int row_;
  int col_;
  int width_ = 0;
  int field_;
  FieldDef def_;
  uint8_t* buf_ = nullptr;
  int pos_ = 0;
  int offset_ = 0;
  bool insert_ = false;
  // Counts edits, not differences: typing a letter over itself still counts, while restore() takes
  // the count back to 0.
  int changed_ = 0;
};

// Zero bytes show as '_' and places past the field's end as blanks, so "AB" in a 4-byte field and
// a 6-wide cell appears as "AB__" and two blanks.
void CellEdit::draw() {
  std::string cell;
  for (int i = 0; i < width_; ++i) {
    const int at = offset_ + i;
    cell += at < def_.size ? (buf_[at] != 0 ? static_cast<char>(buf_[at]) : '_') : ' ';
  }
  set_cursor(s_, row_, col_);
  for (char c : cell) put_char(s_, static_cast<unsigned char>(c));
}

bool CellEdit::read_keys(const uint8_t* stored) {
  for (;;) {
    draw();
    set_cursor(s_, row_, col_ + pos_ - offset_);
    int key = read_key(s_);
    bool ext = s_.console.key_extended;
    // Code 127 arrives as a plain key. It must become the Del scan code before the test below,
    // which would otherwise type it into the field as a character.
    if (!ext && key == KEY_DEL_CODE) {
      key = SCAN_DEL;
      ext = true;
    }
    if (!ext) {
      if (key >= KEY_SPACE) {
        if (pos_ >= def_.size) {
          beep(s_);
          continue;
        }
        if (insert_) {
          // Makes room at the cursor; the last byte of the field drops off. In a 5-byte field, X
          // inserted at position 1 of "ABCDE" gives "AXBCD".
          std::memmove(buf_ + pos_ + 1, buf_ + pos_, static_cast<size_t>(def_.size - pos_ - 1));
        }
        buf_[pos_] = static_cast<uint8_t>(key);
        ++changed_;
        ++pos_;
        // At the right edge with more field to come, the cell scrolls one place.
        if (pos_ - offset_ >= width_ && pos_ < def_.size) ++offset_;
      } else if (key == KEY_BS) {
        // Compared with offset_ and not 0, so Backspace stops at the left edge of the visible
        // part.
        if (pos_ > offset_) {
          --pos_;
          remove_at(pos_);
        }
      } else if (key == KEY_ESC) {
        return changed_ != 0;
      } else {
        beep(s_);
      }
      continue;
    }
    switch (key) {
      case SCAN_DEL:
        if (pos_ < def_.size) remove_at(pos_);
        break;
      case SCAN_LEFT:
        if (pos_ > 0) --pos_;
        keep_in_cell();
        break;
      case SCAN_RIGHT:
        // The cursor may go one place past the text but no further. After typing up to the end
        // pos_ equals def_.size, and buf_[pos_] is then the zero byte that run() guarantees behind
        // the field.
        if ((buf_[pos_] != 0 || (pos_ + 1 < def_.size && buf_[pos_ + 1] != 0)) &&
            pos_ < def_.size - 1) {
          ++pos_;
          keep_in_cell();
        }
        break;
      case SCAN_HOME:
        pos_ = 0;
        offset_ = 0;
        break;
      case SCAN_END:
        pos_ = 0;
        while (pos_ < def_.size - 1 && buf_[pos_] != 0) ++pos_;
        keep_in_cell();
        break;
      case SCAN_INS:
        insert_ = !insert_;
        put_at(s_, BOTTOM_MESSAGE_LINE, INSERT_COL, insert_ ? "INSERT" : "      ");
        break;
      case F6:
        std::memset(buf_, 0, static_cast<size_t>(def_.size));
        pos_ = 0;
        offset_ = 0;
        ++changed_;
        break;
      case F9:
        restore(stored);
        break;
      case F10:
        return changed_ != 0;
      default:
        beep(s_);
        break;
    }
  }
}

bool CellEdit::run(const uint8_t* stored) {
  std::vector<uint8_t>& edit = s_.areas.edit_buffer;
  // The buffer must be larger than the field by at least one byte: the zero left behind the value
  // is read by the cursor keys when the cursor stands past the last place.
  if (width_ <= 0 || def_.size <= 0 || static_cast<size_t>(def_.size) >= edit.size()) return false;
  std::fill(edit.begin(), edit.end(), uint8_t{0});
  buf_ = edit.data();
  restore(stored);
  bottom_message(s_, "[Esc LA RA Home Ins Del]  F6:Clear  F9:Restore  F10:Done");
  for (;;) {
    if (!read_keys(stored)) return false;
    // Trailing blanks and control characters become zeros, so "AB  " is saved as "AB" and a field
    // of blanks as empty.
    for (int i = def_.size - 1; i >= 0 && buf_[i] <= ' '; --i) buf_[i] = 0;
    // A help text that begins with ':' holds a pattern the value must match; without one, the
    // value is accepted as typed.
    if (help_text(s_, field_)[0] != ':') return true;
    const std::string text(
        reinterpret_cast<const char*>(buf_),
        strnlen(reinterpret_cast<const char*>(buf_), static_cast<size_t>(def_.size)));
    if (check_pattern(s_, field_, text) == 0) return true;
    char msg[96];
    std::snprintf(msg, sizeof msg, "Use only%-60s | Hit key", help_string(s_, field_).c_str());
    bottom_message(s_, msg);
    beep(s_);
    // The rejected text is gone and changed_ is 0 again, so leaving without a further edit makes
    // run() return false.
    restore(stored);
    read_key(s_);
    bottom_message(s_, "[Esc LA RA Home Ins Del]  F6:Clear  F9:Restore  F10:Done");
  }
}

// Writes the batch value into every record of the table, in table order; stops at the first
// record that cannot be read or written.
void batch_update(Session& s) {
  ViewState& v = s.view;
  bottom_message(s, "Batch updating...");
  refresh_screen(s);
  v.sequence_number = 1;
  v.batch_written = 0;
  const int count = table_entries(s);
  for (int i = 0; i < count; ++i) {
    const int n = s.areas.record_table[static_cast<size_t>(i)];
    uint8_t* record = read_record(s, n, false);
    // Records changed before a stop keep their new value; nothing is rolled back here.
    if (record == nullptr || !change_field(s, n, record)) {
      report_batch_stopped(s);
      return;
    }
  }
}

// The sort keys of the table, one slot per entry: the first k bytes of a text field with the
// letters from 'a' on reduced as the comparison reduces them (AND 95) and everything after the
// first zero cleared, so that comparing two slots byte by byte is the comparison itself; or
// the value of a numeric field.
struct SortKeys {
  int k = 0;
  std::vector<uint8_t> text;
  std::vector<double> number;
  // Keys of at most 8 bytes, each as one number whose order is the bytes' order.
  std::vector<uint64_t> packed;

  // Bytes go in from the top and short keys are filled with zeros below, so integer order equals
  // byte order: "AB" with k = 2 becomes 0x4142000000000000. Longer keys leave packed empty, and
  // compare() falls back to memcmp.
  void pack() {
    if (k < 1 || k > 8) return;
    packed.assign(text.size() / static_cast<size_t>(k), 0);
    for (size_t slot = 0; slot < packed.size(); ++slot) {
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i)
        v = v << 8 | (i < k ? text[slot * static_cast<size_t>(k) + static_cast<size_t>(i)] : 0);
      packed[slot] = v;
    }
  }

  // The end is tested after the reduction: 'a' (97) becomes 65, but byte 128 & 95 is 0 and so ends
  // the key just as a stored zero does.
  void set_text(size_t slot, const uint8_t* field) {
    uint8_t* key = text.data() + slot * static_cast<size_t>(k);
    bool ended = false;
    for (int i = 0; i < k; ++i) {
      uint8_t c = ended ? 0 : field[i];
      if (c >= 97) c &= 95;
      ended = ended || c == 0;
      key[i] = c;
    }
  }
  int compare(size_t a, size_t b) const {
    if (!packed.empty()) return packed[a] == packed[b] ? 0 : packed[a] > packed[b] ? 1 : -1;
    if (k > 0) {
      return std::memcmp(text.data() + a * static_cast<size_t>(k),
                         text.data() + b * static_cast<size_t>(k), static_cast<size_t>(k));
    }
    return number[a] == number[b] ? 0 : number[a] > number[b] ? 1 : -1;
  }
};

// "Ascending or Descending (A/D): <A>": 'A', 'D', or 0 after Esc.
int ask_direction(Session& s) {
  const std::string prompt = "Ascending or Descending (A/D): <A>";
  bottom_message(s, prompt);
  const int col = static_cast<int>(prompt.size()) - 2;
  for (;;) {
    set_cursor(s, BOTTOM_MESSAGE_LINE, col);
    int key = read_key(s);
    if (s.console.key_extended) {
      beep(s);
      continue;
    }
    if (key == KEY_RET) return 'A';
    if (key == KEY_ESC) return 0;
    if (key >= 'a' && key <= 'z') key -= 32;
    if (key == 'A' || key == 'D') {
      put_at(s, BOTTOM_MESSAGE_LINE, col, std::string(1, static_cast<char>(key)));
      return key;
    }
    beep(s);
  }
}

}  // namespace

int sort_slot_size(const Session& s) {
  // For example, 32100 bytes of index RAM and a table size of 998 give 32000 / 1000 = 32 per slot,
  // enough for 30 characters of text. The added 2 also keeps the divisor above zero.
  const long ram = std::max(s.params.index_ram_size - 100, 0);
  return static_cast<int>(ram / (std::max(s.params.table_size, 0) + 2));
}

void edit_cell(Session& s, int cursor_row, int column, int cell_col, int record_number) {
  ViewState& v = s.view;
  const TableColumn c = v.columns[static_cast<size_t>(column)];
  const FieldDef d = field_def(s, c.field);
  if (c.width <= 0 || d.size <= 0 || d.offset < 2 || d.offset + d.size > s.file.record_size) return;
  const uint8_t* held = read_record(s, record_number, false);
  if (held == nullptr) return;
  // A copy, because the pointer from read_record refers to a window that may move while the user
  // is typing.
  const std::vector<uint8_t> stored(held + d.offset, held + d.offset + d.size);
  s.entry.numeric_changes = 0;
  CellEdit cell(s, cursor_row, cell_col, c.width, c.field);
  if (!cell.run(stored.data())) return;
  const std::vector<uint8_t> value(cell.value(), cell.value() + d.size);
  if (d.type == 'N') s.entry.numeric_changes = 1;
  const bool key = is_index_field(s, c.field);
  // An index field is never batch updated, so the request is dropped here. The pending count goes
  // up before the question and is taken back if the user declines.
  if (key) {
    v.batch_field = 0;
    ++v.index_changes_pending;
  }
  clear_bottom_line(s);
  if (v.batch_field != 0) {
    put_string(s, "Save change and batch update table (Y/N)? <N>");
    if (ask_yes_no(s) == 'Y') {
      v.batch_value.assign(reinterpret_cast<const char*>(value.data()),
                           strnlen(reinterpret_cast<const char*>(value.data()), value.size()));
      batch_update(s);
      return;
    }
    // Clearing batch_field tells the caller that no batch ran, so it redraws one row and not the
    // whole table.
    v.batch_field = 0;
    v.reread_record = true;
    return;
  }
  put_string(s, "Save change (Y/N)? <Y>");
  const int answer = ask_yes_no(s);
  if (answer != 'Y' && answer != KEY_RET) {
    if (key) --v.index_changes_pending;
    v.reread_record = true;
    return;
  }
  // The record is read again: the question may have let the window move.
  uint8_t* record = read_record(s, record_number, false);
  if (record == nullptr) return;
  // The whole record is kept, not just the field, because recalc_record may change other fields
  // too; a failed write then undoes both in memory.
  const std::vector<uint8_t> before(record, record + s.file.record_size);
  std::copy(value.begin(), value.end(), record + d.offset);
  if (s.file.calc_field_count > 0 && d.type == 'N') recalc_record(s, record, false);
  if (key) index_falls_behind(s);
  if (!write_record(s, record_number, record)) {
    std::copy(before.begin(), before.end(), record);
  }
}

void sort_table(Session& s, int field) {
  std::vector<uint16_t>& table = s.areas.record_table;
  const int count = table_entries(s);
  if (field == 0) {
    std::sort(table.begin(), table.begin() + count);
    return;
  }
  const int direction = ask_direction(s);
  if (direction == 0) {
    clear_bottom_line(s);
    return;
  }
  const FieldDef d = field_def(s, field);
  if (d.size <= 0 || d.offset + d.size > s.file.record_size) {
    refuse(s, "Can't sort zero length field. ");
    return;
  }
  const int room = sort_slot_size(s);
  const bool text = d.type == 'A';
  int k = 0;
  if (text) {
    // Two bytes of each slot are set aside for the record number, which leaves room - 2 for
    // characters.
    k = std::min(d.size, room - 2);
    if (k < 1) {
      refuse(s, "Not enough room for a sort. ");
      return;
    }
    if (k < d.size) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Sort will use %d characters. OK? (Y/N) <Y>", k);
      bottom_message(s, buf);
      const int answer = ask_yes_no(s);
      if (answer == 'N' || answer == KEY_ESC) {
        clear_bottom_line(s);
        return;
      }
    }
  } else if (room < NUMERIC_SLOT) {
    refuse(s, "Not enough room for a numerical sort. ");
    return;
  }

  // Records are read in file order; the table is written back only once every key is read.
  std::vector<uint16_t> records(table.begin(), table.begin() + count);
  std::sort(records.begin(), records.end());
  SortKeys keys;
  keys.k = text ? k : 0;
  if (text) {
    keys.text.assign(static_cast<size_t>(count) * static_cast<size_t>(k), 0);
  } else {
    keys.number.assign(static_cast<size_t>(count), 0);
  }
  bottom_message(s, "Reading field data...");
  refresh_screen(s);
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t* record = read_record(s, records[i], false);
    if (record == nullptr) {
      clear_bottom_line(s);
      return;
    }
    if (text) {
      keys.set_text(i, record + d.offset);
    } else {
      keys.number[i] = text_to_number(record + d.offset, d.size);
    }
  }
  keys.pack();
  put_string(s, " sorting...");
  refresh_screen(s);
  std::vector<uint16_t> slots(records.size());
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint16_t>(i);
  const bool descending = direction == 'D';
  // Slots start in record order and the sort is stable, so equal keys stay in that order in both
  // directions. Records 3, 5, 9 with keys B, A, B give 5, 3, 9 ascending and 3, 9, 5 descending.
  std::stable_sort(slots.begin(), slots.end(), [&](uint16_t a, uint16_t b) {
    const int r = keys.compare(a, b);
    return descending ? r > 0 : r < 0;
  });
  clear_bottom_line(s);
  for (size_t i = 0; i < slots.size(); ++i) table[i] = records[slots[i]];
}

}  // namespace vorn
