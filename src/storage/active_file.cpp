#include "storage/active_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/file_lock.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

constexpr int FAULT_VERSION = 1;
constexpr int FAULT_FIELDS = 2;
constexpr int FAULT_RECORD_SIZE = 4;
constexpr int FAULT_LAYOUT = 8;

// The entries per block of the index in RAM; without an index layer, those of no index.
constexpr int kNoIndexBlockEntries = 10;
int block_entries(const Session& s) {
  return s.hooks.index_block_entries ? s.hooks.index_block_entries(s) : kNoIndexBlockEntries;
}

bool record_size_valid(int r) {
  return r >= MIN_RECORD_SIZE && r % 2 == 0;
}

// The first field whose bytes do not lie inside the record, or whose type or size no reader
// can handle; 0 when all are sound.
int bad_field(const Session& s) {
  const ActiveFile& f = s.file;
  for (int n = 1; n < f.field_count; ++n) {
    FieldDef d = field_def(s, n);
    bool type_ok = d.type == 'A' || d.type == 'N' || d.type == 'C';
    bool size_ok = d.type == 'N' ? d.size >= 1 && d.size <= MAX_NUMERIC_SIZE
                                 : d.size >= (d.type == 'C' ? 0 : 1);
    if (d.page < 1 || !type_ok || !size_ok || d.offset < 2 || d.offset + d.size > f.record_size) {
      return n;
    }
  }
  return 0;
}

// "Bad:" and the items of the faults found; then the names are cleared and the user told.
int refuse_file(Session& s, int faults, int bad) {
  std::string text = "Bad:";
  char buf[40];
  if (faults & FAULT_VERSION) text += "  File version";
  if (faults & FAULT_FIELDS) {
    std::snprintf(buf, sizeof buf, " Max fields (%d)", s.file.field_count);
    text += buf;
  }
  if (faults & FAULT_RECORD_SIZE) {
    std::snprintf(buf, sizeof buf, " Rec size (%d)", s.file.record_size);
    text += buf;
  }
  if (faults & FAULT_LAYOUT) {
    std::snprintf(buf, sizeof buf, " Field (%d)", bad);
    text += buf;
  }
  text += ".";
  clear_bottom_line(s);
  put_string(s, text);
  clear_file_names(s);
  press_space(s);
  return 0;
}

void show_and_wait(Session& s, const char* message) {
  clear_bottom_line(s);
  put_string(s, message);
  press_space(s);
}

// Steps 4 to 8 of the load: the header, then header and first window in one read. False on a
// failure that makes the file unusable (already shown where the user is to see it).
bool load_records(Session& s, bool* refused) {
  ActiveFile& f = s.file;
  std::vector<uint8_t>& ram = s.areas.file_ram;
  if (ram.size() < MIN_RECORD_SIZE ||
      read_block_bytes(s, f.record_file_path, ram.data(), MIN_RECORD_SIZE, 0) < MIN_RECORD_SIZE) {
    report_disk_error(s, 6, " 6.3 Bad file load. ");
    return false;
  }
  const uint8_t* h = ram.data();
  f.record_size = get_u16(h + HEADER_RECORD_SIZE);
  f.record_count = get_u16(h + HEADER_RECORD_COUNT);
  f.first_deleted = get_u16(h + HEADER_FIRST_DELETED);
  f.file_password = unmask_password(h + HEADER_PASSWORD);
  f.window_first = 1;
  f.window_last = 0;
  // No record layout is possible with such a size; nothing below may divide by it.
  if (!record_size_valid(f.record_size)) {
    *refused = true;
    refuse_file(s, FAULT_RECORD_SIZE, 0);
    return false;
  }

  const int r = f.record_size;
  f.window_size = window_size(s);
  int last = std::min(f.record_count, f.window_size);
  long bytes = (static_cast<long>(last) + 1) * r;
  f.new_record_area = static_cast<int>(bytes + 2);
  if (f.window_size < 1) {
    show_and_wait(s, "File RAM too small.  ");
    return false;
  }
  long got = read_block_bytes(s, f.record_file_path, ram.data(), bytes, 0);
  if (got < 0) return false;
  f.window_first = 1;
  f.window_last = static_cast<int>(std::clamp<long>(got / r - 1, 0, last));
  // A file shorter than its header's count: the record check at the menu finds how many there
  // are and offers to make that the count.
  if (f.window_last < last) ++f.read_error_count;
  return true;
}

}  // namespace

int load_active_file(Session& s) {
  ActiveFile& f = s.file;
  clear_bottom_line(s);
  put_string(s, "Wait . . .");
  // Nothing of the previous file stays in the window.
  f.window_first = 1;
  f.window_last = 0;
  // Another session's active file is not made active here: nothing is read or overwritten.
  if (!lock_record_file(s)) return 0;

  bool refused = false;
  bool ok = load_form(s, true);
  if (!ok) {
    report_disk_error(s, 6, " 6.1 Bad screen load. ");
  } else {
    if (s.hooks.load_index && !s.hooks.load_index(s)) {
      report_disk_error(s, 6, " 6.2 Bad index load. ");
      f.index_name.clear();
      if (s.hooks.reset_index_header) s.hooks.reset_index_header(s);
    }
    ok = load_records(s, &refused);
  }
  if (refused) return 0;
  if (!ok) return report_disk_error(s, 6, "Required file(s) cannot be loaded. ");
  clear_bottom_line(s);
  if (!check_file_limits(s)) return 0;
  if (!f.index_name.empty() && s.hooks.check_loaded_index) s.hooks.check_loaded_index(s);
  return 1;
}

int check_file_limits(Session& s) {
  ActiveFile& f = s.file;
  int n = block_entries(s);
  long limit = std::min(static_cast<long>(n / 2) * n, static_cast<long>(MAX_RECORD_LIMIT));
  s.params.max_records = static_cast<int>(limit);
  if (limit < f.record_count) {
    show_and_wait(s, "Index size too small; Index not loaded. ");
    f.index_name.clear();
  }

  int faults = 0, bad = 0;
  if (f.form_version != CURRENT_FORM_VERSION) {
    faults |= FAULT_VERSION;
  } else {
    if (f.field_count > s.params.max_fields) faults |= FAULT_FIELDS;
    if (f.record_size > s.params.max_record_size || !record_size_valid(f.record_size)) {
      faults |= FAULT_RECORD_SIZE;
    }
    if (faults == 0 && (bad = bad_field(s)) != 0) faults |= FAULT_LAYOUT;
  }
  if (faults != 0) return refuse_file(s, faults, bad);
  f.header_changed = false;
  return 1;
}

}  // namespace vorn
