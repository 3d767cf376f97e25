#include "storage/record_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

// The record size in bytes, when it can describe records held in file RAM.
bool record_size_usable(const Session& s) {
  int r = s.file.record_size;
  return r >= 2 && static_cast<size_t>(r) <= s.areas.file_ram.size();
}

// The window as recorded fits into file RAM behind the header.
bool window_usable(const Session& s) {
  const ActiveFile& f = s.file;
  if (!record_size_usable(s) || f.window_size < 1) return false;
  long bytes = (static_cast<long>(f.window_size) + 1) * f.record_size;
  return bytes <= static_cast<long>(s.areas.file_ram.size());
}

uint8_t* window_record(Session& s, int n) {
  const ActiveFile& f = s.file;
  long offset = static_cast<long>(f.record_size) * (1 + n - f.window_first);
  return s.areas.file_ram.data() + offset;
}

// Record n lies in the window, and the window as recorded still fits file RAM (the record size
// may have changed since it was read, as when a new file is designed).
bool in_window(const Session& s, int n) {
  const ActiveFile& f = s.file;
  if (n < f.window_first || n > f.window_last || n - f.window_first >= f.window_size) return false;
  long end = static_cast<long>(f.record_size) * (2 + n - f.window_first);
  return window_usable(s) && end <= static_cast<long>(s.areas.file_ram.size());
}

void empty_window(ActiveFile& f) {
  f.window_first = 1;
  f.window_last = 0;
}

// The record file for one operation: the handle the Dos holds for it while the file is active
// (opened at its first use, for reading and writing once anything is written).
class RecordHandle {
 public:
  RecordHandle(Session& s, int mode) : handle_(s.dos.held(s.file.record_file_path, mode != 0)) {}
  int get() const { return handle_; }
  bool ok() const { return handle_ >= 0; }

 private:
  int handle_;
};

int read_error(Session& s, bool window_target, const char* message) {
  ++s.file.read_error_count;
  if (window_target) empty_window(s.file);
  return report_disk_error(s, 21, message);
}

}  // namespace

void mask_password(const std::string& password, uint8_t* field) {
  for (int i = 0; i < PASSWORD_LENGTH; ++i) {
    field[i] = i < static_cast<int>(password.size()) && password[static_cast<size_t>(i)] != 0
                   ? static_cast<uint8_t>(password[static_cast<size_t>(i)] ^ password_mask)
                   : 0;
  }
  // Characters after a zero byte would be lost on reading; store none.
  for (int i = 0; i < PASSWORD_LENGTH; ++i) {
    if (field[i] == 0) {
      std::fill(field + i, field + PASSWORD_LENGTH, uint8_t{0});
      break;
    }
  }
}

std::string unmask_password(const uint8_t* field) {
  std::string password;
  for (int i = 0; i < PASSWORD_LENGTH && field[i] != 0; ++i) {
    password += static_cast<char>(field[i] ^ password_mask);
  }
  return password;
}

void put_header_fields(Session& s) {
  if (s.areas.file_ram.size() < MIN_RECORD_SIZE) return;
  uint8_t* h = s.areas.file_ram.data();
  put_u16(h + HEADER_RECORD_SIZE, static_cast<uint16_t>(s.file.record_size));
  put_u16(h + HEADER_RECORD_COUNT, static_cast<uint16_t>(s.file.record_count));
  put_u16(h + HEADER_FIRST_DELETED, static_cast<uint16_t>(s.file.first_deleted));
}

int window_size(Session& s) {
  int r = s.file.record_size;
  if (r <= 0) return 0;
  long ram = std::min(static_cast<long>(s.params.file_ram_size),
                      static_cast<long>(s.areas.file_ram.size()));
  return static_cast<int>((ram - 6) / r - 3);
}

int hold_record_file(Session& s, bool open) {
  ActiveFile& f = s.file;
  // Letting go of a file not held still flushes what was written through single opens.
  if (!open && !f.record_file_held) return flush_record_file(s);
  if (open == f.record_file_held) return 1;
  DiskCursor cursor(s);
  if (open) {
    int h = s.dos.held(f.record_file_path, true);
    if (h < 0) return report_disk_error(s, 65, "Can't open record file. ");
    f.record_handle = h;
    f.record_file_held = true;
    return 1;
  }
  // What the task wrote is on the disk before the file is let go. The handle itself stays
  // open while the file is active: the next task takes it up again.
  bool flushed = flush_record_file(s);
  f.record_file_held = false;
  f.record_handle = NO_RECORD_HANDLE;
  return flushed ? 1 : 0;
}

namespace {

// Asks for the flush of the records written since the last one: in the background on the held
// handle `held` (at once, or gathered with the flushes asked for next), or else here and now.
int ask_record_flush(Session& s, int held, bool at_once) {
  ActiveFile& f = s.file;
  DiskCursor cursor(s);
  if (!(held >= 0 ? s.dos.sync_data_later(held, at_once) : s.dos.sync_file(f.record_file_path))) {
    return report_disk_error(s, 65, " Record file flush. ");
  }
  f.records_unsynced = false;
  return 1;
}

}  // namespace

int flush_record_file(Session& s) {
  ActiveFile& f = s.file;
  // Between two runs of the add task the flush goes on while the next run is typed; the next
  // flush waits for it, and a flush that failed is told then, its records flushed again.
  const bool later = s.loop.add_restart && s.loop.current_task == TASK_ADD;
  if (!later && !s.dos.finish_syncs()) {
    f.records_unsynced = true;
    DiskCursor cursor(s);
    return report_disk_error(s, 65, " Record file flush. ");
  }
  if (!f.records_unsynced) return 1;
  return ask_record_flush(s, later ? s.dos.held_now(f.record_file_path) : -1, false);
}

int start_record_flush(Session& s) {
  ActiveFile& f = s.file;
  if (!f.records_unsynced) return 1;
  const int held = s.dos.held_now(f.record_file_path);
  if (held < 0) return flush_record_file(s);
  return ask_record_flush(s, held, true);
}

uint8_t* read_record(Session& s, int n, bool reload) {
  ActiveFile& f = s.file;
  if (!reload && in_window(s, n)) return window_record(s, n);
  if (n == 0) return s.areas.file_ram.empty() ? nullptr : s.areas.file_ram.data();
  if (n < 0 || n > f.record_count) {
    report_disk_error(s, 18, " record # too big. ");
    return nullptr;
  }
  const int r = f.record_size;
  const bool single = f.single_record_mode;
  if (single ? !record_size_usable(s) || s.areas.record_buffer.size() < static_cast<size_t>(r)
             : !window_usable(s)) {
    report_disk_error(s, 19, " Can't open file. ");
    return nullptr;
  }

  // A record read alone from a file that is mapped is a copy: no disk, so no disk cursor. A
  // walk in key order reads every record so.
  if (single && f.read_error_count == 0) {
    RecordHandle file(s, 0);
    uint8_t* target = s.areas.record_buffer.data();
    if (file.ok() && s.dos.read_mapped(file.get(), target, r, static_cast<long>(n) * r)) {
      return target;
    }
  }

  DiskCursor cursor(s);
  // Reads only look at the file, so a file on a read-only medium can still be read.
  RecordHandle file(s, 0);
  if (!file.ok()) {
    report_disk_error(s, 19, " Can't open file. ");
    return nullptr;
  }

  int first = n, last = n;
  uint8_t* target = s.areas.record_buffer.data();
  if (!single) {
    if (f.read_backwards) {
      last = n;
      first = n - f.window_size + 1;
    } else {
      first = n;
      last = n + f.window_size - 1;
    }
    if (last > f.record_count) {
      last = f.record_count;
      first = f.record_count - f.window_size + 1;
    }
    if (first < 1) first = 1;
    f.window_first = first;
    f.window_last = last;
    target = s.areas.file_ram.data() + r;
  }

  {
    int wanted = (last - first + 1) * r;
    int got = s.dos.read_at(file.get(), target, wanted, static_cast<long>(first) * r);
    if (got < 0 || got < (n - first + 1) * r) {
      read_error(s, !single, " Read error.");
    } else if (!single && got < wanted) {
      // The file ends early: the window holds only the records that were read whole.
      f.window_last = first + got / r - 1;
    }
  }
  if (f.read_error_count != 0) {
    report_disk_error(s, 20, " Possible damaged file. ");
    return nullptr;
  }
  return target + static_cast<long>(n - first) * r;
}

bool single_reads_are_cheap(Session& s) {
  if (s.file.record_size <= 0 || s.file.record_count <= 0) return false;
  RecordHandle file(s, 0);
  if (!file.ok()) return false;
  return s.dos.maps_whole(file.get(),
                          static_cast<long>(s.file.record_count + 1) * s.file.record_size);
}

void prefetch_record(Session& s, int n) {
  const ActiveFile& f = s.file;
  if (n < 1 || n > f.record_count || f.record_size <= 0 || in_window(s, n)) return;
  RecordHandle file(s, 0);
  if (file.ok()) s.dos.prefetch(file.get(), static_cast<long>(n) * f.record_size, f.record_size);
}

int read_record_run(Session& s, int first, int last) {
  ActiveFile& f = s.file;
  if (first < 1 || last < first || last > f.record_count || !window_usable(s)) return 0;
  last = std::min(last, first + f.window_size - 1);
  const int r = f.record_size;
  DiskCursor cursor(s);
  RecordHandle file(s, 0);
  if (!file.ok()) {
    report_disk_error(s, 19, " Can't open file. ");
    return 0;
  }
  uint8_t* target = s.areas.file_ram.data() + r;
  f.window_first = first;
  f.window_last = last;
  int wanted = (last - first + 1) * r;
  int got = s.dos.read_at(file.get(), target, wanted, static_cast<long>(first) * r);
  if (got < wanted) read_error(s, true, " Read error.");
  if (f.read_error_count != 0) {
    empty_window(f);
    report_disk_error(s, 20, " Possible damaged file. ");
    return 0;
  }
  return 1;
}

int write_record(Session& s, int n, const uint8_t* record) {
  ActiveFile& f = s.file;
  if (n < 0 || n > f.record_count + 1) return report_disk_error(s, 25, " Record # too big. ");
  if (!record_size_usable(s) || record == nullptr) {
    return report_disk_error(s, 26, " Open file. ");
  }
  const int r = f.record_size;
  DiskCursor cursor(s);
  // No record reaches the disk before the index there says it may be behind.
  if (s.hooks.record_file_changing && !s.hooks.record_file_changing(s, false)) return 0;
  RecordHandle file(s, 2);
  if (!file.ok()) return report_disk_error(s, 26, " Open file. ");
  int written = s.dos.write_at(file.get(), record, r, static_cast<long>(n) * r);
  if (written != 0) f.records_unsynced = true;
  if (written == r) return 1;
  // A short write is a full disk; a failed one has been shown by the critical-error handler.
  if (written >= 0) return report_disk_error(s, 27, "No space on disk. ");
  return 0;
}

namespace {

// Writes `length` bytes at `offset` of an open handle; 1, or 0 after the report.
int write_at(Session& s, int handle, const uint8_t* data, long length, long offset) {
  if (offset < 0) return report_disk_error(s, 2, " Seek error. ");
  if (length < 0 || length > INT_MAX || (data == nullptr && length > 0)) {
    return report_disk_error(s, 31, " File write error.");
  }
  int written = s.dos.write_at(handle, data, static_cast<int>(length), offset);
  if (written < 0) return report_disk_error(s, 31, " File write error.");
  if (written < length) return report_disk_error(s, 2, "Disk space error.");
  return 1;
}

}  // namespace

bool held_path(const Session& s, const std::string& path) {
  const ActiveFile& f = s.file;
  if (path.empty() || f.file_name.empty()) return false;
  return path == f.record_file_path || path == f.index_file_path || path == f.form_file_path ||
         path == f.overlay_file_path;
}

void release_held_files(Session& s) {
  s.dos.release_all_held();
}

int write_block(Session& s, bool create, const std::string& path, const uint8_t* data, long length,
                long offset) {
  DiskCursor cursor(s);
  if (create) {
    // A file made anew is written whole under a temporary name and only then takes its own:
    // a crash or a failure on the way leaves the old file as it was.
    DosReplacement file(s.dos, path);
    if (!file.ok()) return report_disk_error(s, 1, " ");
    if (!write_at(s, file.get(), data, length, offset)) return 0;
    if (!file.commit()) return report_disk_error(s, 31, " File write error.");
    return 1;
  }
  if (held_path(s, path)) {
    int handle = s.dos.held(path, true);
    if (handle < 0) return report_disk_error(s, 1, " ");
    return write_at(s, handle, data, length, offset);
  }
  DosFile file(s.dos, s.dos.open(path, 2));
  if (!file.ok()) return report_disk_error(s, 1, " ");
  return write_at(s, file.get(), data, length, offset);
}

int write_whole_files(Session& s, const std::vector<WholeFile>& files) {
  DiskCursor cursor(s);
  std::vector<std::unique_ptr<DosReplacement>> made;
  for (const WholeFile& w : files) {
    made.push_back(std::make_unique<DosReplacement>(s.dos, w.path));
    if (!made.back()->ok()) return report_disk_error(s, 1, " ");
    long length = static_cast<long>(w.bytes.size());
    if (!write_at(s, made.back()->get(), w.bytes.data(), length, 0)) return 0;
  }
  for (std::unique_ptr<DosReplacement>& file : made) {
    if (!file->commit()) return report_disk_error(s, 31, " File write error.");
  }
  return 1;
}

long read_at_bytes(Session& s, int handle, uint8_t* data, long length, long offset) {
  DiskCursor cursor(s);
  if (offset < 0) {
    report_disk_error(s, 0, " lseek error.");
    return -1;
  }
  int got = length < 0 || length > INT_MAX || (data == nullptr && length > 0)
                ? -1
                : s.dos.read_at(handle, data, static_cast<int>(length), offset);
  if (got < 0) {
    report_disk_error(s, 0, " read error.");
    return -1;
  }
  if (got == 0) {
    report_disk_error(s, 0, " attempted read past end. ");
    return -1;
  }
  return got;
}

int read_at(Session& s, int handle, uint8_t* data, long length, long offset) {
  return read_at_bytes(s, handle, data, length, offset) > 0 ? 1 : 0;
}

long read_block_bytes(Session& s, const std::string& path, uint8_t* data, long length,
                      long offset) {
  DiskCursor cursor(s);
  if (held_path(s, path)) {
    int handle = s.dos.held(path, false);
    if (handle < 0) {
      report_disk_error(s, 17, " Open file. ");
      return -1;
    }
    return read_at_bytes(s, handle, data, length, offset);
  }
  // Opened for reading only, so that files on a read-only medium can be loaded.
  DosFile file(s.dos, s.dos.open(path, 0));
  if (!file.ok()) {
    report_disk_error(s, 17, " Open file. ");
    return -1;
  }
  return read_at_bytes(s, file.get(), data, length, offset);
}

int read_block(Session& s, const std::string& path, uint8_t* data, long length, long offset) {
  return read_block_bytes(s, path, data, length, offset) > 0 ? 1 : 0;
}

namespace {

// The header of an empty record file of the active file's record size and password; false
// when the record size is no size a record file can have.
bool empty_file_header(Session& s, std::vector<uint8_t>* header) {
  const ActiveFile& f = s.file;
  const int r = f.record_size;
  if (r < MIN_RECORD_SIZE || r % 2 != 0 || !record_size_usable(s)) return false;
  header->assign(static_cast<size_t>(r), 0);
  put_u16(header->data() + HEADER_RECORD_SIZE, static_cast<uint16_t>(r));
  mask_password(f.file_password, header->data() + HEADER_PASSWORD);
  return true;
}

// The new empty file is on the disk: memory holds its header and no record.
void take_empty_header(Session& s, const std::vector<uint8_t>& header) {
  ActiveFile& f = s.file;
  std::copy(header.begin(), header.end(), s.areas.file_ram.begin());
  f.record_count = 0;
  f.first_deleted = 0;
  empty_window(f);
}

}  // namespace

int write_file_header(Session& s) {
  std::vector<uint8_t> header;
  if (!empty_file_header(s, &header)) return report_disk_error(s, 1, " ");
  // A failed write leaves memory as it was, so that it still matches the disk.
  if (!write_block(s, true, s.file.record_file_path, header.data(),
                   static_cast<long>(header.size()), 0)) {
    return 0;
  }
  take_empty_header(s, header);
  return 1;
}

int delete_record(Session& s, int n, uint8_t* record) {
  return delete_record(s, n, record, false);
}

int delete_record(Session& s, int n, uint8_t* record, bool leave_index) {
  ActiveFile& f = s.file;
  if (n < 1 || n > f.record_count || record == nullptr) {
    return report_disk_error(s, 25, " Record # too big. ");
  }
  if (f.record_size < MIN_RECORD_SIZE || !record_size_usable(s)) {
    return report_disk_error(s, 26, " Open file. ");
  }
  // A chain whose head is this record while it is live is corrupt (as when a failed un-delete
  // kept the old head): the record is really deleted, onto a chain begun afresh, rather than
  // passed over as if it were already on it.
  const bool live_head =
      (f.first_deleted & MAX_RECORD_NUMBER) == n && (get_u16(record) & DELETED_FLAG) == 0;
  if ((f.first_deleted & MAX_RECORD_NUMBER) != n || live_head) {
    uint16_t old_status = get_u16(record);
    int old_first = f.first_deleted;
    uint8_t* h = s.areas.file_ram.data();
    int next = live_head ? 0 : old_first & MAX_RECORD_NUMBER;
    put_u16(record, static_cast<uint16_t>(DELETED_FLAG | next));
    // The record is marked first and chained after: a crash between the two writes leaves a
    // deleted record outside the chain, never a chain through a live record.
    bool record_written = write_record(s, n, record);
    f.first_deleted = n;
    put_u16(h + HEADER_FIRST_DELETED, static_cast<uint16_t>(n));
    if (!record_written || !write_record(s, 0, h)) {
      // Put memory back, and the record too when only its mark reached the disk.
      put_u16(record, old_status);
      f.first_deleted = old_first;
      put_u16(h + HEADER_FIRST_DELETED, static_cast<uint16_t>(old_first));
      if (record_written) write_record(s, n, record);
      return 0;
    }
  }
  if (leave_index || f.index_name.empty()) return 0;
  return s.hooks.index_delete ? s.hooks.index_delete(s, n, record) : 0;
}

void check_record_count(Session& s) {
  ActiveFile& f = s.file;
  f.read_error_count = 0;
  // The check walks forwards through the window, whatever the task left set.
  bool backwards = f.read_backwards, single = f.single_record_mode;
  f.read_backwards = false;
  f.single_record_mode = false;
  hold_record_file(s, true);
  int k = 1;
  while (k <= f.record_count && read_record(s, k, false) != nullptr) ++k;
  hold_record_file(s, false);
  f.read_backwards = backwards;
  f.single_record_mode = single;

  if (k <= f.record_count) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ERROR: Only %d records found in file. ", k - 1);
    clear_bottom_line(s);
    put_string(s, buf);
    beep(s);
    press_space(s);
    clear_bottom_line(s);
    put_string(s, "Modify file header (Y/N) <N>");
    if (ask_yes_no(s) == 'Y') {
      int old_count = f.record_count;
      f.record_count = k - 1;
      put_header_fields(s);
      if (!write_record(s, 0, s.areas.file_ram.data())) {
        f.record_count = old_count;
        put_header_fields(s);
      } else if (s.hooks.record_file_changing) {
        // Keys of the records given up would stay in the index.
        s.hooks.record_file_changing(s, true);
      }
    }
  }
  f.read_error_count = 0;
  s.menu.menu_drawn = false;
}

int save_new_file(Session& s, int field_count) {
  const ActiveFile& f = s.file;
  // All three files are written whole under temporary names before any takes its own name;
  // the index goes first and marked not current, the record file last, and only then is the
  // index's mark cleared: a crash on the way leaves the old files, or the new ones with an
  // index that does not pass for current.
  std::vector<WholeFile> files;
  bool with_index = static_cast<bool>(s.hooks.empty_index_image);
  if (with_index) {
    files.push_back({f.index_file_path, {}});
    if (!s.hooks.empty_index_image(s, &files.back().bytes)) return 0;
  }
  files.push_back({f.form_file_path, {}});
  if (!form_file_image(s, field_count, &files.back().bytes)) return 0;
  files.push_back({f.record_file_path, {}});
  if (!empty_file_header(s, &files.back().bytes)) return report_disk_error(s, 1, " ");
  if (!write_whole_files(s, files)) return 0;
  take_empty_header(s, files.back().bytes);
  if (with_index && s.hooks.mark_index_current) s.hooks.mark_index_current(s);
  return 1;
}

}  // namespace vorn
