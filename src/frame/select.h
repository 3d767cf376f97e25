// The Select task: the data file, the parameters, the screen form, the index, the update modes
// of the add task, and the debug messages switched on and off.
#pragma once

namespace vorn {

struct Session;

// Runs one Select function for the menu's character: '1' File, '2' Parameters, '3' Screen,
// '4' Index, '5' Update Modes, or 4 (Ctrl-D) to toggle the debug messages.
int select_task(Session& s, int choice);

// Lists the ".ndx" files and makes the chosen one the index (its name and path); 1 when chosen.
int select_index(Session& s);

}  // namespace vorn
