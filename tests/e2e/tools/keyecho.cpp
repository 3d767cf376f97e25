// keyecho: shows every key the user's terminal delivers, one line each, as
// "<n>: ext=<0|1> code=<c> shift=<0|1>", newest at the bottom; 'q' ends it, 'h' hides or
// shows the cursor and 's' hands the terminal to a shell that reads one line. Row 1 shows a few
// colours and CP437 glyphs so that tests can check how cells reach the terminal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/curses_terminal.h"

namespace {

constexpr int kFirstKeyRow = 3;

void put_text(vorn::Screen& screen, int row, int col, const std::string& text, uint8_t attr) {
  for (unsigned char ch : text) {
    if (col >= vorn::kScreenCols) break;
    screen.at(row, col++) = static_cast<uint16_t>(attr << 8 | ch);
  }
}

void clear_row(vorn::Screen& screen, int row) {
  for (int c = 0; c < vorn::kScreenCols; ++c) screen.at(row, c) = 0x0720;
}

// Row 1: "blue red yellow-on-blue grey-on-bright-red" samples, then a box and a smiley in
// CP437, then the NUL code (shown as a blank) between two bars.
void draw_samples(vorn::Screen& screen) {
  put_text(screen, 1, 0, "B", 0x01);
  put_text(screen, 1, 1, "R", 0x04);
  put_text(screen, 1, 2, "Y", 0x1E);
  put_text(screen, 1, 3, "G", 0xC7);
  put_text(screen, 1, 5, "\xC9\xCD\xBB\x01", 0x07);
  put_text(screen, 1, 10, "|", 0x07);
  screen.at(1, 11) = 0x0700;
  put_text(screen, 1, 12, "|", 0x07);
}

}  // namespace

int main() {
  std::string error;
  std::unique_ptr<vorn::Terminal> terminal = vorn::make_curses_terminal(&error);
  if (!terminal) {
    std::fprintf(stderr, "keyecho: %s\n", error.c_str());
    return 2;
  }
  vorn::Screen screen;
  for (int r = 0; r < vorn::kScreenRows; ++r) clear_row(screen, r);
  put_text(screen, 0, 0, "keyecho ready: type keys, q ends", 0x07);
  draw_samples(screen);
  screen.cursor_row = 0;
  screen.cursor_col = 33;
  try {
    for (int n = 1;; ++n) {
      terminal->present(screen, true);
      if (!terminal->wait_for_key(-1)) continue;
      vorn::KeyEvent k = terminal->take_key();
      if (!k.extended && k.code == 'q') break;
      if (!k.extended && k.code == 's') {
        terminal->suspend();
        int rc = std::system("echo child is running; read line; echo \"child got $line\"; sleep 1");
        terminal->resume();
        if (rc != 0) return 3;
      }
      if (!k.extended && k.code == 'h') {
        bool hide = screen.cursor_visible();
        screen.cursor_start = hide ? 15 : 6;
        screen.cursor_end = hide ? 0 : 7;
      }
      // Scroll the key lines up by one and add the new one at the bottom.
      for (int r = kFirstKeyRow; r < vorn::kScreenRows - 1; ++r) {
        for (int c = 0; c < vorn::kScreenCols; ++c) screen.at(r, c) = screen.at(r + 1, c);
      }
      clear_row(screen, vorn::kScreenRows - 1);
      std::string line = std::to_string(n) + ": ext=" + (k.extended ? "1" : "0") +
                         " code=" + std::to_string(k.code) + " shift=" + (k.shift ? "1" : "0");
      put_text(screen, vorn::kScreenRows - 1, 0, line, 0x07);
    }
  } catch (const vorn::PowerOff& off) {
    return off.exit_status;
  }
  return 0;
}
