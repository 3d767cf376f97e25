// The console: the video buffer and the logical cursor, every character, cursor and keyboard
// operation, the device probes and the console's start and stop. All screen output and key
// input of the program goes through here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal.h"

namespace vorn {

struct Session;

enum BoxStyle { BOX_BLANK = 0, BOX_SINGLE = 1, BOX_DOUBLE = 2 };

constexpr int STATUS_LINE = 0;
constexpr int TOP_MESSAGE_LINE = 1;
constexpr int BOTTOM_MESSAGE_LINE = 24;

struct ConsoleState {
  Screen screen;  // the video buffer and the hardware cursor
  int cursor_row = 0;
  int cursor_col = 0;
  uint8_t attr_normal = 7;
  uint8_t attr_reverse = 112;
  uint8_t current_attr = 7;
  // The colours last chosen (-c, a parameter file, the parameter editor) as a normal
  // attribute. A monochrome console (NO_COLOR) keeps them here for the parameter file while it
  // shows only the plain attributes 7 and 112.
  uint8_t colour_attr = 7;
  bool monochrome = false;
  uint16_t video_segment = 0xB000;
  std::array<int, 25> row_offset{};
  bool snow_control = false;
  int cursor_bottom_line = 7;
  bool block_cursor = false;
  bool plus_is_enter = false;
  bool key_extended = false;
  bool keep_cursor_hidden = false;
  int wrap_column = 78;
  int saved_hw_row = 0;
  int saved_hw_col = 0;
  bool initialised = false;
  int pending_scan = -1;  // the second half of an extended key not yet read

  // Dialogue state.
  std::string screen_title = "               ";
  bool input_escaped = false;
};

// Output at the logical cursor with the current attribute.
void set_cursor(Session& s, int row, int col);
void put_char(Session& s, int code);
// The same on the console state itself, inline for the loops that draw a cell at a time (a
// form's data, every record).
inline void put_char(ConsoleState& c, int code) {
  if (c.cursor_row >= 0 && c.cursor_row < kScreenRows && c.cursor_col >= 0 &&
      c.cursor_col < kScreenCols) {
    c.screen.at(c.cursor_row, c.cursor_col) =
        static_cast<uint16_t>(c.current_attr << 8 | (code & 0xFF));
  }
  ++c.cursor_col;
}
void put_string(Session& s, const std::string& text);
// The same for a text that is already a C string (a literal), which then is not copied.
void put_string(Session& s, const char* text);
// n bytes from the cursor on, zero bytes shown as such (put_char for each).
void put_bytes(Session& s, const char* text, size_t n);
void put_char_wrap(Session& s, int code);
void draw_rule(Session& s);
void clear_to_bottom(Session& s, int first_row);
void clear_to_eol(Session& s);
void clear_top_line(Session& s);
void clear_bottom_line(Session& s);
void scroll_up(Session& s, int top, int left, int bottom, int right, int lines);
void scroll_down(Session& s, int top, int left, int bottom, int right, int lines);
void draw_box(Session& s, int left, int top, int right, int bottom, BoxStyle style);
void reverse_video(Session& s);
void normal_video(Session& s);
void set_colours(Session& s, char foreground, char background);
void beep(Session& s);

// Writes `text` at (row, col); a convenience used throughout.
void put_at(Session& s, int row, int col, const std::string& text);
void put_at(Session& s, int row, int col, const char* text);

// Cursor.
void cursor_on(Session& s);
void cursor_off(Session& s);
void save_hw_cursor(Session& s);
void restore_hw_cursor(Session& s);
void hw_cursor_left(Session& s);
void hw_cursor_right(Session& s);
void hw_cursor_up(Session& s);
void hw_cursor_down(Session& s);

// Keyboard.
int read_key(Session& s);
int poll_key(Session& s);
bool esc_pressed(Session& s);
bool shift_held(Session& s);
int keyboard_flags(Session& s);

// Devices.
bool printer_ready(Session& s);
bool serial_ready(Session& s);

// Start and stop.
void console_start(Session& s);
void console_init(Session& s);
void reset_screen(Session& s);

// Let the user's terminal catch up during long work (cheap; the terminal throttles).
void refresh_screen(Session& s);

// The critical-error handler: called by the DOS layer before a failing call returns.
void critical_error_handler(Session& s, bool device);

}  // namespace vorn
