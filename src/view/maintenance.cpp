// Whole-file maintenance: the un-delete of every deleted record, the deleted chain counted and
// built anew, Recalculate and Del end spcs. Records are written one by one, so a failure leaves
// the records before it done and the rest untouched; memory is put back to what the file holds.
#include "view/maintenance.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/recalc.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/browse.h"

namespace vorn {

namespace {

void top_message(Session& s, const std::string& text) {
  clear_top_line(s);
  put_string(s, text);
}

void wait_top(Session& s, const std::string& text) {
  top_message(s, text);
  press_space(s);
}

void wait_bottom(Session& s, const std::string& text) {
  clear_bottom_line(s);
  put_string(s, text);
  press_space(s);
}

// Asks a question on row 1; the answer of ask_yes_no.
int ask_top(Session& s, const std::string& question) {
  top_message(s, question);
  return ask_yes_no(s);
}

// Writes record n, putting the copy in memory back to `before` when the write fails.
bool write_or_restore(Session& s, int n, uint8_t* record, const std::vector<uint8_t>& before) {
  if (write_record(s, n, record)) return true;
  std::copy(before.begin(), before.end(), record);
  return false;
}

// Writes the header with first_deleted = `first`; memory keeps the old value on failure.
bool write_first_deleted(Session& s, int first) {
  const int old = s.file.first_deleted;
  s.file.first_deleted = first;
  put_header_fields(s);
  if (write_record(s, 0, s.areas.file_ram.data())) return true;
  s.file.first_deleted = old;
  put_header_fields(s);
  return false;
}

std::string format(const char* fmt, int value) {
  char buf[80];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// Trims the trailing blanks and zero bytes of every field of `record`; true when one changed.
bool trim_fields(Session& s, uint8_t* record) {
  bool changed = false;
  for (int n = 1; n < s.file.field_count; ++n) {
    const FieldDef d = field_def(s, n);
    if (d.size <= 0 || d.offset < 2 || d.offset + d.size > s.file.record_size) continue;
    uint8_t* field = record + d.offset;
    for (int i = d.size - 1; i >= 0 && (field[i] == ' ' || field[i] == 0); --i) {
      if (field[i] == ' ') {
        field[i] = 0;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

void undelete_all(Session& s) {
  ActiveFile& f = s.file;
  ViewState& v = s.view;
  clear_top_line(s);
  if (f.first_deleted == 0) {
    wait_top(s, "No deleted records indicated. ");
    return;
  }
  if (ask_top(s, "Do you wish to count records in the deleted chain (Y/N)? <N>") == 'Y') {
    count_deleted_chain(s);
  }
  const int answer = ask_top(s, "Recover all currently deleted records (Y/N)? <Y>");
  if (answer == 'N' || answer == KEY_ESC) {
    clear_top_line(s);
    return;
  }
  top_message(s, "Un-deleting...");
  refresh_screen(s);
  v.index_changes_pending = 0;
  bool problem = false;
  int recovered = 0;
  std::vector<uint8_t> before;
  for (int j = 1; j <= f.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) {
      problem = true;
      break;
    }
    if (get_u16(record) == 0) continue;
    before.assign(record, record + f.record_size);
    put_u16(record, 0);
    if (!write_or_restore(s, j, record, before)) {
      problem = true;
      break;
    }
    ++recovered;
    if (index_is_current(s) && !index_insert(s, j, record)) ++v.index_changes_pending;
  }
  if (!problem && !write_first_deleted(s, 0)) problem = true;
  if (problem) wait_bottom(s, "Problem loading or saving records. ");
  std::string done = format("Records recovered: %d. ", recovered);
  if (index_active(s) && v.index_changes_pending != 0) {
    done += "Re-create Index!  ";
    mark_index_not_current(s);
  }
  v.index_changes_pending = 0;
  wait_top(s, done);
}

void count_deleted_chain(Session& s) {
  ActiveFile& f = s.file;
  if (f.first_deleted == 0) {
    wait_top(s, "No deleted records. ");
    return;
  }
  f.read_backwards = true;
  top_message(s, "Counting deleted records in chain ...");
  refresh_screen(s);
  int count = 0;
  int n = f.first_deleted;
  while (n != 0) {
    // A link past the last record, or a chain longer than the file (a circle), is corrupt.
    if (n > f.record_count || count >= f.record_count) {
      wait_top(s, "The chain is corrupt. ");
      break;
    }
    const uint8_t* record = read_record(s, n, false);
    if (record == nullptr) break;
    ++count;
    const uint16_t status = get_u16(record);
    if ((status & DELETED_FLAG) == 0) {
      wait_top(s, "The chain is corrupt. ");
      break;
    }
    n = status & MAX_RECORD_NUMBER;
  }
  f.read_backwards = false;
  wait_top(s, format("Deleted records in the chain: %d. ", count));
  if (ask_top(s, "Do you wish to establish a new deleted chain (Y/N) <N>") == 'Y') {
    rebuild_deleted_chain(s);
  }
  clear_top_line(s);
}

void rebuild_deleted_chain(Session& s) {
  ActiveFile& f = s.file;
  top_message(s, "Establishing new chain of deleted records ...");
  refresh_screen(s);
  int last = 0;
  int count = 0;
  bool problem = false;
  std::vector<uint8_t> before;
  for (int j = 1; j <= f.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) {
      problem = true;
      break;
    }
    if ((get_u16(record) & DELETED_FLAG) == 0) continue;
    before.assign(record, record + f.record_size);
    put_u16(record, static_cast<uint16_t>(DELETED_FLAG | last));
    // The chain ends at the last record written, so that it never runs into old links.
    if (!write_or_restore(s, j, record, before)) {
      problem = true;
      break;
    }
    ++count;
    last = j;
  }
  if (!write_first_deleted(s, last)) problem = true;
  wait_top(s, problem ? std::string("Problem reading or writing records. ")
                      : format("Deleted records in chain: %d. ", count));
}

void recalculate_all(Session& s) {
  ActiveFile& f = s.file;
  clear_top_line(s);
  if (f.calc_field_count == 0) {
    wait_top(s, "There are no calculated fields.  ");
    return;
  }
  if (ask_top(s, "Recalculate all records (Y/N)? <N>") != 'Y') {
    clear_top_line(s);
    return;
  }
  const int blanks = ask_top(s, "Show calc's with blanks (incl /0) as blank (Y/N)? <N>");
  s.entry.blank_errors = blanks == 'Y';
  if (blanks == KEY_ESC) {
    clear_top_line(s);
    return;
  }
  clear_bottom_line(s);
  top_message(s, "Recalculating...");
  refresh_screen(s);
  const int col = s.console.cursor_col;
  bool problem = false;
  std::vector<uint8_t> before;
  for (int j = 1; j <= f.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) {
      problem = true;
      break;
    }
    before.assign(record, record + f.record_size);
    recalc_record(s, record, false);
    if (!write_or_restore(s, j, record, before)) {
      problem = true;
      break;
    }
  }
  if (problem) {
    wait_bottom(s, "Problem loading or saving records. ");
    clear_top_line(s);
    return;
  }
  set_cursor(s, TOP_MESSAGE_LINE, col);
  put_string(s, "Done.  ");
  press_space(s);
}

void remove_trailing_spaces(Session& s) {
  ActiveFile& f = s.file;
  if (ask_top(s, "Delete all trailing spaces (Y/N)? <N>") != 'Y') {
    clear_top_line(s);
    return;
  }
  clear_bottom_line(s);
  top_message(s, "Deleting trailing spaces...");
  refresh_screen(s);
  const int col = s.console.cursor_col;
  const bool was_current = index_is_current(s);
  KeyField key;
  const bool keyed = was_current && key_field_of(s, &key);
  std::vector<uint8_t> old_key(keyed ? static_cast<size_t>(key.length) : 0);
  std::vector<uint8_t> new_key(old_key.size());
  bool problem = false;
  std::vector<uint8_t> before;
  for (int j = 1; j <= f.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) {
      problem = true;
      break;
    }
    before.assign(record, record + f.record_size);
    if (!trim_fields(s, record)) continue;
    // A key that loses trailing blanks is a new key: the index follows, or is marked.
    bool rekey = false;
    if (keyed && get_u16(record) == 0) {
      make_key(key, before.data(), old_key.data());
      make_key(key, record, new_key.data());
      rekey = old_key != new_key;
    }
    if (rekey && index_is_current(s) && !index_delete(s, j, before.data())) index_falls_behind(s);
    if (!write_or_restore(s, j, record, before)) {
      if (rekey && index_is_current(s) && !index_insert(s, j, record)) index_falls_behind(s);
      problem = true;
      break;
    }
    if (rekey && index_is_current(s) && !index_insert(s, j, record)) index_falls_behind(s);
  }
  if (problem) wait_bottom(s, "Problem loading or saving records. ");
  set_cursor(s, TOP_MESSAGE_LINE, col);
  put_string(s, was_current && !index_is_current(s) ? "Done. Re-create Index!  " : "Done. ");
  press_space(s);
  clear_top_line(s);
}

}  // namespace vorn
