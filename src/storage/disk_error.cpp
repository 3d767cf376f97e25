/*
 * Tells the user of disk failures, and keeps the cursor out of the way while a disk operation
 * runs.
 */
#include "storage/disk_error.h"

#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "session.h"

namespace vorn {

int report_disk_error(Session& s, int code, const std::string& message) {
  // A message like " 6.1 Bad screen load. " ends here unseen outside debug mode, so
  // load_active_file follows it with one that has no leading blank.
  if (!message.empty() && message[0] == ' ' && !s.startup.debug_mode) return 0;
  char buf[160];
  // The mask prints a code of -1 as 65535.
  std::snprintf(buf, sizeof buf, "ERROR [%s:%d-%d]  ", message.c_str(), s.loop.current_task,
                code & 0xFFFF);
  clear_bottom_line(s);
  put_string(s, buf);
  beep(s);
  press_space(s);
  return 0;
}

DiskCursor::DiskCursor(Session& s)
    : s_(s),
      row_(s.console.cursor_row),
      col_(s.console.cursor_col),
      hw_row_(s.console.screen.cursor_row),
      hw_col_(s.console.screen.cursor_col),
      start_(s.console.screen.cursor_start),
      end_(s.console.screen.cursor_end) {
  cursor_off(s);
  set_cursor(s, 19, 0);
  s.console.cursor_row = row_;
  s.console.cursor_col = col_;
}

// An inner guard puts back the parked cursor it found; the outermost one restores the caller's.
DiskCursor::~DiskCursor() {
  s_.console.cursor_row = row_;
  s_.console.cursor_col = col_;
  s_.console.screen.cursor_row = hw_row_;
  s_.console.screen.cursor_col = hw_col_;
  s_.console.screen.cursor_start = start_;
  s_.console.screen.cursor_end = end_;
}

}  // namespace vorn
