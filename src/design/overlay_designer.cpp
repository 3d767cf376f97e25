#include "design/overlay_designer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/design_common.h"
#include "form/form_page.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/overlay.h"

namespace vorn {

namespace {

constexpr int kLastColumn = 78;

// The box characters of each style: top-left, top-right, bottom-left, bottom-right, horizontal,
// vertical (code page 437).
constexpr std::array<std::array<uint8_t, 6>, 3> kBoxChars = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
}};
enum { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, HORIZONTAL, VERTICAL };

bool buffer_ready(const Session& s) {
  return static_cast<long>(s.areas.overlay_buffer.size()) >= OVERLAY_SIZE;
}

// The byte of the overlay buffer behind screen cell (row, col), or null outside the work area.
uint8_t* overlay_cell(Session& s, int row, int col) {
  if (!buffer_ready(s) || row < OVERLAY_FIRST_ROW || row >= OVERLAY_FIRST_ROW + OVERLAY_LINES ||
      col < 0 || col >= OVERLAY_TEXT_WIDTH) {
    return nullptr;
  }
  return &s.areas.overlay_buffer[static_cast<size_t>((row - OVERLAY_FIRST_ROW) * OVERLAY_LINE_SIZE +
                                                     col)];
}

// Puts one character on the screen and into the overlay buffer.
void put_design_char(Session& s, int row, int col, uint8_t c) {
  uint8_t* cell = overlay_cell(s, row, col);
  if (cell == nullptr) return;
  *cell = c;
  set_cursor(s, row, col);
  put_char(s, c);
}

int read_box_style(Session& s) {
  clear_top_line(s);
  put_string(s, "0:erase  1:single line  2:double line ");
  for (;;) {
    int key = read_key(s);
    if (!s.console.key_extended && key >= '0' && key <= '2') return key - '0';
    beep(s);
  }
}

// Every position of the design holds a character while the designer runs.
void blanks_for_zeros(Session& s) {
  for (long i = 0; i < OVERLAY_SIZE; ++i) {
    uint8_t& c = s.areas.overlay_buffer[static_cast<size_t>(i)];
    if (c == 0) c = ' ';
  }
}

// Each line back in its stored form: trailing blanks and bytes 80 and 81 as zero bytes.
void trim_lines(Session& s) {
  for (int k = 0; k < OVERLAY_LINES; ++k) {
    uint8_t* line = &s.areas.overlay_buffer[static_cast<size_t>(k * OVERLAY_LINE_SIZE)];
    line[OVERLAY_TEXT_WIDTH] = 0;
    line[OVERLAY_TEXT_WIDTH + 1] = 0;
    for (int i = OVERLAY_TEXT_WIDTH - 1; i >= 0 && line[i] == ' '; --i) line[i] = 0;
  }
}

// The design starts from the stored overlay of the page when the user wants it; false when
// it starts empty.
bool start_from_stored(Session& s, int page) {
  char text[64];
  std::snprintf(text, sizeof text, "Use existing page %d overlay (Y/N)? <N>", page);
  top_message(s, text);
  if (ask_yes_no(s) != 'Y') {
    // The stored overlay must not show through the new design.
    s.file.overlay_shown = true;
    return false;
  }
  if (!load_overlay(s, page)) {
    top_message(s, "Can't find existing overlay.");
    press_space(s);
    return false;
  }
  draw_overlay(s, page);
  blanks_for_zeros(s);
  return true;
}

// F2: a box from the cursor to the opposite corner the user moves to.
void box_at_cursor(Session& s) {
  const int col1 = s.form.cursor_col, row1 = s.form.cursor_row;
  top_message(s, "Move cursor to opposite corner and press space bar");
  move_form_cursor(s, false, 0, 20);
  draw_overlay_box(s, col1, row1, s.form.cursor_col, s.form.cursor_row);
  clear_top_line(s);
}

// Runs the design until F10 (true) or a confirmed Esc (false).
bool design_loop(Session& s, int page) {
  FormState& form = s.form;
  design::set_designer(s, OVERLAY_FIRST_ROW, 0);
  for (;;) {
    int key = move_form_cursor(s, false, 0, 20);
    if (s.console.key_extended) {
      if (key == design::fkey(10)) return true;
      if (key == design::fkey(1) && page != 0) {
        // The guide shows names and data areas only: drawing the stored overlay would read
        // it into the buffer that holds the design.
        s.file.overlay_shown = true;
        show_page(s, false, nullptr);
      }
      if (key == design::fkey(2)) box_at_cursor(s);
      continue;
    }
    if (key == KEY_ESC) {
      if (confirm_abort(s)) return false;
    } else if (key == KEY_BS) {
      if (form.cursor_col > 0) {
        --form.cursor_col;
        put_design_char(s, form.cursor_row, form.cursor_col, ' ');
      }
    } else {
      put_design_char(s, form.cursor_row, form.cursor_col, static_cast<uint8_t>(key));
      // The designer cursor never passes column 78: typing there overwrites the last place.
      if (form.cursor_col < kLastColumn) ++form.cursor_col;
    }
  }
}

}  // namespace

int design_overlay(Session& s, int page) {
  ActiveFile& f = s.file;
  if (f.file_name.empty()) {
    top_message(s, "There is no active file.  ");
    beep(s);
    press_space(s);
    return 0;
  }
  if (page < 0 || page > MAX_OVERLAY_PAGE || !buffer_ready(s)) return 0;
  s.form.current_page = page == 0 ? 1 : page;
  draw_frame(s);
  if (page == 0 || !start_from_stored(s, page)) {
    std::fill_n(s.areas.overlay_buffer.begin(), OVERLAY_SIZE, uint8_t{' '});
  }
  top_message(s, "Create screen form overlay");
  bottom_message(s, std::string("[Esc Arr Tab Home Ret]  ") + (page != 0 ? "F1:Form  " : "") +
                        "F2:Box  F10:Done");
  const bool finished = design_loop(s, page);
  // From here on the buffer holds no page: whatever happens, the stored overlay is read anew
  // before it is drawn, and an unsaved design never passes for a stored one.
  f.current_overlay = 0;
  s.form.current_page = 0;
  if (!finished) return 0;

  trim_lines(s);
  const int stored_page = page == 0 ? 1 : page;
  bottom_message(s, "Save screen overlay (Y/N)? <Y>");
  int answer = ask_yes_no(s);
  if (answer != 'N' && answer != KEY_ESC) {
    write_overlay(s, stored_page);
    f.overlay_shown = false;
    f.overlay_state[static_cast<size_t>(stored_page)] = OVERLAY_EXISTS;
  }
  if (!load_overlay(s, stored_page)) {
    f.overlay_state[static_cast<size_t>(stored_page)] = OVERLAY_MISSING;
    return 0;
  }
  return 1;
}

void draw_overlay_box(Session& s, int col1, int row1, int col2, int row2) {
  if (col1 > col2) std::swap(col1, col2);
  if (row1 > row2) std::swap(row1, row2);
  const std::array<uint8_t, 6>& style = kBoxChars[static_cast<size_t>(read_box_style(s))];
  std::array<uint8_t, 6> ch = style;
  if (row1 == row2) ch.fill(style[HORIZONTAL]);
  if (col1 == col2) ch.fill(style[VERTICAL]);

  put_design_char(s, row1, col1, ch[TOP_LEFT]);
  for (int c = col1 + 1; c < col2; ++c) put_design_char(s, row1, c, ch[HORIZONTAL]);
  put_design_char(s, row1, col2, ch[TOP_RIGHT]);
  for (int r = row1 + 1; r < row2; ++r) put_design_char(s, r, col1, ch[VERTICAL]);
  put_design_char(s, row2, col1, ch[BOTTOM_LEFT]);
  for (int r = row1 + 1; r < row2; ++r) put_design_char(s, r, col2, ch[VERTICAL]);
  for (int c = col1 + 1; c < col2; ++c) put_design_char(s, row2, c, ch[HORIZONTAL]);
  put_design_char(s, row2, col2, ch[BOTTOM_RIGHT]);
}

}  // namespace vorn
