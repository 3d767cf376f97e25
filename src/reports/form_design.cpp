// The form report designer: the design's lines on screen rows 3 to 22, twenty at a time, typed
// over like a sheet of paper, with lines inserted and deleted, filled, edited as a line, and
// field numbers looked up by name.
#include "reports/form_design.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "form/form_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"
#include "view/pick_field.h"

namespace vorn {

namespace {

constexpr int VIEW_ROWS = 20;
constexpr int LAST_VIEW_OFFSET = 46;  // slot 65 is the last that can be shown
constexpr int CURSOR_EDGE = 66;
constexpr int FILL_COLUMNS = 79;  // F5 fills columns 0 to 78
constexpr int EDIT_WIDTH = 79;

// Does no range check: `n` must stay within 0 to DESIGN_SLOTS - 1.
uint8_t* slot(uint8_t* design, int n) {
  return design + static_cast<size_t>(n) * DESIGN_SLOT_SIZE;
}

// The two zero bytes after the text stop any scan that looks for the end of the line.
void blank_slot(uint8_t* line) {
  std::memset(line, ' ', DESIGN_TEXT);
  line[DESIGN_TEXT] = line[DESIGN_TEXT + 1] = 0;
}

// Works directly in the form report buffer and keeps no copy, so each edit is in the design at
// once. The cursor lives in s.form, and view_offset tells which slot the top row shows.
struct Designer {
  Session& s;
  uint8_t* design;
  bool new_design;
  int view_offset = 0;
  bool changed = false;

  // With the view at its lowest, offset 46, and the cursor on row 22, this gives 46 + 22 - 3 =
  // slot 65, the last one of the design.
  int cursor_slot() const { return view_offset + s.form.cursor_row - FORM_FIRST_ROW; }

  void prompts() {
    clear_top_line(s);
    put_string(s, new_design ? "Design form report:" : "Edit report:");
    clear_bottom_line(s);
    put_string(s, "[Esc Arr Tab Home Ret]  ");
    put_string(s, "F5:Line fill  F7:Name  F8:?name  F9:Edit  F10:Done");
  }

  // The visible slots; a backslash ends the design, and the rows below it stay empty.
  void draw() {
    bool ended = false;
    for (int row = 0; row < VIEW_ROWS; ++row) {
      set_cursor(s, FORM_FIRST_ROW + row, 0);
      clear_to_eol(s);
      // The row is cleared before this test, so old text below the end mark disappears from the
      // screen.
      if (ended) continue;
      const uint8_t* line = slot(design, view_offset + row);
      for (int c = 0; c < DESIGN_TEXT && line[c] != 0 && line[c] != '\n'; ++c) {
        put_char(s, line[c]);
        if (line[c] == DESIGN_END) {
          ended = true;
          break;
        }
      }
    }
  }

  void insert_line() {
    const int at = cursor_slot();
    // The ranges overlap, hence memmove. Inserting at slot 10 moves the 56 slots 10 to 65 down to
    // 11 to 66. The old slot 66 is lost, while the last design line waits in slot 66, where a
    // deletion can bring it back.
    std::memmove(slot(design, at + 1), slot(design, at),
                 static_cast<size_t>(DESIGN_SLOTS - 1 - at) * DESIGN_SLOT_SIZE);
    blank_slot(slot(design, at));
    draw();
  }

  void delete_line() {
    clear_top_line(s);
    put_string(s, "Press <Del> again to delete line. ");
    put_string(s, "(Use <F9> for char editing).");
    // Any key other than a second Del cancels the deletion, and that key is used up here.
    const int key = read_key(s);
    if (s.console.key_extended && key == SCAN_DEL) {
      const int at = cursor_slot();
      std::memmove(slot(design, at), slot(design, at + 1),
                   static_cast<size_t>(DESIGN_SLOTS - 1 - at) * DESIGN_SLOT_SIZE);
      // Slot 66 has just been copied to slot 65; blanking it makes the next deletion shift in an
      // empty line.
      blank_slot(slot(design, DESIGN_SLOTS - 1));
      draw();
    }
    prompts();
  }

  void line_fill() {
    clear_top_line(s);
    put_string(s, "Enter character for line fill:");
    const int key = read_key(s);
    if (!s.console.key_extended) {
      std::memset(slot(design, cursor_slot()), key, FILL_COLUMNS);
      draw();
    }
    clear_top_line(s);
  }

  // Writes the character to the buffer and the screen together, so no redraw is needed. In the
  // last column the cursor stays put and further typing overwrites that position.
  void type_at_cursor(int ch) {
    FormState& f = s.form;
    slot(design, cursor_slot())[f.cursor_col] = static_cast<uint8_t>(ch);
    put_at(s, f.cursor_row, f.cursor_col, std::string(1, static_cast<char>(ch)));
    if (f.cursor_col < FORM_LAST_COL) ++f.cursor_col;
  }

  void name_to_number() {
    clear_top_line(s);
    put_string(s, "Field name:");
    std::string buf;
    text_input(s, buf, 13, true);
    const int n = find_field(s, input_text(buf));
    if (n < 1 || n >= field_count(s)) {
      put_at(s, TOP_MESSAGE_LINE, 11, "Can't find name");
      return;
    }
    // The digits go in as if typed: field 12 puts "1" and "2" at the cursor and leaves it two
    // columns further on.
    for (char c : std::to_string(n).substr(0, 3)) type_at_cursor(c);
    clear_top_line(s);
  }

  // Reads the digits from the cursor to the right. In "[12]" the cursor on the 1 finds field 12,
  // on the 2 it finds field 2, and on the bracket it finds nothing and leaves the prompts alone.
  void number_to_name() {
    const uint8_t* line = slot(design, cursor_slot());
    int n = 0;
    for (int c = s.form.cursor_col; c < DESIGN_TEXT && line[c] >= '0' && line[c] <= '9'; ++c) {
      // The cap keeps a long run of digits from overflowing the int; any capped value still has to
      // pass the field count test below.
      n = std::min(n * 10 + (line[c] - '0'), 100000);
    }
    if (n < 1 || n >= field_count(s)) return;
    clear_top_line(s);
    put_string(s, "Field name: " + field_def(s, n).name);
  }

  void edit_cursor_line() {
    uint8_t* line = slot(design, cursor_slot());
    edit_line(s, s.form.cursor_row, line, EDIT_WIDTH);
    // The line editor pads with zero bytes; on the sheet they are blanks, so text typed after
    // them later is not cut off.
    for (int c = 0; c < DESIGN_TEXT; ++c) {
      if (line[c] == 0) line[c] = ' ';
    }
    draw();
    prompts();
  }

  void scroll(int by) {
    const int next = view_offset + by;
    // A step outside 0 to LAST_VIEW_OFFSET is ignored, which keeps cursor_slot within the design.
    if (next < 0 || next > LAST_VIEW_OFFSET) return;
    view_offset = next;
    draw();
  }

  bool run() {
    FormState& f = s.form;
    // Starts on the second row because the first line of a new design holds the page setup.
    f.cursor_row = FORM_FIRST_ROW + 1;
    f.cursor_col = 0;
    prompts();
    for (;;) {
      int key = move_form_cursor(s, false, view_offset, CURSOR_EDGE);
      bool ext = s.console.key_extended;
      // A Return that comes back from move_form_cursor takes the same path as Down and scrolls the
      // view by one line.
      if (!ext && key == KEY_RET) {
        key = SCAN_DOWN;
        ext = true;
      }
      if (ext) {
        switch (key) {
          case SCAN_UP:
            scroll(-1);
            break;
          case SCAN_DOWN:
            scroll(1);
            break;
          case SCAN_INS:
            insert_line();
            break;
          case SCAN_DEL:
            delete_line();
            break;
          case SCAN_F1:
            pick_field(s);
            clear_top_line(s);
            prompts();
            break;
          // The scan codes of the function keys follow each other, so SCAN_F1 + 4 is F5, and + 6,
          // + 7 and + 8 are F7, F8 and F9.
          case SCAN_F1 + 4:
            line_fill();
            break;
          case SCAN_F1 + 6:
            name_to_number();
            break;
          case SCAN_F1 + 7:
            number_to_name();
            break;
          case SCAN_F1 + 8:
            edit_cursor_line();
            break;
          case SCAN_F10:
            if (new_design && !changed) return false;
            finish_design(design);
            return true;
          default:
            // Keys with no meaning here are not typed into the design.
            beep(s);
            break;
        }
        continue;
      }
      if (key == KEY_ESC) {
        if (confirm_abort(s)) return false;
        prompts();
      } else if (key == KEY_BS) {
        // Steps back first, then blanks the position; the text to the right does not move. In
        // column 0 it blanks that column.
        if (f.cursor_col > 0) --f.cursor_col;
        slot(design, cursor_slot())[f.cursor_col] = ' ';
        put_at(s, f.cursor_row, f.cursor_col, " ");
        continue;
      }
      // Blanks do not count as a change, so F10 on a new sheet where only spaces were typed ends
      // as abandoned.
      if (new_design && key >= '!' && key <= '~') changed = true;
      type_at_cursor(key);
    }
  }
};

}  // namespace

// The pointer goes straight into the vector's storage and must not be kept across a resize of it.
uint8_t* design_buffer(Session& s) {
  std::vector<uint8_t>& b = s.areas.form_report_buffer;
  if (s.areas.form_report_usable <= 0 || b.size() < static_cast<size_t>(DESIGN_BYTES)) {
    return nullptr;
  }
  return b.data();
}

void finish_design(uint8_t* design) {
  for (int n = 0; n < DESIGN_SLOTS; ++n) {
    uint8_t* line = slot(design, n);
    line[DESIGN_TEXT] = line[DESIGN_TEXT + 1] = 0;
    // Works backwards from the last position. "Total" followed by blanks ends with `end` at 4, the
    // line feed at 5 and zeros behind it. A blank line leaves `end` at -1 and gets its line feed
    // at 0; a full line of 80 gets it at 80, in the first spare byte.
    int end = DESIGN_TEXT - 1;
    while (end >= 0 && (line[end] == ' ' || line[end] == 0)) line[end--] = 0;
    line[end + 1] = '\n';
  }
}

bool design_form_report(Session& s, bool new_design) {
  uint8_t* design = design_buffer(s);
  if (design == nullptr) return false;
  draw_status_line(s);
  if (new_design) {
    std::memset(design, ' ', DESIGN_BYTES);
    // Copied without its terminating zero, so the rest of the line stays blank and can be typed
    // on.
    std::memcpy(design, DEFAULT_PAGE_SETUP, std::strlen(DEFAULT_PAGE_SETUP));
  } else {
    // Undoes finish_design: zeros and line feeds become blanks, since draw() stops at either and
    // would hide text typed after them.
    for (int i = 0; i < DESIGN_BYTES; ++i) {
      if (design[i] == 0 || design[i] == '\n') design[i] = ' ';
    }
  }
  // Both branches above have put blanks in the two bytes after the text, so the zeros are set
  // again here.
  for (int n = 0; n < DESIGN_SLOTS; ++n)
    slot(design, n)[DESIGN_TEXT] = slot(design, n)[DESIGN_TEXT + 1] = 0;
  Designer d{s, design, new_design};
  d.draw();
  return d.run();
}

}  // namespace vorn
