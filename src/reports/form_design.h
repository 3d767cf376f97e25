// The form report design: 66 lines of text with field and formula tags, held in the form
// report buffer; the full-screen designer that draws it.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// The design in the form report buffer: slots of 82 bytes, 80 text positions and two zero
// bytes while the designer runs; a finished line is its text, a line feed and zero bytes.
constexpr int DESIGN_SLOT_SIZE = 82;
constexpr int DESIGN_TEXT = 80;
constexpr int DESIGN_LINES = 66;  // slots 0 to 65 belong to the design
constexpr int DESIGN_SLOTS = 67;  // slot 66 is the blank line a deletion shifts in
constexpr int DESIGN_BYTES = DESIGN_SLOTS * DESIGN_SLOT_SIZE;
constexpr char DESIGN_END = '\\';
constexpr const char* DEFAULT_PAGE_SETUP = ".P66 O0 L70 C0 S0        ; page setup";

// The design buffer, or null when the form report buffer could not be had.
uint8_t* design_buffer(Session& s);

// Runs the designer on a new design or on the one in memory; true when it was finished with
// F10, false when it was abandoned.
bool design_form_report(Session& s, bool new_design);

// Finishes every slot as a stored line: trailing blanks dropped, a line feed after the text.
void finish_design(uint8_t* design);

}  // namespace vorn
