// The add task and the entry of one new record.
#include "entry/add_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/form_page.h"
#include "form/recalc.h"
#include "index/index_update.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

constexpr int MAX_UPDATE_MODE = 99;
constexpr int RECORD_NUMBER_COL = 50;

// A key as the entry loop sees it: an ordinary code, or an extended key's scan code.
struct Key {
  int code = KEY_RET;
  bool ext = false;
  bool is(int scan) const { return ext && code == scan; }
  bool is_char(int c) const { return !ext && code == c; }
};

constexpr int F1 = SCAN_F1, F2 = SCAN_F1 + 1, F3 = SCAN_F1 + 2, F4 = SCAN_F1 + 3, F5 = SCAN_F1 + 4,
              F9 = SCAN_F1 + 8;

// `adding` is true exactly while a record is being added, whichever way add_record returns.
class AddingFlag {
 public:
  explicit AddingFlag(Session& s) : s_(s) { s_.entry.adding = true; }
  ~AddingFlag() { s_.entry.adding = false; }
  AddingFlag(const AddingFlag&) = delete;
  AddingFlag& operator=(const AddingFlag&) = delete;

 private:
  Session& s_;
};

// Which record the new one becomes.
struct Slot {
  int number = 0;
  bool reused = false;         // taken off the deleted chain
  int next_deleted = 0;        // the chain's new head once the record is stored
  bool chain_dropped = false;  // the chain named no deleted record: it is dropped
};

// The head of the deleted chain, when it really is a deleted record of this file. A head that
// names a live record (a half-done un-delete, an unsaved transfer load) or no record at all is
// a corrupt chain: the record is left alone and the chain counts as empty.
bool take_deleted(Session& s, Slot& slot, bool& failed) {
  const ActiveFile& f = s.file;
  const int head = f.first_deleted;
  if (head == 0) return false;
  if (head < 1 || head > f.record_count) {
    slot.chain_dropped = true;
    return false;
  }
  const uint8_t* record = read_record(s, head, false);
  if (record == nullptr) {
    report_disk_error(s, 23, " ");
    failed = true;
    return false;
  }
  const uint16_t status = get_u16(record);
  if ((status & DELETED_FLAG) == 0) {
    slot.chain_dropped = true;
    return false;
  }
  slot.number = head;
  slot.reused = true;
  slot.next_deleted = status & ~DELETED_FLAG;
  return true;
}

// The record number for the new record, or 0 after the user was told why there is none.
bool choose_slot(Session& s, Slot& slot) {
  bool failed = false;
  if (take_deleted(s, slot, failed)) return true;
  if (failed) return false;
  const int limit = std::min(s.params.max_records, static_cast<int>(MAX_RECORD_NUMBER));
  const int number = s.file.record_count + 1;
  if (number > limit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Record limit (%u) reached.%c", static_cast<unsigned>(limit), 7);
    clear_bottom_line(s);
    put_string(s, buf);
    beep(s);
    press_space(s);
    return false;
  }
  slot.number = number;
  return true;
}

int page_of(const Session& s, int field) {
  return field_page(s, field);
}
bool hidden(const Session& s, int field) {
  return field_unnamed(s, field);
}

// A field the editor can take: not calculated, and with room in the record.
bool enterable(const Session& s, int field) {
  const FieldDef d = field_def(s, field);
  return d.type != 'C' && d.size > 0 && d.offset + d.size <= s.file.record_size;
}

// The entry of one record over the form, field by field.
class RecordEntry {
 public:
  RecordEntry(Session& s, uint8_t* record, int number)
      : s_(s), record_(record), number_(number), count_(s.file.field_count) {
    last_page_ = page_of(s, count_ - 1);
  }

  // The key that ended the entry: F10 with data, or Esc.
  Key run();
  bool has_data() const { return has_data_; }

 private:
  void draw();
  Key next_key();
  void move(const Key& key);
  void pass_hidden(bool backwards);

  Session& s_;
  uint8_t* record_;
  int number_;
  int count_;  // fields are 1 to count_ - 1
  int last_page_ = 1;
  int field_ = 1;
  Key last_move_;
  bool has_data_ = false;
  bool must_draw_ = true;
  int passes_ = 0;  // fields passed over in a row without a key typed
};

void RecordEntry::draw() {
  s_.form.current_field = field_;
  draw_frame(s_);
  show_page(s_, true, record_);
  char buf[16];
  std::snprintf(buf, sizeof buf, "[%5d]", number_);
  put_at(s_, STATUS_LINE, RECORD_NUMBER_COL, buf);
  must_draw_ = false;
}

// The key for the current field: a calculated field (and any other that cannot be edited) is
// passed over in the direction of the last move.
Key RecordEntry::next_key() {
  if (!enterable(s_, field_)) {
    ++passes_;
    // Going back onto field 1 that cannot be entered turns round.
    if (last_move_.is(F1) && field_ == 1) last_move_ = Key{};
    return last_move_;
  }
  passes_ = 0;
  Key key;
  key.code = edit_field(s_, field_, record_, true);
  key.ext = s_.console.key_extended;
  if (key.is_char(KEY_RET) || key.is(F1) || key.is(F2)) last_move_ = key;
  if (key.is(F3)) last_move_ = Key{F1, true};
  if (key.is(F4)) last_move_ = Key{F2, true};
  return key;
}

void RecordEntry::pass_hidden(bool backwards) {
  for (int tries = 0; tries < count_ && hidden(s_, field_); ++tries) {
    if (backwards && field_ > 1) {
      --field_;
      continue;
    }
    backwards = false;
    field_ = field_ + 1 < count_ ? field_ + 1 : 1;
  }
}

void RecordEntry::move(const Key& key) {
  const int page = s_.form.current_page;
  if (key.is_char(KEY_CTRL_F)) {
    const int jump = s_.entry.jump_field;
    if (jump > 0 && jump < count_) field_ = jump;
  } else if (key.is(F1)) {
    if (field_ > 1) --field_;
  } else if (key.is(F3)) {
    if (page > 1) {
      while (field_ > 1 && page_of(s_, field_) == page) --field_;
    }
  } else if (key.is(F4)) {
    if (page < last_page_) {
      while (field_ < count_ - 1 && page_of(s_, field_) == page) ++field_;
    }
  } else if (key.is(F5) || key.is(F9)) {
    // stays on the field
  } else {
    ++field_;
  }
  if (field_ >= count_ || field_ < 1) field_ = 1;
  if (!key.is(SCAN_F10)) pass_hidden(key.is(F1) || key.is(F3));
}

Key RecordEntry::run() {
  // A hidden first field is passed over like any other: it is not on the screen.
  pass_hidden(false);
  s_.form.current_page = std::max(page_of(s_, field_), 1);
  Key key;
  for (;;) {
    if (must_draw_) draw();
    key = next_key();
    // Nothing on the form can be typed into: the record stays empty.
    if (passes_ > count_) return Key{KEY_ESC, false};
    const FieldDef d = field_def(s_, field_);
    if (!has_data_ && d.size > 0 && d.offset + d.size <= s_.file.record_size &&
        record_[d.offset] != 0) {
      has_data_ = true;
    }
    move(key);
    if (key.is_char(KEY_ESC)) {
      if (confirm_abort(s_)) return key;
    }
    if (key.is(SCAN_F10)) {
      if (!has_data_) return Key{KEY_ESC, false};
      return key;
    }
    const int page = page_of(s_, field_);
    if (page != s_.form.current_page) {
      s_.form.current_page = page;
      must_draw_ = true;
    } else if (!must_draw_) {
      s_.form.current_field = field_;
    }
  }
}

// Writes the record and the header and keeps the window, the previous record and the index in
// step. False when nothing could be stored (reported).
bool store_record(Session& s, const Slot& slot, uint8_t* record) {
  ActiveFile& f = s.file;
  f.header_changed = true;
  if (f.calc_field_count > 0) recalc_record(s, record, true);
  if (slot.reused) {
    // The record leaves the chain before it is overwritten: a crash between the two writes
    // leaves a deleted record outside the chain, never a chain through a live record.
    f.first_deleted = slot.next_deleted;
    put_header_fields(s);
    if (!write_record(s, 0, s.areas.file_ram.data())) {
      f.first_deleted = slot.number;
      put_header_fields(s);
      return false;
    }
  }
  if (!write_record(s, slot.number, record)) return false;
  // The window may hold the record's old (deleted) copy; it must not outlive the write, or a
  // batch update of the index would read the old key.
  if (slot.number >= f.window_first && slot.number <= f.window_last) {
    if (uint8_t* held = read_record(s, slot.number, false)) {
      std::memmove(held, record, static_cast<size_t>(f.record_size));
    }
  }
  if (!slot.reused) {
    // An appended record is counted only once its bytes are written.
    if (slot.chain_dropped) f.first_deleted = 0;
    if (f.record_count < slot.number) f.record_count = slot.number;
    put_header_fields(s);
    if (!write_record(s, 0, s.areas.file_ram.data())) return false;
  }
  std::vector<uint8_t>& previous = s.areas.record_buffer;
  const size_t bytes = std::min(previous.size(), static_cast<size_t>(f.record_size));
  std::memmove(previous.data(), record, bytes);
  if (s.loop.index_update_mode == 1 && index_is_current(s)) {
    if (!index_insert(s, slot.number, record)) {
      mark_index_not_current(s);
      report_disk_error(s, 24, " Index insert. ");
      return false;
    }
  } else if (s.loop.index_update_mode == 0 && index_is_current(s)) {
    // A record the index never receives makes it wrong: it says so until it is rebuilt.
    mark_index_not_current(s);
  }
  return true;
}

// The new record's area in file RAM overlaps the record window once the window holds more
// records than at the load; the window is then forgotten, so that no stale copy is read.
uint8_t* new_record(Session& s) {
  ActiveFile& f = s.file;
  const long r = f.record_size;
  const long at = f.new_record_area;
  if (r < MIN_RECORD_SIZE || at < 0 || at + r > static_cast<long>(s.areas.file_ram.size())) {
    return nullptr;
  }
  const long window_end = r + (static_cast<long>(f.window_last) - f.window_first + 1) * r;
  if (f.window_last >= f.window_first && at < window_end) {
    f.window_first = 1;
    f.window_last = 0;
  }
  uint8_t* record = s.areas.file_ram.data() + at;
  std::memset(record, 0, static_cast<size_t>(r));
  return record;
}

// Hands the waiting record numbers to the batch update of the index.
void flush_batch(Session& s) {
  std::vector<int>& waiting = s.index.waiting_records;
  if (waiting.empty()) return;
  if (index_active(s)) batch_update_index(s, waiting);
  waiting.clear();
}

}  // namespace

int add_record(Session& s) {
  AddingFlag adding(s);
  s.entry.jump_field = 0;
  s.form.current_page = 1;
  s.console.screen_title = "  ADD RECORDS  ";
  if (s.file.field_count < 2) return 0;

  Slot slot;
  if (!choose_slot(s, slot)) return 0;
  uint8_t* record = new_record(s);
  if (record == nullptr) return report_disk_error(s, 23, " New record area. ");

  RecordEntry entry(s, record, slot.number);
  const Key end = entry.run();
  if (!end.is(SCAN_F10) || !entry.has_data()) return 0;
  if (!store_record(s, slot, record)) return 0;
  return slot.number;
}

int add_task(Session& s, int /*choice*/) {
  const int mode = std::min(s.loop.index_update_mode, MAX_UPDATE_MODE);
  const int batch = mode > 1 ? mode : 0;
  const int run = std::clamp(s.loop.file_update_mode, 1, MAX_UPDATE_MODE);
  std::vector<int>& waiting = s.index.waiting_records;
  waiting.clear();
  s.loop.add_restart = false;
  int count = 0;
  bool stored = false;
  for (;;) {
    const int number = add_record(s);
    if (number == 0) break;
    stored = true;
    if (batch > 0) {
      waiting.push_back(number);
      if (static_cast<int>(waiting.size()) >= batch) {
        flush_batch(s);
        count = run;
      }
    }
    if (++count >= run) {
      clear_bottom_line(s);
      put_string(s, "Updating...");
      s.loop.add_restart = true;
      break;
    }
  }
  flush_batch(s);
  return stored ? 1 : 0;
}

}  // namespace vorn
