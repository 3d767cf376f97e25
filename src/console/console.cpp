/*
 * Keeps the screen as an array of character and attribute cells, draws into it, and reads keys the
 * way DOS delivers them. Output goes to the logical cursor with current_attr and reaches the
 * terminal when read_key, poll_key, esc_pressed or refresh_screen presents the cells. The hardware
 * cursor is separate: put_char and put_bytes move just the logical one, while set_cursor moves
 * both. Keys come through dos_read_char, which hands out an extended key in two halves by way of
 * pending_scan. console_init sets the attributes and hooks the critical errors of the DOS and
 * device layers, so it has to run before those layers can report one to the user.
 */
#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

// A cell has its attribute in the high byte and its character in the low one, as in text-mode
// video memory: attribute 7 gives 0x0720.
uint16_t blank_cell(uint8_t attr) {
  return static_cast<uint16_t>(attr << 8 | ' ');
}

// The hardware cursor is clamped to the screen, whereas the logical cursor may stand outside it
// and has its output clipped instead.
void set_hw_cursor(Session& s, int row, int col) {
  s.console.screen.cursor_row = std::clamp(row, 0, kScreenRows - 1);
  s.console.screen.cursor_col = std::clamp(col, 0, kScreenCols - 1);
}

// n cells made `cell`, four at a time: the whole screen below the title is blanked for every
// record a form shows.
void fill_cells(uint16_t* at, size_t n, uint16_t cell) {
  // The multiplication repeats the cell in all four 16-bit parts, 0x0720 becoming
  // 0x0720072007200720. It is stored with memcpy because `at` need not lie on an 8-byte boundary.
  const uint64_t four = cell * 0x0001000100010001ULL;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(at + i, &four, sizeof four);
  for (; i < n; ++i) at[i] = cell;
}

// Fill a window with blanks of `attr` (the BIOS scroll with a line count of 0).
void blank_window(Session& s, int top, int left, int bottom, int right, uint8_t attr) {
  // A window partly off the screen is cut to the part that shows; one wholly outside ends up with
  // top > bottom or left > right and draws nothing.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenCols - 1);
  if (top > bottom || left > right) return;
  const uint16_t blank = blank_cell(attr);
  uint16_t* cells = s.console.screen.cells.data();
  if (left == 0 && right == kScreenCols - 1) {
    // Whole rows lie one after the other: one fill, as every form page is drawn.
    fill_cells(cells + top * kScreenCols, static_cast<size_t>(bottom - top + 1) * kScreenCols,
               blank);
    return;
  }
  for (int r = top; r <= bottom; ++r) {
    fill_cells(cells + r * kScreenCols + left, static_cast<size_t>(right - left + 1), blank);
  }
}

// The BIOS scroll: `lines` > 0 moves the window's contents up, < 0 down; the lines that come
// in are blank with the current attribute. A count of 0, or one the window cannot hold, blanks
// the whole window.
void scroll_window(Session& s, int top, int left, int bottom, int right, int lines) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenCols - 1);
  if (top > bottom || left > right) return;
  int count = std::abs(lines);
  // The count is compared with the height after clipping, so the copy loops below always have at
  // least one row to move.
  if (count == 0 || count >= bottom - top + 1) {
    blank_window(s, top, left, bottom, right, s.console.current_attr);
    return;
  }
  Screen& scr = s.console.screen;
  if (lines > 0) {
    for (int r = top; r <= bottom - count; ++r) {
      for (int c = left; c <= right; ++c) scr.at(r, c) = scr.at(r + count, c);
    }
    blank_window(s, bottom - count + 1, left, bottom, right, s.console.current_attr);
  } else {
    // Moving down needs the opposite order, from the bottom up, for the same reason.
    for (int r = bottom; r >= top + count; --r) {
      for (int c = left; c <= right; ++c) scr.at(r, c) = scr.at(r - count, c);
    }
    blank_window(s, top, left, top + count - 1, right, s.console.current_attr);
  }
}

// DOS console input (function 07h): an extended key comes as 0, then its scan code.
int dos_read_char(Session& s) {
  ConsoleState& c = s.console;
  // The scan code left by the previous call comes before any new key. The value -1 marks that none
  // is held, since 0 and up are taken as codes.
  if (c.pending_scan >= 0) {
    int scan = c.pending_scan;
    c.pending_scan = -1;
    return scan;
  }
  KeyEvent key = s.terminal.take_key();
  if (key.extended) {
    c.pending_scan = key.code;
    return 0;
  }
  return key.code;
}

// A held scan code counts as a waiting key; otherwise read_key would start a wait between the two
// halves of one key.
bool dos_key_ready_for_poll(Session& s) {
  return s.console.pending_scan >= 0 || s.terminal.key_waiting(true);
}

// Shows the Num Lock state at the right end of row 23, where draw_frame puts a rule: "---" simply
// gives the rule its dashes back. The logical cursor is borrowed for this and put back, so that
// waiting for a key does not move the caller's output position.
void draw_num_lock(Session& s, bool on) {
  ConsoleState& c = s.console;
  const char* text = on ? "NUM" : "---";
  // It is drawn at every key wait, and mostly stands there already: then only the cursor's
  // shape is set again.
  bool drawn = true;
  for (int i = 0; i < 3 && drawn; ++i) {
    drawn = c.screen.at(23, 76 + i) == static_cast<uint16_t>(c.current_attr << 8 | text[i]);
  }
  if (drawn) {
    cursor_off(s);
    if (!c.keep_cursor_hidden) cursor_on(s);
    return;
  }
  int row = c.cursor_row, col = c.cursor_col;
  int hw_row = c.screen.cursor_row, hw_col = c.screen.cursor_col;
  cursor_off(s);
  c.cursor_row = 23;
  c.cursor_col = 76;
  put_string(s, text);
  c.cursor_row = row;
  c.cursor_col = col;
  set_hw_cursor(s, hw_row, hw_col);
  if (!c.keep_cursor_hidden) cursor_on(s);
}

}  // namespace

// The logical position is stored as given, even off the screen; just the hardware cursor is
// clamped.
void set_cursor(Session& s, int row, int col) {
  s.console.cursor_row = row;
  s.console.cursor_col = col;
  set_hw_cursor(s, row, col);
}

void put_char(Session& s, int code) {
  put_char(s.console, code);
}

void put_bytes(Session& s, const char* text, size_t n) {
  // As put_char one byte after the other, with the row looked at once: every form, message
  // and status line goes through here.
  ConsoleState& c = s.console;
  const long col = c.cursor_col;
  if (c.cursor_row >= 0 && c.cursor_row < kScreenRows) {
    // Clipping skips text but still counts it. At column 76 six bytes fill columns 76-79 and leave
    // the cursor at 82; at column -2 the first two bytes are dropped and the third lands in column
    // 0.
    const long first = std::max(col, 0L);
    const long last = std::min(col + static_cast<long>(n), static_cast<long>(kScreenCols));
    const uint16_t attr = static_cast<uint16_t>(c.current_attr << 8);
    uint16_t* cells = &c.screen.at(c.cursor_row, 0);
    for (long x = first; x < last; ++x) {
      cells[x] = static_cast<uint16_t>(attr | static_cast<unsigned char>(text[x - col]));
    }
  }
  c.cursor_col = static_cast<int>(col + static_cast<long>(n));
}

void put_string(Session& s, const std::string& text) {
  put_string(s, text.c_str());
}

void put_string(Session& s, const char* text) {
  put_bytes(s, text, std::strlen(text));
}

void put_at(Session& s, int row, int col, const std::string& text) {
  set_cursor(s, row, col);
  put_string(s, text);
}

void put_at(Session& s, int row, int col, const char* text) {
  set_cursor(s, row, col);
  put_string(s, text);
}

// Writes a character and moves to a new line once the cursor passes wrap_column. With 78, a
// character in column 78 leaves the cursor at 79 and wraps. Row 22 is the last row it moves to, so
// further text starts again at column 0 of that same row.
void put_char_wrap(Session& s, int code) {
  ConsoleState& c = s.console;
  auto new_line = [&] {
    if (c.cursor_row < 22) ++c.cursor_row;
    c.cursor_col = 0;
    set_hw_cursor(s, c.cursor_row, c.cursor_col);
  };
  if (code == '\n') {
    new_line();
    return;
  }
  if (code == '\r') return;
  put_char(s, code);
  if (c.cursor_col > c.wrap_column) new_line();
}

void draw_rule(Session& s) {
  static constexpr char kRule[] =
      "-------------------------------------------------------------------------------";
  static_assert(sizeof kRule == 80);
  // The rule is 79 cells wide, so when drawn from column 0 it leaves column 79 as it was.
  put_bytes(s, kRule, 79);
}

// Blanks with attr_normal even in reverse video. The logical cursor stays where it was, and the
// hardware cursor is brought back to it.
void clear_to_bottom(Session& s, int first_row) {
  blank_window(s, first_row, 0, kScreenRows - 1, kScreenCols - 1, s.console.attr_normal);
  set_hw_cursor(s, s.console.cursor_row, s.console.cursor_col);
}

// With the cursor past the last column, as after a full row of text, the window is empty and
// nothing is blanked.
void clear_to_eol(Session& s) {
  const ConsoleState& c = s.console;
  if (c.cursor_row < 0 || c.cursor_row >= kScreenRows) return;
  blank_window(s, c.cursor_row, std::max(c.cursor_col, 0), c.cursor_row, kScreenCols - 1,
               c.attr_normal);
}

void clear_top_line(Session& s) {
  set_cursor(s, TOP_MESSAGE_LINE, 0);
  clear_to_eol(s);
}

void clear_bottom_line(Session& s) {
  set_cursor(s, BOTTOM_MESSAGE_LINE, 0);
  clear_to_eol(s);
}

void scroll_up(Session& s, int top, int left, int bottom, int right, int lines) {
  scroll_window(s, top, left, bottom, right, lines);
}

// The count is negated here, so callers of both scroll functions pass a positive number of lines.
void scroll_down(Session& s, int top, int left, int bottom, int right, int lines) {
  scroll_window(s, top, left, bottom, right, -lines);
}

// The coordinates come as left, top, right, bottom, unlike the top, left order of the scroll
// functions. BOX_BLANK draws the same outline in blanks, which erases a box; the inside is left
// alone in every style.
void draw_box(Session& s, int left, int top, int right, int bottom, BoxStyle style) {
  static constexpr uint8_t kChars[3][6] = {
      {32, 32, 32, 32, 32, 32},
      {218, 191, 192, 217, 196, 179},
      {201, 187, 200, 188, 205, 186},
  };
  // Each row holds top left, top right, bottom left, bottom right, horizontal and vertical, in
  // code page 437. The clamp keeps an out-of-range style inside the table.
  const uint8_t* ch = kChars[std::clamp(static_cast<int>(style), 0, 2)];
  set_cursor(s, top, left);
  put_char(s, ch[0]);
  for (int c = left + 1; c < right; ++c) put_char(s, ch[4]);
  put_char(s, ch[1]);
  for (int r = top + 1; r < bottom; ++r) {
    set_cursor(s, r, right);
    put_char(s, ch[5]);
  }
  set_cursor(s, bottom, right);
  put_char(s, ch[3]);
  for (int r = top + 1; r < bottom; ++r) {
    set_cursor(s, r, left);
    put_char(s, ch[5]);
  }
  set_cursor(s, bottom, left);
  put_char(s, ch[2]);
  for (int c = left + 1; c < right; ++c) put_char(s, ch[4]);
}

void reverse_video(Session& s) {
  s.console.current_attr = s.console.attr_reverse;
}
void normal_video(Session& s) {
  s.console.current_attr = s.console.attr_normal;
}

void set_colours(Session& s, char foreground, char background) {
  // '0'-'9' give 0-9 and ':' to '?' give 10-15; anything else is kept inside a nibble.
  int f = (foreground - '0') & 15;
  // Reverse swaps the two nibbles: foreground '?' and background '1' give 15 and 1, so normal is 1
  // * 16 + 15 = 31 and reverse is 15 * 16 + 1 = 241.
  int b = (background - '0') & 15;
  ConsoleState& c = s.console;
  c.colour_attr = static_cast<uint8_t>(b * 16 + f);
  if (!c.monochrome) {
    c.attr_normal = static_cast<uint8_t>(b * 16 + f);
    c.attr_reverse = static_cast<uint8_t>(f * 16 + b);
  }
  c.current_attr = c.attr_normal;
}

void beep(Session& s) {
  s.terminal.beep();
}

void cursor_on(Session& s) {
  ConsoleState& c = s.console;
  c.screen.cursor_end = c.cursor_bottom_line;
  c.screen.cursor_start = c.block_cursor ? 0 : c.cursor_bottom_line - 2;
}

// A start line beyond the end line is how text-mode hardware is told to show no cursor.
void cursor_off(Session& s) {
  s.console.screen.cursor_start = 15;
  s.console.screen.cursor_end = 0;
}

// There is one saved position, so a second save before the restore replaces the first.
void save_hw_cursor(Session& s) {
  s.console.saved_hw_row = s.console.screen.cursor_row;
  s.console.saved_hw_col = s.console.screen.cursor_col;
}

void restore_hw_cursor(Session& s) {
  set_hw_cursor(s, s.console.saved_hw_row, s.console.saved_hw_col);
}

// The clamp stops these moves at the screen edge: left from column 0 stays there and does not go
// to the row above.
void hw_cursor_left(Session& s) {
  set_hw_cursor(s, s.console.screen.cursor_row, s.console.screen.cursor_col - 1);
}
void hw_cursor_right(Session& s) {
  set_hw_cursor(s, s.console.screen.cursor_row, s.console.screen.cursor_col + 1);
}
void hw_cursor_up(Session& s) {
  set_hw_cursor(s, s.console.screen.cursor_row - 1, s.console.screen.cursor_col);
}
void hw_cursor_down(Session& s) {
  set_hw_cursor(s, s.console.screen.cursor_row + 1, s.console.screen.cursor_col);
}

// Waits for a key and returns its code, or the scan code with key_extended set. Callers must look
// at key_extended before comparing the result, as both kinds share the same numbers. Alt-C and
// Ctrl-P are handled here and never returned.
int read_key(Session& s) {
  ConsoleState& c = s.console;
  for (;;) {
    c.key_extended = false;
    // A key typed ahead is returned at once, without the indicator. Otherwise the wait has
    // begun: the indicator is drawn and the cursor shown, and redrawn when Num Lock changes.
    if (!dos_key_ready_for_poll(s)) {
      bool shown = s.terminal.num_lock();
      draw_num_lock(s, shown);
      s.terminal.present(c.screen, true);
      // The wait ends now and then without a key so that a change of Num Lock can be noticed and
      // redrawn.
      while (!s.terminal.wait_for_key(100)) {
        if (s.terminal.num_lock() != shown) {
          shown = !shown;
          draw_num_lock(s, shown);
          s.terminal.present(c.screen, true);
        }
      }
    }
    int ch = dos_read_char(s);
    if (ch == 0) {
      c.key_extended = true;
      int scan = dos_read_char(s);
      if (scan == SCAN_ALT_C) {
        // The new shape is applied at once only if the cursor shows; a hidden one takes it at the
        // next cursor_on.
        bool visible = c.screen.cursor_visible();
        c.block_cursor = !c.block_cursor;
        if (visible) cursor_on(s);
        continue;
      }
      cursor_off(s);
      return scan;
    }
    if (ch == KEY_CTRL_P) {
      c.plus_is_enter = !c.plus_is_enter;
      continue;
    }
    cursor_off(s);
    // Holding shift lets a real '+' be typed while '+' stands for Enter.
    if (ch == '+' && c.plus_is_enter && !s.terminal.shift_held()) return KEY_RET;
    return ch;
  }
}

// Returns without waiting. A 0 means either no key or the first half of an extended key, whose
// scan code the next read then delivers.
int poll_key(Session& s) {
  s.terminal.present(s.console.screen, false);
  if (!dos_key_ready_for_poll(s)) return 0;
  return dos_read_char(s);
}

// Takes one waiting key whatever it is, so a key other than Esc is used up by the check.
bool esc_pressed(Session& s) {
  s.terminal.present(s.console.screen, false);
  if (!dos_key_ready_for_poll(s)) return false;
  int ch = dos_read_char(s);
  if (ch == 0) {
    s.console.pending_scan = -1;  // the whole key is consumed
    return false;
  }
  return ch == KEY_ESC;
}

bool shift_held(Session& s) {
  return s.terminal.shift_held();
}

int keyboard_flags(Session& s) {
  // The bits follow the BIOS keyboard flags: 0x20 for Num Lock, 0x03 for both shift keys, because
  // the terminal does not tell left from right.
  return (s.terminal.num_lock() ? 0x20 : 0) | (s.terminal.shift_held() ? 0x03 : 0);
}

bool printer_ready(Session& s) {
  return s.devices.ready(DeviceId::Printer);
}
bool serial_ready(Session& s) {
  return s.devices.ready(DeviceId::Serial);
}

void refresh_screen(Session& s) {
  s.terminal.present(s.console.screen, false);
}

void console_init(Session& s) {
  ConsoleState& c = s.console;
  // This machine is always a DOS 3 or later with a colour EGA/VGA in text mode 3: no snow,
  // video at B800h, an eight-line cursor cell.
  for (int r = 0; r < kScreenRows; ++r) c.row_offset[static_cast<size_t>(r)] = r * 160;
  c.attr_normal = 7;
  c.attr_reverse = 112;
  c.current_attr = 7;
  c.colour_attr = 7;
  c.video_segment = 0xB800;
  c.snow_control = false;
  c.cursor_bottom_line = 7;
  c.initialised = true;
  // The handlers hold a reference to the session, which therefore has to stay at its address for
  // as long as they can be called.
  s.dos.critical_error = [&s](bool device) { critical_error_handler(s, device); };
  s.devices.critical_error = [&s](bool device) { critical_error_handler(s, device); };
  c.block_cursor = false;
}

void console_start(Session& s) {
  // The set-up is skipped once done, so colours chosen since then survive another start.
  if (!s.console.initialised) console_init(s);
  s.console.block_cursor = false;
  cursor_off(s);
}

void reset_screen(Session& s) {
  // Setting text mode 3 clears the screen and homes the cursor.
  for (auto& cell : s.console.screen.cells) cell = blank_cell(7);
  s.console.screen.cursor_row = 0;
  s.console.screen.cursor_col = 0;
  s.console.block_cursor = false;
  cursor_on(s);
}

// Shows the error and holds the failing call until a key is pressed. The logical cursor is left at
// the start of the bottom line, not where it stood before.
void critical_error_handler(Session& s, bool device) {
  clear_bottom_line(s);
  put_string(s, device ? "Device error. " : "Disk problem - fix and retry. ");
  press_space(s);
  clear_bottom_line(s);
}

}  // namespace vorn
