// The Misc. task: RAM usage, the autoload file, DOS commands, the screen form editor, packing
// the file and the printer setup.
#pragma once

namespace vorn {

struct Session;

// Runs one Misc. choice ('1' RAM Usage ... '6' Set printer); 1, or the result of the function
// it called for '3' to '6'.
int misc_task(Session& s, int choice);

}  // namespace vorn
