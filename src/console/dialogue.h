// The dialogue pieces every screen uses: the frame with its status line, line input for text
// and numbers, the yes/no question, the space-bar pause and the two one-value prompts.
#pragma once

#include <string>

namespace vorn {

struct Session;

void draw_frame(Session& s);
// A message on the top (row 1) or bottom (row 24) message line, the line cleared first.
void top_message(Session& s, const std::string& text);
void bottom_message(Session& s, const std::string& text);
void draw_status_line(Session& s);
void update_page_field(Session& s, int page, int field);

// Reads a line into `buffer` (resized to n and zero-filled; the text ends at the first NUL).
// Returns its length, 0 on Esc (with input_escaped set).
int text_input(Session& s, std::string& buffer, int n, bool echo);
int number_input(Session& s, std::string& buffer, int n);
int ask_yes_no(Session& s);
void press_space(Session& s);
int enter_number(Session& s);
int enter_character(Session& s);

// The usual decimal conversion of a typed number: an optional leading '-', then digits up to
// the first other character; empty gives 0.
long decimal_value(const std::string& text);

// The text of a line-input buffer, up to its first NUL.
std::string input_text(const std::string& buffer);

}  // namespace vorn
