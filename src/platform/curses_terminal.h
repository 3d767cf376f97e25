// The user's terminal: the video buffer drawn through curses in the 16 PC colours with CP437
// glyphs, keys read raw and decoded to PC keys. The only part of the program that knows curses.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal.h"

namespace vorn {

// Takes over the terminal on standard input and output (raw keys, the screen drawn from the
// next present) until the returned object is destroyed. Null with *error set when there is no
// terminal there or curses cannot drive it.
std::unique_ptr<Terminal> make_curses_terminal(std::string* error);

}  // namespace vorn
