// The session's loaded file: its names and paths, the header values the rest of the program
// reads, the record window in file RAM, the form and overlay state, and the flags that tell the
// main loop what to bring up to date after a task. The bytes themselves live in the buffers of
// memory_areas.h; this struct holds where things are in them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

struct Session;

// What is known of the overlay file of a form page.
constexpr int OVERLAY_UNTRIED = 0;
constexpr int OVERLAY_EXISTS = 1;
constexpr int OVERLAY_MISSING = -1;
constexpr int MAX_OVERLAY_PAGE = 9;

// A record file handle that is not held open.
constexpr int NO_RECORD_HANDLE = -2;

struct ActiveFile {
  std::string drive_prefix;  // "C:" or empty
  std::string file_name;     // empty: no file is active
  std::string form_name;
  std::string index_name;  // empty: the file has no active index
  std::string record_file_path;
  std::string index_file_path;
  std::string form_file_path;
  std::string overlay_file_path;

  // Mirrors of the header (record 0 in file RAM); whoever changes one changes both.
  std::string file_password;  // up to 8 characters; empty means none
  int record_size = 0;
  int record_count = 0;
  int first_deleted = 0;

  int read_error_count = 0;
  bool index_dirty = false;
  bool header_changed = false;
  bool read_backwards = false;

  // The record window: records window_first..window_last lie in file RAM from offset
  // record_size on. window_first > window_last means the window holds no record.
  int window_first = 1;
  int window_last = 0;
  int window_size = 0;      // records the window may hold
  int new_record_area = 0;  // offset in file RAM of the area where new records are built
  bool single_record_mode = false;
  bool record_file_held = false;
  int record_handle = NO_RECORD_HANDLE;
  // Records were written since the record file was last flushed to the disk.
  bool records_unsynced = false;

  // The advisory lock on the record file, held while the file is active (-1: none), so that
  // a second session cannot make it active too.
  int lock_handle = -1;
  // A session that only looks at files (the check command): nothing is written, and the lock
  // taken is a shared one.
  bool inspect_only = false;

  // The form: the counts taken at the last load of the form buffer.
  int field_count = 0;  // the first unused entry of the field table
  int calc_field_count = 0;
  int page_count = 0;  // the highest page of a field
  int form_version = 0;

  // Overlays: the state of pages 1 to 9 (entry 0 unused) and the page in the overlay buffer.
  std::array<int, MAX_OVERLAY_PAGE + 1> overlay_state{};
  int current_overlay = 0;  // 0: none

  // Whether the current form page and its overlay are on the screen.
  bool page_shown = false;
  bool overlay_shown = false;
};

// Loads the active file: form, index, header and the first record window, with their checks.
// 1 when the file is ready; 0 after the user was told why not.
int load_active_file(Session& s);
// The limits a loaded file must keep (form version, field count, record size, field layout,
// records against the index capacity); 1 or 0, after clearing the names on a refusal.
int check_file_limits(Session& s);

}  // namespace vorn
