#include "index/index_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

enum class WalkEnd { Done, Stopped, Found, Error };

// One search value as compare_value takes it: a NUL-terminated text, or for a numeric index a
// float. Whether the values of a numeric index are converted is decided by the first value
// alone: a first value that begins with '*' (the lone "*" of "any") leaves both as text, so it
// matches without being read as a number.
struct Pattern {
  std::vector<uint8_t> bytes;
  const uint8_t* data() const { return bytes.data(); }
};

Pattern make_pattern(const uint8_t* value, const KeyField& field, bool as_number) {
  Pattern p;
  // Leading blanks of a text value take no part in a comparison; left in, they would use up
  // the k characters a key is compared over, and a key cut short would fail to match.
  int blanks = 0;
  while (!as_number && field.type == 'A' && blanks < field.size && value[blanks] == ' ') ++blanks;
  p.bytes.assign(value + blanks, value + field.size);
  // Never shorter than a key: a numeric comparison reads 4 bytes of it, whatever it holds.
  p.bytes.resize(std::max<size_t>(p.bytes.size(), NUMERIC_KEY_LENGTH) + 1, 0);
  if (as_number) {
    std::fill(p.bytes.begin(), p.bytes.end(), 0);
    put_f32(p.bytes.data(), static_cast<float>(text_to_number(value, field.size)));
  }
  return p;
}

struct Walker {
  Session& s;
  IndexSearch& q;
  KeyField field;
  int found = 0;

  bool numeric() const { return field.type == 'N'; }

  // A blank key stands for an empty value and for one of blanks alone, which the comparison
  // tells apart (an empty value is below every text, one of blanks matches none): the record
  // decides.
  bool blank_key(const uint8_t* key) const {
    for (int i = 0; i < field.length && key[i] != 0; ++i) {
      if (key[i] != ' ') return false;
    }
    return true;
  }

  bool key_matches(const uint8_t* key, const Pattern& p, int mode) const {
    return compare_value(key, p.data(), mode, field.length, field.type, numeric());
  }
  // An entry's key in the scan of a block (the root's keys only place the walk).
  bool entry_matches(const uint8_t* key, const Pattern& p, int mode) const {
    return (!numeric() && blank_key(key)) || key_matches(key, p, mode);
  }

  // A text key holds only the first k characters of its field, or stands for more than one
  // value: the record's whole value must meet the criterion too, as it must in a scan of the
  // records.
  bool value_matches(const uint8_t* record, const Pattern& p, int mode) const {
    if (numeric()) return true;
    return compare_value(record + field.offset, p.data(), mode, field.size, 'A', false);
  }

  bool first_value_accepts(const uint8_t* key, const uint8_t* record, const Pattern& p) const {
    return entry_matches(key, p, MODE_EQUAL) && value_matches(record, p, MODE_EQUAL);
  }

  bool truncated() const { return !numeric() && field.length < field.size; }

  // The records a block's keys lead to, in ascending order: where several of them lie close
  // together in the file, they are read into the record window as one run when the first of
  // them is wanted, so that a walk over records stored near key order reads the file in
  // pieces, not record by record. A record alone is read as the caller's mode says.
  std::vector<int> wanted;
  static constexpr int kRunGap = 8;  // records between two of a run, at most
  static constexpr int kAhead = 8;   // entries between a record fetched ahead and its use

  void read_run_of(int number) {
    const ActiveFile& f = s.file;
    if (number >= f.window_first && number <= f.window_last) return;
    auto at = std::lower_bound(wanted.begin(), wanted.end(), number);
    if (at == wanted.end() || *at != number) return;
    auto lo = at, hi = at;
    const int room = f.window_size;
    while (lo != wanted.begin() && *lo - *(lo - 1) <= kRunGap && number - *(lo - 1) < room) --lo;
    while (hi + 1 != wanted.end() && *(hi + 1) - *hi <= kRunGap && *(hi + 1) - *lo < room) ++hi;
    if (lo == hi) return;
    read_record_run(s, *lo, *hi);
  }

  // One walk in key order for code c with values S and T. `covered`, for the second walk of
  // OR, is the first value: records it accepted were handled by the first walk.
  WalkEnd walk(int code, const Pattern& S, const Pattern& T, const Pattern* covered) {
    int n = index_block_entries(s);
    int k = field.length;
    int es = k + 2;
    // A key cut short cannot tell a value greater or less than S from one equal to it in its
    // first k characters: the keys are walked with the bounds included, and the whole values
    // decide.
    int c = code;
    if (truncated() && (c == 2 || c == 4 || c == 6)) ++c;
    int d = c < 6 ? c : (c & 3);
    int value_d = code < 6 ? code : (code & 3);
    int advance_mode = (c == 2 || c == 6) ? MODE_LESS_EQUAL : MODE_LESS;
    int p = 0;
    const bool runs = !single_reads_are_cheap(s);
    for (;;) {
      int e = index_last_block(s);
      const uint8_t* root = index_root(s);
      bool last = false;
      if (c == 4 || c == 5) {
        last = p >= e || key_matches(entry_at(root, p, es), S, MODE_GREATER);
      } else if (c != MODE_ANY) {
        while (p < e && key_matches(entry_at(root, p, es), S, advance_mode)) ++p;
      }
      if (p >= e) return WalkEnd::Done;
      int blk = entry_record(entry_at(root, p, es), k);
      ++p;
      // Only an index without keys has a root entry without a block (a load refuses any
      // other): there is nothing to read, and no read error to report.
      if (blk == 0) return WalkEnd::Done;
      uint8_t* leaf = get_index_block(s, blk);
      if (!leaf) {
        report_disk_error(s, 33, "Index search error. ");
        return WalkEnd::Error;
      }
      int hits = 0;
      wanted.clear();
      for (int j = 0; runs && j < n; ++j) {
        const uint8_t* entry = entry_at(leaf, j, es);
        int number = entry_record(entry, k);
        if (number == 0) break;
        if (!entry_matches(entry, S, d)) continue;
        if ((c == 6 || c == 7) && !entry_matches(entry, T, c & 5)) break;
        wanted.push_back(number);
      }
      std::sort(wanted.begin(), wanted.end());
      for (int j = 0; j < n; ++j) {
        const uint8_t* entry = entry_at(leaf, j, es);
        int number = entry_record(entry, k);
        if (number == 0) break;
        if (!entry_matches(entry, S, d)) continue;
        if ((c == 6 || c == 7) && !entry_matches(entry, T, c & 5)) break;
        if (runs) {
          read_run_of(number);
        } else if (j + kAhead < n) {
          // Records in key order lie anywhere in the file: the one a few entries on is fetched
          // while this one is looked at.
          prefetch_record(s, entry_record(entry_at(leaf, j + kAhead, es), k));
        }
        uint8_t* record = read_record(s, number, false);
        if (!record) break;
        ++hits;
        // An index that is no longer current may still name a deleted record.
        if (get_u16(record) != 0) continue;
        if (!value_matches(record, S, value_d)) continue;
        if ((code == 6 || code == 7) && !value_matches(record, T, code & 5)) continue;
        if (covered && first_value_accepts(entry, record, *covered)) continue;
        if (q.other_criteria && !q.other_criteria(record)) continue;
        if (++found == 1 && !q.single_lookup && !q.collecting) clear_bottom_line(s);
        if (q.single_lookup) {
          q.found_number = number;
          q.found_record = record;
          return WalkEnd::Found;
        }
        if (q.deliver && !q.deliver(number, record, found)) return WalkEnd::Stopped;
        // The consumer may have changed or deleted the record: the walk goes on only while
        // the entry just used still names it.
        if (blk > index_last_block(s)) return WalkEnd::Done;
        leaf = get_index_block(s, blk);
        if (!leaf || entry_record(entry_at(leaf, j, es), k) != number) return WalkEnd::Done;
      }
      if (hits == 0 && c >= 0) return WalkEnd::Done;
      if (last) return WalkEnd::Done;
    }
  }
};

}  // namespace

int index_search(Session& s, IndexSearch& q) {
  q.found_number = 0;
  q.found_record = nullptr;
  Walker w{s, q, {}, 0, {}};
  if (!q.single_lookup) {
    clear_bottom_line(s);
    put_string(s, "Searching index...");
    refresh_screen(s);
  }
  WalkEnd end = WalkEnd::Done;
  if (q.search_values && key_field_of(s, &w.field)) {
    const uint8_t* S = q.search_values + w.field.offset;
    const uint8_t* T = S + s.file.record_size + 2;
    bool as_number = w.field.type == 'N' && S[0] != '*';
    Pattern first = make_pattern(S, w.field, as_number);
    Pattern second = make_pattern(T, w.field, as_number);
    end = w.walk(q.code, first, second, nullptr);
    if (end == WalkEnd::Done && q.code == 9) end = w.walk(MODE_EQUAL, second, second, &first);
  }
  if (end == WalkEnd::Found || end == WalkEnd::Stopped) return 1;
  if (q.end_search) return q.end_search(w.found);
  return q.single_lookup ? 0 : 1;
}

}  // namespace vorn
