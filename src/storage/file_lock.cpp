#include "storage/file_lock.h"

#include "console/console.h"
#include "console/dialogue.h"
#include "session.h"

namespace vorn {

void show_file_in_use(Session& s) {
  clear_bottom_line(s);
  put_string(s, FILE_IN_USE);
  beep(s);
  press_space(s);
}

void release_file_lock(Session& s) {
  ActiveFile& f = s.file;
  if (f.lock_handle < 0) return;
  s.dos.close(f.lock_handle);
  f.lock_handle = -1;
}

int lock_record_file(Session& s) {
  ActiveFile& f = s.file;
  if (f.lock_handle >= 0 && s.dos.same_file(f.lock_handle, f.record_file_path)) return 1;
  release_file_lock(s);
  int handle = -1;
  // A session that only looks shares the file with other lookers, never with a writer.
  switch (s.dos.lock(f.record_file_path, !f.inspect_only, &handle)) {
    case LockResult::Held:
      f.lock_handle = handle;
      return 1;
    case LockResult::Busy:
      show_file_in_use(s);
      return 0;
    case LockResult::Unavailable:
      // A missing file fails its load with the load's own message; a file system without
      // locks leaves the files unguarded, as they always were.
      return 1;
  }
  return 1;
}

bool locked_elsewhere(Session& s, const std::string& path) {
  const ActiveFile& f = s.file;
  if (f.lock_handle >= 0 && s.dos.same_file(f.lock_handle, path)) return false;
  int handle = -1;
  LockResult r = s.dos.lock(path, true, &handle);
  if (r == LockResult::Held) s.dos.close(handle);
  return r == LockResult::Busy;
}

}  // namespace vorn
