// Screen overlays: the fixed text and boxes drawn behind form pages 1 to 9, one ".ov" file per
// page, 20 lines of 82 bytes for screen rows 3 to 22.
#pragma once

#include <string>

namespace vorn {

struct Session;

constexpr int OVERLAY_LINES = 20;
constexpr int OVERLAY_LINE_SIZE = 82;
constexpr int OVERLAY_TEXT_WIDTH = 80;
constexpr int OVERLAY_SIZE = OVERLAY_LINES * OVERLAY_LINE_SIZE;  // 1640
constexpr int OVERLAY_FIRST_ROW = 3;

// Reads the overlay of page p into the overlay buffer (a shorter file leaves the rest of the
// buffer as it was); 1 or 0. A page known to have none is not looked for again.
int load_overlay(Session& s, int page);
// Writes the overlay buffer as the overlay file of page p; 1 or 0.
int write_overlay(Session& s, int page);
// Line k (0-19) of the overlay buffer: its characters up to the first zero byte, at most 80.
std::string overlay_line(const Session& s, int line);

}  // namespace vorn
