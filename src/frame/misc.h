// The Misc. task: RAM usage, the autoload file, DOS commands, the screen form editor, packing
// the file and the printer setup.
#pragma once

namespace vorn {

struct Session;

// Runs one Misc. choice ('1' RAM Usage ... '6' Set printer); 1, or the result of the function
// it called for '3' to '6'. Every choice but RAM Usage has the menu drawn again afterwards.
int misc_task(Session& s, int choice);

// Row 22: the smallest and the set sizes of file RAM and index RAM, their total and the table
// size. Nothing else on the screen changes.
void show_ram_usage(Session& s);

// Writes the autoload file "file.def" in the start-up directory, naming the data directory, the
// active file and its form; or offers to delete an existing one.
void set_autoload(Session& s);

// Runs DOS command lines until an empty one; 1.
int dos_commands(Session& s);

}  // namespace vorn
