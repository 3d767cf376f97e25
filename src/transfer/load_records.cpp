#include "transfer/load_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "transfer/break_chars.h"
#include "transfer/export.h"
#include "transfer/transfer_order.h"
#include "transfer/transfer_reader.h"
#include "view/selection.h"

namespace vorn {

namespace {

constexpr int kCounterColumn = 16;
constexpr int kWarningRow = 4;

uint8_t upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// Two texts of n bytes alike, as the index compares them but with no pattern characters:
// without regard to case, after leading blanks, up to a NUL byte or the end.
bool same_text(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0, j = 0;
  while (i < n && a[i] == ' ') ++i;
  while (j < n && b[j] == ' ') ++j;
  for (;; ++i, ++j) {
    const uint8_t ca = i < n ? a[i] : 0, cb = j < n ? b[j] : 0;
    if (upper(ca) != upper(cb)) return false;
    if (ca == 0) return true;
  }
}

// How often something was not as the order expects, and the first input record it happened in.
struct Tally {
  int count = 0;
  int first = 0;
  void add(int input_record) {
    if (count++ == 0) first = input_record;
  }
};

// Where the current input record goes.
struct Target {
  int number = 0;
  uint8_t* record = nullptr;
  bool skipped = false;      // a merge record whose key was not found: read and dropped
  bool reused = false;       // an Add that fills a deleted slot
  int next_deleted = 0;      // the chain's head once the slot is filled
  bool key_ended = false;    // a merge record that held only its key
  bool key_at_end = false;   // ... and ended the file
  std::vector<uint8_t> old;  // what a reused slot held
};

// How the fields of one input record ended.
enum class Fields { Complete, RecordEnds, AtEnd, Bad };

// What the loop does next.
enum class Step { Go, End, Abandon };

// One entry of the order as the loop reads it.
struct Entry {
  int field = -1;  // -1: a skip entry
  bool text = false;
  int size = 0;
  int offset = 0;
  bool fits = false;  // a field with bytes inside the record
};

std::vector<Entry> entries_of(const Session& s) {
  std::vector<Entry> out;
  for (int field : transfer_order(s)) {
    const FieldDef d = field_def(s, field);
    Entry e;
    e.field = field;
    e.text = d.type == 'A';
    e.size = field > 0 ? std::max(d.size, 0) : 0;
    e.offset = d.offset;
    e.fits = field > 0 && d.size > 0 && d.offset >= 2 && d.offset + d.size <= s.file.record_size;
    out.push_back(e);
  }
  return out;
}

class Loader {
 public:
  Loader(Session& s, TransferReader& in, bool update_index)
      : s_(s),
        t_(s.transfer),
        f_(s.file),
        in_(in),
        update_index_(update_index),
        merge_(s.transfer.merge),
        order_(entries_of(s)),
        record_(static_cast<size_t>(std::max(s.file.record_size, 0)), 0) {
    if (!key_field_of(s, &key_) || key_.offset + key_.size > s.file.record_size) key_ = KeyField{};
  }

  int run();

 private:
  int limit() const { return std::min(s_.params.max_records, static_cast<int>(MAX_RECORD_NUMBER)); }
  Step add_target(Target& target);
  Step merge_target(Target& target, long start);
  Fields read_fields(Target& target, long start, size_t* fields_read);
  Step after_bad_format();
  bool store(Target& target);
  void show_counter(bool label);
  void drop_loaded();
  bool insert_keys();
  void show_warnings();

  Session& s_;
  TransferState& t_;
  ActiveFile& f_;
  TransferReader& in_;
  const bool update_index_;
  const bool merge_;
  const std::vector<Entry> order_;
  std::vector<uint8_t> record_;  // an Add's new record
  KeyField key_;                 // the indexed field (size 0 without an index)
  int input_record_ = 0;
  bool errors_ = false;
  // The slots taken off the deleted chain and what they held, so that a load the user drops
  // leaves them deleted and chained as they were.
  std::vector<std::pair<int, std::vector<uint8_t>>> reused_;
  // The records stored whose keys go into the index when the load ends: their numbers and
  // the indexed field's bytes.
  std::vector<int> key_records_;
  std::vector<uint8_t> key_bytes_;
  Tally extra_, missing_, cut_;
};

void Loader::show_counter(bool label) {
  if (label) {
    clear_bottom_line(s_);
    put_string(s_, "Records loaded: ");
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", t_.records_loaded);
  put_at(s_, BOTTOM_MESSAGE_LINE, kCounterColumn, buf);
}

// The deleted chain's head when it is a deleted record; a head that names no record or a live
// one is a broken chain, which is dropped: the record is appended instead.
Step Loader::add_target(Target& target) {
  target.record = record_.data();
  while (f_.first_deleted != 0) {
    const int head = f_.first_deleted;
    if (head < 1 || head > f_.record_count) {
      f_.first_deleted = 0;
      break;
    }
    const uint8_t* old = read_record(s_, head, false);
    if (old == nullptr) {
      report_disk_error(s_, 51, " Deleted record read. ");
      return Step::Abandon;
    }
    const uint16_t status = get_u16(old);
    if ((status & DELETED_FLAG) == 0) {
      f_.first_deleted = 0;
      break;
    }
    target.number = head;
    target.reused = true;
    target.next_deleted = status & ~DELETED_FLAG;
    target.old.assign(old, old + f_.record_size);
    return Step::Go;
  }
  target.number = f_.record_count + 1;
  if (target.number > limit()) {
    clear_bottom_line(s_);
    put_string(s_, "File is full. ");
    beep(s_);
    press_space(s_);
    return Step::End;
  }
  return Step::Go;
}

// Reads the key in front of the record's fields and looks it up through the index.
Step Loader::merge_target(Target& target, long start) {
  const int key = indexed_field(s_);
  const FieldDef d = field_def(s_, key);
  std::vector<uint8_t> value(static_cast<size_t>(std::max(d.size, 0)) + 1, 0);
  const int r = read_transfer_field(s_, in_, key, d.type == 'A', d.size, value.data());
  if (r == FIELD_AT_END && in_.tell() == start) return Step::End;
  if (r == FIELD_BAD || (r == FIELD_AT_END && in_.open_at_end)) {
    clear_bottom_line(s_);
    put_string(s_, "Problem with data file format. ");
    press_space(s_);
    return Step::End;
  }
  target.key_ended = r != FIELD_NEXT;
  target.key_at_end = r == FIELD_AT_END;
  if (value[0] == 0) {
    clear_bottom_line(s_);
    put_string(s_, "Bad index in merge file.  Continue merge (Y/N) <N>");
    const int answer = read_key(s_);
    if (s_.console.key_extended || (answer != 'Y' && answer != 'y')) return Step::End;
    show_counter(true);
    target.skipped = true;
    return Step::Go;
  }
  target.skipped = true;
  uint8_t* values = search_values(s_);
  const bool key_fits = d.size > 0 && d.offset + d.size <= f_.record_size;
  if (values == nullptr || !key_fits) return Step::Go;
  std::memcpy(values + d.offset, value.data(), static_cast<size_t>(d.size));
  s_.view.merge_mode = true;
  set_criterion(s_, key, 1);
  const int found = search_records(s_, values);
  s_.view.merge_mode = false;
  uint8_t* record = s_.view.merge_found_record;
  if (found != 1 || record == nullptr) return Step::Go;
  // The lookup reads the key as a search value, where '*' and '?' are patterns and an index on
  // the leading characters matches any record that shares them: only the record whose field
  // holds this very key is merged.
  const uint8_t* held = record + d.offset;
  const bool same = d.type == 'A' ? same_text(held, value.data(), d.size)
                                  : static_cast<float>(text_to_number(held, d.size)) ==
                                        static_cast<float>(text_to_number(value.data(), d.size));
  if (!same) return Step::Go;
  target.skipped = false;
  target.number = s_.view.merge_found_number;
  target.record = record;
  return Step::Go;
}

Fields Loader::read_fields(Target& target, long start, size_t* fields_read) {
  const bool fixed = fixed_length(t_.breaks);
  *fields_read = 0;
  for (size_t j = 0; j < order_.size(); ++j) {
    const Entry& e = order_[j];
    uint8_t* destination = target.skipped || !e.fits ? nullptr : target.record + e.offset;
    const int r =
        read_transfer_field(s_, in_, destination ? e.field : -1, e.text, e.size, destination);
    if (r == FIELD_BAD) return Fields::Bad;
    if (in_.text_cut && destination) cut_.add(input_record_);
    *fields_read = j + 1;
    if (r == FIELD_AT_END) {
      // The file may end a record as a record break does; but a file that ends inside a text,
      // or inside a record that only its length ends, has been cut short.
      if (in_.tell() == start) return Fields::AtEnd;
      if (in_.open_at_end || (fixed && t_.breaks.record_break == 0)) return Fields::Bad;
      return Fields::AtEnd;
    }
    if (r == FIELD_RECORD_ENDS) return Fields::RecordEnds;
  }
  return Fields::Complete;
}

// A malformed field: the user decides what becomes of the records loaded so far.
Step Loader::after_bad_format() {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Format error in record %d of the data file.", input_record_);
  clear_top_line(s_);
  put_string(s_, buf);
  report_disk_error(s_, 58, "Bad transfer format. ");
  clear_bottom_line(s_);
  int answer = KEY_RET;
  if (!merge_) {
    answer = 'N';
    if (t_.records_loaded > 0) {
      std::snprintf(buf, sizeof buf, "Save the %d loaded records (Y/N) <Y>", t_.records_loaded);
      put_string(s_, buf);
      answer = ask_yes_no(s_);
    }
  }
  if (answer == 'N' || answer == KEY_ESC) {
    drop_loaded();
    return Step::Abandon;
  }
  return Step::End;
}

// The records of an Add that is not saved: slots taken off the deleted chain get their old
// bytes back (the header, not written, still chains them); records appended lie beyond the
// header's count. No key of theirs has reached the index.
void Loader::drop_loaded() {
  for (auto it = reused_.rbegin(); it != reused_.rend(); ++it) {
    write_record(s_, it->first, it->second.data());
  }
}

// The keys of the records loaded go into the index from the highest down (equal keys in the
// order the records came, each behind those before it): the walk through the index then moves
// block by block instead of jumping about, each key is placed in front of the block it goes
// into, and the index ends as inserting each record at once would have left it.
bool Loader::insert_keys() {
  const KeyField& key = key_;
  if (key_records_.empty() || !index_is_current(s_)) return true;
  const size_t size = static_cast<size_t>(key.size);
  const size_t count = key_records_.size();
  std::vector<uint8_t> keys(count * static_cast<size_t>(key.length));
  std::vector<uint8_t> record(static_cast<size_t>(f_.record_size), 0);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(record.data() + key.offset, key_bytes_.data() + i * size, size);
    make_key(key, record.data(), keys.data() + i * static_cast<size_t>(key.length));
  }
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  const KeyOrder compare = key_order(s_);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return compare(keys.data() + a * static_cast<size_t>(key.length),
                   keys.data() + b * static_cast<size_t>(key.length)) > 0;
  });
  for (size_t i : order) {
    // The index takes a record's key from its indexed field alone.
    std::memcpy(record.data() + key.offset, key_bytes_.data() + i * size, size);
    if (!index_insert(s_, key_records_[i], record.data())) {
      mark_index_not_current(s_);
      report_disk_error(s_, 52, "Bad index update.");
      return false;
    }
  }
  return true;
}

bool Loader::store(Target& target) {
  ++t_.records_loaded;
  if (!write_record(s_, target.number, target.record)) return false;
  if (!merge_) {
    // The window may hold the slot's deleted copy; it must not outlive the write.
    if (target.number >= f_.window_first && target.number <= f_.window_last) {
      if (uint8_t* held = read_record(s_, target.number, false)) {
        std::memmove(held, target.record, static_cast<size_t>(f_.record_size));
      }
    }
    if (target.reused) {
      f_.first_deleted = target.next_deleted;
      reused_.emplace_back(target.number, std::move(target.old));
    }
    if (target.number > f_.record_count) f_.record_count = target.number;
  }
  if (update_index_ && key_.size > 0) {
    key_records_.push_back(target.number);
    const uint8_t* field = target.record + key_.offset;
    key_bytes_.insert(key_bytes_.end(), field, field + key_.size);
  }
  return true;
}

void Loader::show_warnings() {
  const char* rest = merge_ ? "unchanged" : "empty";
  char buf[96];
  int row = kWarningRow;
  if (extra_.count > 0) {
    std::snprintf(buf, sizeof buf,
                  "Input records with extra fields (skipped): %d; the first is record %d.",
                  extra_.count, extra_.first);
    put_at(s_, row++, 0, buf);
  }
  if (missing_.count > 0) {
    std::snprintf(buf, sizeof buf,
                  "Input records with missing fields (left %s): %d; the first is record %d.", rest,
                  missing_.count, missing_.first);
    put_at(s_, row++, 0, buf);
  }
  if (cut_.count > 0) {
    std::snprintf(buf, sizeof buf,
                  "Texts longer than their field (cut): %d; the first in record %d.", cut_.count,
                  cut_.first);
    put_at(s_, row++, 0, buf);
  }
}

int Loader::run() {
  for (;;) {
    ++input_record_;
    const long start = in_.tell();
    Target target;
    Step step = merge_ ? merge_target(target, start) : add_target(target);
    if (step == Step::Abandon) return 0;
    if (step == Step::End) break;
    if (t_.records_loaded < 11 || t_.records_loaded % 10 == 0) show_counter(false);
    if (!merge_) std::fill(record_.begin(), record_.end(), uint8_t{0});

    Fields end = Fields::RecordEnds;
    size_t fields_read = 0;
    if (!target.key_ended) {
      end = read_fields(target, start, &fields_read);
    } else if (target.key_at_end) {
      end = Fields::AtEnd;
    }
    if (end == Fields::AtEnd && in_.tell() == start) break;
    if (end == Fields::Bad) {
      if (after_bad_format() == Step::Abandon) return 0;
      break;
    }
    bool at_end = end == Fields::AtEnd;
    if (end != Fields::Complete && fields_read < order_.size()) missing_.add(input_record_);
    if (end == Fields::Complete && t_.breaks.record_break != 0) {
      bool extra = false;
      at_end = !skip_to_record_break(s_, in_, &extra);
      if (in_.failed()) {
        if (after_bad_format() == Step::Abandon) return 0;
        break;
      }
      if (extra) extra_.add(input_record_);
    }
    // An order of fields that take no bytes, with no record break, reads nothing: no record can
    // come of the rest of the file.
    if (in_.tell() == start) break;

    if (!target.skipped && !store(target)) {
      errors_ = true;
      break;
    }
    if (at_end) break;
    t_.stop_asked = false;
    if (!check_stop_request(s_)) {
      if (!merge_ && t_.records_loaded > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Save the %d loaded records (Y/N) <Y>", t_.records_loaded);
        clear_bottom_line(s_);
        put_string(s_, buf);
        const int answer = ask_yes_no(s_);
        if (answer == 'N' || answer == KEY_ESC) {
          drop_loaded();
          return 0;
        }
      }
      break;
    }
    if (t_.stop_asked) show_counter(true);
    if (!merge_ && target.number >= limit()) {
      clear_bottom_line(s_);
      put_string(s_, "File is full. ");
      beep(s_);
      press_space(s_);
      break;
    }
  }

  // The records stored are kept whatever ended the load, and so their keys go in.
  if (!insert_keys()) errors_ = true;
  put_header_fields(s_);
  if (!write_record(s_, 0, s_.areas.file_ram.data())) errors_ = true;
  // The index lacks the keys of the records just loaded, also when a failure ended the load
  // after some were stored: it must not pass for current.
  const bool keys_left_out = !merge_ && !update_index_ && t_.records_loaded > 0;
  if (keys_left_out && index_is_current(s_)) mark_index_not_current(s_);
  if (errors_) return 0;
  clear_top_line(s_);
  if (!merge_ && !update_index_) {
    if (index_active(s_)) {
      put_string(s_, "Remember to create new index [" + f_.index_name + "].");
    }
  } else {
    f_.index_dirty = true;
  }
  show_warnings();
  char buf[80];
  std::snprintf(buf, sizeof buf, "Records loaded: %5d, File records: %5d. ", t_.records_loaded,
                f_.record_count);
  clear_bottom_line(s_);
  put_string(s_, buf);
  press_space(s_);
  return 1;
}

}  // namespace

int load_records(Session& s) {
  TransferState& t = s.transfer;
  t.records_loaded = 0;
  s.file.header_changed = true;
  DosFile file(s.dos, s.dos.open(t.transfer_path, 0));
  if (!file.ok()) return report_disk_error(s, 50, "Can't open transfer file.");
  draw_frame(s);
  bool update_index = false;
  if (!t.merge) {
    clear_top_line(s);
    put_string(s, "Update index as records are loaded (Y/N)? <N>");
    const int answer = ask_yes_no(s);
    if (answer == KEY_ESC) return 0;
    update_index = answer == 'Y';
  }
  clear_top_line(s);
  put_string(s, "Loading records from [" + t.transfer_path + "]...");
  clear_bottom_line(s);
  put_string(s, "Records loaded: ");
  TransferReader in(s, file.get());
  Loader loader(s, in, update_index);
  return loader.run();
}

}  // namespace vorn
