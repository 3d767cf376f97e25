// A message on the top or the bottom message line, the line cleared first: what the Misc.
// functions tell the user.
#pragma once

#include <string>

#include "console/console.h"

namespace vorn {

inline void show_top_message(Session& s, const std::string& text) {
  clear_top_line(s);
  put_string(s, text);
}

inline void show_bottom_message(Session& s, const std::string& text) {
  clear_bottom_line(s);
  put_string(s, text);
}

}  // namespace vorn
