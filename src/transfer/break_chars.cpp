/*
 * Shows, confirms and edits the three break characters in s.transfer.breaks, the same values the
 * export reads while it writes fields and records. confirm_break_chars puts them on one line and
 * opens the menu on a refusal; the menu redraws itself after each choice, so a new value shows at
 * once. Edits go straight into the shared state, with no copy to return to, and the combination is
 * tested when item 0 is chosen.
 */
#include "transfer/break_chars.h"

#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

constexpr int kMenuColumn = 28;
constexpr int kFirstItemRow = 5;
constexpr int kPromptRow = 22;
constexpr int kPromptColumn = 16;

// "{...}" of a menu item: the value, then the closing brace.
std::string braced(int c, bool crlf) {
  std::string out(1, '{');
  out += break_char_text(c, crlf);
  out += '}';
  return out;
}

void draw_menu(Session& s) {
  const BreakChars& b = s.transfer.breaks;
  s.console.screen_title = "SET BREAK CHARS";
  draw_frame(s);
  if (s.transfer.transfer_mode == TRANSFER_IN) {
    put_at(s, TOP_MESSAGE_LINE, 0, "Break characters must match file to be loaded.");
  }
  // The place in this array fixes the number: items[i] is shown as i + 1. A change of order must
  // also be made in chosen_item and in the switch of break_chars_menu.
  const std::string items[] = {
      "Field break  " + braced(b.field_break, true),
      "Delimiter    " + braced(b.delimiter, false),
      "Record break " + braced(b.record_break, true),
      "Set defaults",
      "NULL breaks",
  };
  char buf[48];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(buf, sizeof buf, "%d. %.30s", i + 1, items[i].c_str());
    put_at(s, kFirstItemRow + i, kMenuColumn, buf);
  }
  put_at(s, kFirstItemRow + 5, kMenuColumn, "0. Exit");
}

// The item a key chooses: its digit, or the first letter of its text; -1 for none.
int chosen_item(int key) {
  // Letters must arrive in upper case; the menu sees to that. 'R' and '3' both give 3, while '7'
  // gives -1.
  switch (key) {
    case 'E':
      return 0;
    case 'F':
      return 1;
    case 'D':
      return 2;
    case 'R':
      return 3;
    case 'S':
      return 4;
    case 'N':
      return 5;
    default:
      return key >= '0' && key <= '5' ? key - '0' : -1;
  }
}

// Reads one key for a break character. Ret (and Esc, which leaves the little dialogue) keep
// the value; '0' is NULL; '1' is a line feed where `crlf` is offered; any other key is taken.
void ask_break_char(Session& s, const char* prompt, uint8_t& value, bool crlf) {
  clear_top_line(s);
  put_string(s, prompt);
  set_cursor(s, s.console.cursor_row, s.console.cursor_col);
  const int key = read_key(s);
  if (s.console.key_extended) {
    beep(s);
    return;
  }
  if (key == KEY_RET || key == KEY_ESC) return;
  // The digit 0 itself can therefore not be a break character, and 1 only as the delimiter, where
  // `crlf` is false.
  if (key == '0') {
    value = 0;
  } else if (key == '1' && crlf) {
    value = 10;
  } else {
    value = static_cast<uint8_t>(key);
  }
}

// Item 0: the menu may be left only with a legal combination.
bool may_leave(Session& s) {
  if (legal_break_chars(s.transfer.breaks)) return true;
  clear_bottom_line(s);
  put_string(s, "Illegal combination.  Press space bar.");
  beep(s);
  read_key(s);
  return false;
}

}  // namespace

bool legal_break_chars(const BreakChars& b) {
  // Without a field break the record break is not looked at, so the all-NULL set of item 5 is
  // legal. A comma as field break with a NULL record break is refused.
  if (b.field_break == 0) return b.delimiter == 0;
  return b.record_break != 0;
}

std::string break_char_text(int c, bool crlf) {
  if (c == 0) return "NULL";
  if (c == 10 && crlf) return "CRLF";
  return std::string(1, static_cast<char>(c));
}

void confirm_break_chars(Session& s) {
  const BreakChars& b = s.transfer.breaks;
  clear_top_line(s);
  put_string(s, "Field delimiter {" + break_char_text(b.delimiter, false) + "}  Field break {" +
                    break_char_text(b.field_break, true) + "}  Record break {" +
                    break_char_text(b.record_break, true) + "}  OK? (Y/N): <Y>");
  const int answer = ask_yes_no(s);
  // The menu has the last word: the line is not shown again and the values it leaves stand.
  if (answer == 'N' || answer == KEY_ESC) break_chars_menu(s);
  clear_top_line(s);
}

void break_chars_menu(Session& s) {
  BreakChars& b = s.transfer.breaks;
  for (;;) {
    draw_menu(s);
    int item = -1;
    while (item < 0) {
      set_cursor(s, kPromptRow, kPromptColumn);
      clear_to_eol(s);
      put_string(s, "Enter number or first letter of desired function:");
      set_cursor(s, s.console.cursor_row, s.console.cursor_col);
      const int key = read_key(s);
      const bool ext = s.console.key_extended;
      if (!ext && key == KEY_ESC) return;
      // An extended key becomes -1 before its code is looked at, so it cannot pass for a letter or
      // digit.
      item = ext ? -1 : chosen_item(std::toupper(key));
      if (item < 0) beep(s);
    }
    // Echoes the number even when a letter was typed: 'r' shows 3.
    put_char(s, '0' + item);
    switch (item) {
      case 0:
        if (may_leave(s)) return;
        break;
      case 1:
        ask_break_char(s, "Field break (0=NULL  1=CRLF  else=key): ", b.field_break, true);
        break;
      case 2:
        ask_break_char(s, "Delimiter (0=NULL  else=key): ", b.delimiter, false);
        break;
      case 3:
        ask_break_char(s, "Record break (0=NULL  1=CRLF  else=key): ", b.record_break, true);
        break;
      case 4:
        b = BreakChars{};
        break;
      case 5:
        // Selects the fixed-length layout: the export then writes no separators and pads each
        // field to its size with zero bytes.
        b = BreakChars{0, 0, 0};
        break;
    }
  }
}

}  // namespace vorn
