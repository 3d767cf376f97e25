// The break characters: how they are shown, which combinations make a readable file, the
// confirmation line of a transfer and the SET BREAK CHARS menu.
#pragma once

#include <string>

#include "transfer/transfer_state.h"

namespace vorn {

struct Session;

// A NULL field break needs a NULL delimiter; a field break needs a record break.
bool legal_break_chars(const BreakChars& b);
// The records are fixed-length fields (no field break).
inline bool fixed_length(const BreakChars& b) {
  return b.field_break == 0;
}

// "NULL", "CRLF" (line feed, where `crlf` applies) or the character itself.
std::string break_char_text(int c, bool crlf);

// Row 1 shows the three characters and asks whether they are right; N or Esc opens the menu.
void confirm_break_chars(Session& s);
// The SET BREAK CHARS menu, until it is left with 0 (a legal combination) or Esc.
void break_chars_menu(Session& s);

}  // namespace vorn
