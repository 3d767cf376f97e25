// The View/Edit task: its menu dispatch.
#pragma once

namespace vorn {

struct Session;

// Runs one View/Edit choice ('1' Screen form, '2' Table form, '3' Un-delete, '4' Recalculate,
// '5' Clear, '6' Del end spcs, '0' back to the menu). Returns 1 or 0 to the main loop.
int view_edit_menu(Session& s, int choice);

}  // namespace vorn
