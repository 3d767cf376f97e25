// Start-up: the settings taken when the program starts, the command line, the division of free
// memory among the buffers, and the program's entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct Session;
class Terminal;

struct StartupSettings {
  std::string startup_dir;          // "C:\" and the like
  std::string data_path;            // where files are listed and created
  std::string parameter_file_name;  // "default.par" or the -p name with ".par"
  std::string autoload_drive;       // "A:" or empty
  std::string valid_drives = "ABCDE";
  long memory_reserve = 0;    // wider than DOS had, so that -x can leave too little memory
  bool ram_automatic = true;  // file RAM and index RAM were sized from the free memory
  bool debug_mode = false;
  bool hidden_fields_shown = false;
  // Host directories searched for the help file after the start-up directory: beside the
  // program and its installed data directory.
  std::vector<std::string> help_dirs;
  // Set when the program must end with this status once the current task returns (new sizes
  // from the parameter editor could not be had); -1 while it runs on.
  int exit_status = -1;
};

// Read the DOS options of the command line, last to first so that the first one given wins.
// Long options (a '-' as second character) and other arguments are ignored here.
void read_command_line(Session& s, const std::vector<std::string>& args);

// Start-up steps 7 to 10: the buffers, file RAM and index RAM, the record table and the form
// report buffer. Returns false after an allocation failure was reported (the program ends with
// exit code 1).
enum class AllocResult { Ok, MemoryProblem, InsufficientRam };
AllocResult allocate_buffers(Session& s);
// Gives the buffers' memory back, so that the start-up steps can divide it again.
void free_buffers(Session& s);

// The start-up steps that the parameter editor runs again to activate new sizes: the update
// modes and names, the parameters, the buffers, the active file (the one named, or the
// autoload file's) and the menu bar. 1 when the program can run on; 0 after an allocation
// failure was reported and the screen reset (the program ends with exit code 1).
int start_session(Session& s);

// Loads the file named by the autoload file ("file.def") when no file is named yet, then the
// named file. Called by start_session.
void autoload(Session& s);

// Start-up steps 1 to 3: the console, the banner, the drive, the start-up and data paths.
void begin_program(Session& s);

// The whole program: start-up, the main loop and the end. Returns the exit status.
int run_program(Session& s, const std::vector<std::string>& args);

}  // namespace vorn
