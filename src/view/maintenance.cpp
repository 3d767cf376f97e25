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
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

// Asks a question on row 1; the answer of ask_yes_no.
int ask_top(Session& s, const std::string& question) {
  top_message(s, question);
  return ask_yes_no(s);
}

// Walks the records 1 to record_count in order. `change` (record number, record, its bytes as
// read) changes a record in memory and says whether it is to be written; a written record then
// goes to `written` (record number, record, its bytes as read). A record that fails to write is
// read again, so that memory holds what the file holds (a short write on a full disk may have
// stored part of it), or put back as it was read. False at the first record that cannot be
// read or written: the walk stops there.
template <typename Change, typename Written>
bool rewrite_records(Session& s, Change change, Written written) {
  std::vector<uint8_t> before;
  for (int j = 1; j <= s.file.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) return false;
    before.assign(record, record + s.file.record_size);
    if (!change(j, record, before)) continue;
    if (!write_record(s, j, record)) {
      std::copy(before.begin(), before.end(), record);
      read_record(s, j, true);
      return false;
    }
    written(j, record, before);
  }
  return true;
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
  int recovered = 0;
  bool problem = !rewrite_records(
      s,
      [](int, uint8_t* record, const std::vector<uint8_t>&) {
        if (get_u16(record) == 0) return false;
        put_u16(record, 0);
        return true;
      },
      [&](int j, uint8_t* record, const std::vector<uint8_t>&) {
        ++recovered;
        if (index_is_current(s) && !index_insert(s, j, record)) ++v.index_changes_pending;
      });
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
  top_message(s, "Establishing new chain of deleted records ...");
  refresh_screen(s);
  int last = 0;
  int count = 0;
  // The chain ends at the last record written, so that it never runs into old links.
  bool problem = !rewrite_records(
      s,
      [&](int, uint8_t* record, const std::vector<uint8_t>&) {
        if ((get_u16(record) & DELETED_FLAG) == 0) return false;
        put_u16(record, static_cast<uint16_t>(DELETED_FLAG | last));
        return true;
      },
      [&](int j, uint8_t*, const std::vector<uint8_t>&) {
        ++count;
        last = j;
      });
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
  const bool problem = !rewrite_records(
      s,
      [&](int, uint8_t* record, const std::vector<uint8_t>&) {
        recalc_record(s, record, false);
        return true;
      },
      [](int, uint8_t*, const std::vector<uint8_t>&) {});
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
  // A key that loses trailing blanks is a new key: the index follows, or is marked.
  auto rekeyed = [&](const uint8_t* record, const std::vector<uint8_t>& before) {
    if (!keyed || get_u16(record) != 0) return false;
    make_key(key, before.data(), old_key.data());
    make_key(key, record, new_key.data());
    return old_key != new_key;
  };
  auto insert = [&](int j, const uint8_t* record) {
    if (index_is_current(s) && !index_insert(s, j, record)) index_falls_behind(s);
  };
  int unkeyed = 0;  // the record whose old key was just taken out of the index
  const bool problem = !rewrite_records(
      s,
      [&](int j, uint8_t* record, const std::vector<uint8_t>& before) {
        if (!trim_fields(s, record)) return false;
        unkeyed = 0;
        if (rekeyed(record, before) && index_is_current(s)) {
          if (index_delete(s, j, before.data())) {
            unkeyed = j;
          } else {
            index_falls_behind(s);
          }
        }
        return true;
      },
      [&](int j, uint8_t* record, const std::vector<uint8_t>&) {
        if (unkeyed == j) insert(j, record);
        unkeyed = 0;
      });
  // A record that could not be written keeps the key the file holds, which goes back into the
  // index.
  if (problem && unkeyed != 0) {
    if (const uint8_t* record = read_record(s, unkeyed, false)) insert(unkeyed, record);
  }
  if (problem) wait_bottom(s, "Problem loading or saving records. ");
  set_cursor(s, TOP_MESSAGE_LINE, col);
  put_string(s, was_current && !index_is_current(s) ? "Done. Re-create Index!  " : "Done. ");
  press_space(s);
  clear_top_line(s);
}

}  // namespace vorn
