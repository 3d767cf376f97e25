// The session's loaded file: its names and paths, the header values the rest of the program
// reads, and the flags that tell the main loop what to bring up to date after a task.
#pragma once

#include <string>

namespace vorn {

struct ActiveFile {
  std::string drive_prefix;  // "C:" or empty
  std::string file_name;     // empty: no file is active
  std::string form_name;
  std::string index_name;    // empty: the file has no active index
  std::string record_file_path;
  std::string index_file_path;
  std::string form_file_path;
  std::string overlay_file_path;

  std::string file_password;  // up to 8 characters; empty means none
  int record_size = 0;
  int record_count = 0;
  int read_error_count = 0;
  bool index_dirty = false;
  bool header_changed = false;
  bool read_backwards = false;

  // Whether the current form page and its overlay are on the screen.
  bool page_shown = false;
  bool overlay_shown = false;
};

}  // namespace vorn
