/*
 * Derives the paths of the active file's companions from its names, and empties names, paths and
 * buffers when the file is dropped. The stored paths do not follow a changed name until
 * build_file_paths runs again. Clearing the active file ends in clear_file_names, which also gives
 * up the lock.
 */
#include "storage/file_names.h"

#include <algorithm>

#include "session.h"
#include "storage/file_lock.h"
#include "storage/record_file.h"

namespace vorn {

std::string file_path(const std::string& drive_prefix, const std::string& base,
                      const std::string& extension) {
  // Longer parts are cut: "C:", "CUSTOMERS" and ".fil" give "C:CUSTOMER.fil".
  return drive_prefix.substr(0, 2) + base.substr(0, 8) + extension.substr(0, 4);
}

std::string overlay_path(const std::string& drive_prefix, const std::string& form_name, int page) {
  // The remainder keeps the suffix to one digit, so page 10 gives ".ov0".
  return drive_prefix.substr(0, 2) + form_name.substr(0, 8) + ".ov" +
         static_cast<char>('0' + page % 10);
}

void build_file_paths(Session& s) {
  ActiveFile& f = s.file;
  // The files held open were those of the old names.
  release_held_files(s);
  f.record_file_path = file_path(f.drive_prefix, f.file_name, ".fil");
  f.index_file_path = file_path(f.drive_prefix, f.index_name, ".ndx");
  f.form_file_path = file_path(f.drive_prefix, f.form_name, ".scn");
  f.overlay_file_path = file_path(f.drive_prefix, f.form_name, ".ov1");
}

void clear_file_names(Session& s) {
  ActiveFile& f = s.file;
  // No file is active any more: another session may have it.
  release_file_lock(s);
  // The drive prefix is not cleared, so the next file's paths are built on the same drive.
  release_held_files(s);
  f.file_name.clear();
  f.form_name.clear();
  f.index_name.clear();
  f.record_file_path.clear();
  f.index_file_path.clear();
  f.form_file_path.clear();
  f.overlay_file_path.clear();
}

void clear_active_file(Session& s) {
  MemoryAreas& a = s.areas;
  std::fill(a.form_buffer.begin(), a.form_buffer.end(), uint8_t{0});
  std::fill(a.index_ram.begin(), a.index_ram.end(), uint8_t{0});
  std::fill(a.file_ram.begin(), a.file_ram.end(), uint8_t{0});
  // The zeroed file RAM holds no record any more.
  s.file.window_first = 1;
  s.file.window_last = 0;
  s.file.current_overlay = 0;
  clear_file_names(s);
}

}  // namespace vorn
