#include "console/dialogue.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

// The index header's eighth byte is '*' while the index is not current.
bool index_not_current(const Session& s) {
  return !s.file.index_name.empty() && s.areas.index_ram.size() > 7 && s.areas.index_ram[7] == '*';
}

// Pieces of a line made in a buffer: each returns the end, where a zero byte now stands.
char* append_text(char* at, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(at, text, n + 1);
  return at + n;
}

char* append_padded(char* at, const std::string& text, size_t width) {
  const size_t n = std::min(text.size(), width);
  std::memcpy(at, text.data(), n);
  std::memset(at + n, ' ', width - n);
  at[width] = 0;
  return at + width;
}

// A number as "%-*d" writes it (at most 11 characters), blanks after it up to `width`. The
// status line shows the page and field at every field of a form, and a format call took more
// than its drawing.
char* append_left_aligned(char* at, int value, size_t width) {
  char digits[12];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const size_t n = static_cast<size_t>(end - digits);
  std::memcpy(at, digits, n);
  if (n < width) std::memset(at + n, ' ', width - n);
  at += std::max(n, width);
  *at = 0;
  return at;
}

int line_input(Session& s, std::string& buffer, int n, bool echo, bool digits_only) {
  ConsoleState& c = s.console;
  c.input_escaped = false;
  buffer.assign(static_cast<size_t>(n < 0 ? 0 : n) + 1, '\0');
  s.console.screen.cursor_row = std::min(std::max(c.cursor_row, 0), kScreenRows - 1);
  s.console.screen.cursor_col = std::min(std::max(c.cursor_col, 0), kScreenCols - 1);
  int len = 0;
  // Where each echoed character was written: wrapped text stays on rows 22 and below, so the
  // cell before column 0 is not always on the row above.
  std::vector<std::pair<int, int>> cells;
  for (;;) {
    int key = read_key(s);
    bool ext = c.key_extended;
    if (!ext && (key == KEY_RET || key == KEY_ESC)) {
      buffer[static_cast<size_t>(len)] = '\0';
      if (key == KEY_ESC) {
        c.input_escaped = true;
        return 0;
      }
      return len;
    }
    bool accepted =
        digits_only ? ((key >= '0' && key <= '9') || key == '-') : (key >= 32 && key <= 126);
    if (!ext && accepted && len < n) {
      buffer[static_cast<size_t>(len++)] = static_cast<char>(key);
      if (echo) {
        cells.emplace_back(c.cursor_row, c.cursor_col);
        put_char_wrap(s, key);
        set_cursor(s, c.cursor_row, c.cursor_col);
      }
      continue;
    }
    if (!ext && key == KEY_BS && len > 0) {
      buffer[static_cast<size_t>(--len)] = '\0';
      if (echo) {
        auto [row, col] = cells.back();
        cells.pop_back();
        set_cursor(s, row, col);
        put_char(s, ' ');
        set_cursor(s, row, col);
      }
      continue;
    }
    beep(s);
  }
}

}  // namespace

void draw_status_line(Session& s) {
  ConsoleState& c = s.console;
  uint8_t saved = c.current_attr;
  normal_video(s);
  // Made in place, without strings: the status line is drawn for every record a form shows.
  // Each part is written as a C string, so a zero byte ends it as it would a string's.
  char line[40];
  char* at = append_padded(line, s.file.file_name, 8);
  at = append_text(at, " / ");
  at = append_padded(at, s.file.index_name, 8);
  append_text(at, "            ");
  put_at(s, STATUS_LINE, 0, line);
  if (index_not_current(s)) put_at(s, STATUS_LINE, 10, "*");
  set_cursor(s, STATUS_LINE, 31);
  reverse_video(s);
  append_padded(line, c.screen_title, 15);
  put_string(s, line);
  normal_video(s);
  if (s.form.current_page != 0 && s.loop.current_task != 0) {
    at = append_text(line, "Page:");
    at = append_left_aligned(at, s.form.current_page, 3);
    at = append_text(at, "  Field:");
    append_left_aligned(at, s.form.current_field, 3);
    put_at(s, STATUS_LINE, 60, line);
  }
  c.current_attr = saved;
}

void top_message(Session& s, const std::string& text) {
  clear_top_line(s);
  put_string(s, text);
}

void bottom_message(Session& s, const std::string& text) {
  clear_bottom_line(s);
  put_string(s, text);
}

void draw_frame(Session& s) {
  set_cursor(s, 0, 0);
  clear_to_bottom(s, 0);
  draw_status_line(s);
  set_cursor(s, 2, 0);
  draw_rule(s);
  set_cursor(s, 23, 0);
  draw_rule(s);
  s.file.page_shown = false;
  s.file.overlay_shown = false;
}

void update_page_field(Session& s, int page, int field) {
  ConsoleState& c = s.console;
  int row = c.cursor_row, col = c.cursor_col;
  char number[12];
  append_left_aligned(number, page, 3);
  put_at(s, STATUS_LINE, 65, number);
  append_left_aligned(number, field, 3);
  put_at(s, STATUS_LINE, 76, number);
  set_cursor(s, row, col);
}

int text_input(Session& s, std::string& buffer, int n, bool echo) {
  return line_input(s, buffer, n, echo, false);
}

int number_input(Session& s, std::string& buffer, int n) {
  normal_video(s);
  return line_input(s, buffer, n, true, true);
}

int ask_yes_no(Session& s) {
  ConsoleState& c = s.console;
  set_cursor(s, c.cursor_row, c.cursor_col - 2);
  for (;;) {
    int key = read_key(s);
    if (!c.key_extended) {
      if (key >= 'a' && key <= 'z') key -= 32;
      if (key == 'Y' || key == 'N') {
        int row = c.cursor_row, col = c.cursor_col;
        put_char(s, key);
        set_cursor(s, row, col);
        return key;
      }
      if (key == KEY_RET || key == KEY_ESC) return key;
    }
    beep(s);
  }
}

void press_space(Session& s) {
  put_string(s, " Press space bar.");
  set_cursor(s, s.console.cursor_row, s.console.cursor_col);
  while (read_key(s) > 32) {
  }
}

long decimal_value(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 100000000) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string input_text(const std::string& buffer) {
  return std::string(buffer.c_str());
}

int enter_number(Session& s) {
  clear_top_line(s);
  put_string(s, "Enter number & Ret: ");
  std::string buf;
  // The digits typed before an Esc stay in the buffer; they are not an answer.
  if (number_input(s, buf, 5) == 0) return 0;
  return static_cast<int>(decimal_value(input_text(buf)));
}

int enter_character(Session& s) {
  clear_top_line(s);
  put_string(s, "Enter character & Ret: ");
  std::string buf;
  if (text_input(s, buf, 1, true) == 0) return 0;
  return static_cast<unsigned char>(buf[0]);
}

}  // namespace vorn
