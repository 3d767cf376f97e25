// The main loop: one pass shows the menu, runs the chosen task and brings the record file,
// index and header up to date afterwards. The loop's state, which tasks read, is in
// loop_state.h.
#pragma once

#include "loop_state.h"

namespace vorn {

struct Session;

void main_loop_pass(Session& s);
int ask_password(Session& s);

}  // namespace vorn
