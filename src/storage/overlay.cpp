#include "storage/overlay.h"

#include <algorithm>

#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

bool page_valid(int page) {
  return page >= 1 && page <= MAX_OVERLAY_PAGE;
}

long buffer_bytes(const Session& s) {
  return std::min(static_cast<long>(s.areas.overlay_buffer.size()), long{OVERLAY_SIZE});
}

// Byte 80 of a line is zero in a sound file; it is made so whatever the file held, so that every
// line ends inside its own bytes.
void terminate_lines(Session& s) {
  for (long at = OVERLAY_TEXT_WIDTH; at < buffer_bytes(s); at += OVERLAY_LINE_SIZE) {
    s.areas.overlay_buffer[static_cast<size_t>(at)] = 0;
  }
}

}  // namespace

int load_overlay(Session& s, int page) {
  ActiveFile& f = s.file;
  if (page_valid(page) && f.overlay_state[static_cast<size_t>(page)] == OVERLAY_MISSING) return 0;
  if (!page_valid(page)) {
    f.current_overlay = 0;
    return report_disk_error(s, 32, " Only screens 1 - 9 can have overlays.");
  }
  const std::string path = overlay_path(f.drive_prefix, f.form_name, page);
  // One overlay file is held open at a time: the one of the page last read.
  if (path != f.overlay_file_path) s.dos.release_held(f.overlay_file_path);
  f.overlay_file_path = path;
  if (buffer_bytes(s) <= 0 ||
      !read_block(s, f.overlay_file_path, s.areas.overlay_buffer.data(), buffer_bytes(s), 0)) {
    f.current_overlay = 0;
    return report_disk_error(s, 32, " No overlay found or bad file.");
  }
  terminate_lines(s);
  f.current_overlay = page;
  f.overlay_shown = false;
  return 1;
}

int write_overlay(Session& s, int page) {
  ActiveFile& f = s.file;
  if (!page_valid(page)) return report_disk_error(s, 32, " Only screens 1 - 9 can have overlays.");
  if (buffer_bytes(s) < OVERLAY_SIZE) return report_disk_error(s, 31, " File write error.");
  f.overlay_file_path = overlay_path(f.drive_prefix, f.form_name, page);
  return write_block(s, true, f.overlay_file_path, s.areas.overlay_buffer.data(), OVERLAY_SIZE, 0);
}

std::string overlay_line(const Session& s, int line) {
  std::string out;
  if (line < 0 || line >= OVERLAY_LINES) return out;
  long at = static_cast<long>(line) * OVERLAY_LINE_SIZE;
  for (long i = 0; i < OVERLAY_TEXT_WIDTH && at + i < buffer_bytes(s); ++i) {
    uint8_t c = s.areas.overlay_buffer[static_cast<size_t>(at + i)];
    if (c == 0) break;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace vorn
