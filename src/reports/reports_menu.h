// The Reports task: its menu dispatch.
#pragma once

namespace vorn {

struct Session;

// Runs one Reports choice ('1' Line, '2' Form, '3' Structure, '4' Clear). 1 or 0.
int reports_menu(Session& s, int choice);

}  // namespace vorn
