/*
 * Finds a help entry by its two digits and shows it in a box over the lower part of the screen,
 * one page at a time. The text is read afresh for each request, first through the DOS layer and
 * then from the host directories. A key is waited for at the end of each page, and Esc there
 * leaves the entry early.
 */
#include "frame/help.h"

#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

// Help files are small; anything larger than this is not a help file.
constexpr long kMaxHelpFile = 1 << 20;

std::optional<std::string> read_dos_file(Session& s, const std::string& path) {
  int h = s.dos.open(path, 0);
  if (h < 0) return std::nullopt;
  DosFile file(s.dos, h);
  std::string data;
  char buf[4096];
  for (;;) {
    int n = s.dos.read(h, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    // Checked after each block, so an oversized file is given up early; read_help_file then tries
    // the next place.
    if (static_cast<long>(data.size()) > kMaxHelpFile) return std::nullopt;
  }
  return data;
}

std::optional<std::string> read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  std::string data = out.str();
  if (static_cast<long>(data.size()) > kMaxHelpFile) return std::nullopt;
  return data;
}

void blank_page(Session& s) {
  for (int row = 13; row <= 21; ++row) put_at(s, row, 1, std::string(76, ' '));
  set_cursor(s, 13, 1);
}

}  // namespace

std::optional<std::string> read_help_file(Session& s) {
  std::string path = s.startup.startup_dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  path += "vorn.hlp";
  if (auto data = read_dos_file(s, path)) return data;
  for (const std::string& dir : s.startup.help_dirs) {
    if (auto data = read_host_file(dir + "/vorn.hlp")) return data;
  }
  return std::nullopt;
}

void show_help_entry(Session& s, int item, int sub_item) {
  std::optional<std::string> file = read_help_file(s);
  if (!file) {
    clear_bottom_line(s);
    put_string(s, "Can't find help file. ");
    press_space(s);
    clear_bottom_line(s);
    return;
  }
  const std::string& text = *file;
  // Every '#' starts an entry header, also one met inside another entry's text.
  size_t pos = 0;
  bool found = false;
  while (!found && pos < text.size()) {
    if (text[pos++] != '#') continue;
    // Both digits must be present to be compared; a header cut off by the end of the text ends the
    // search.
    if (pos + 2 > text.size()) break;
    found = text[pos] == '0' + item && text[pos + 1] == '0' + sub_item;
    // Steps over the digits and the line end, on a match or not: for item 3, sub-item 1, "#31" and
    // CR LF leave pos on the first character of the entry's text. It may pass the end, which both
    // loops test for.
    pos += 4;
  }
  if (found) {
    draw_box(s, 0, 12, 78, 22, BOX_SINGLE);
    blank_page(s);
    bool done = false;
    while (!done && pos < text.size()) {
      unsigned char ch = static_cast<unsigned char>(text[pos++]);
      if (ch == '|') break;
      if (ch == '~') {
        clear_bottom_line(s);
        put_string(s, "Press <Space> for more, or <Esc> to return");
        int key = read_key(s);
        if (!s.console.key_extended && key == KEY_ESC) {
          done = true;
          break;
        }
        blank_page(s);
        pos += 2;
        continue;
      }
      put_char_wrap(s, ch);
      if (s.console.cursor_col == 0) set_cursor(s, s.console.cursor_row, 1);
    }
    if (!done) {
      clear_bottom_line(s);
      put_string(s, "Press <Space> to return");
      read_key(s);
    }
  }
  // The box may have covered the pull-down, so the next main_menu must draw everything again.
  s.menu.menu_drawn = false;
}

}  // namespace vorn
