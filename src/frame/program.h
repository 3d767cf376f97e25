// The program's entry as the binary and the test harness share it: mount the drives, build the
// session on a terminal and run it, turning a power-off into its exit status.
#pragma once

#include <string>
#include <vector>

namespace vorn {

class Terminal;
struct Session;

struct LaunchOptions {
  std::vector<std::string> dos_args;         // the DOS options, as typed
  std::string startup_host_dir;              // mounted as C:, the current drive
  std::string drives_env;                    // VORN_DRIVES
  std::vector<std::string> drive_overrides;  // --drive X=DIR
  std::vector<std::string> help_dirs;        // searched for the help file after startup_dir
  bool monochrome = false;                   // NO_COLOR: only the plain attributes
};

// Runs the whole program. `prepare`, when given, is called with the session before start-up
// (tests use it to set up the clock or faults). Returns the exit status; 2 when the drives
// cannot be mounted (with a message on standard error).
int launch(Terminal& terminal, const LaunchOptions& options,
           void (*prepare)(Session&, void*) = nullptr, void* context = nullptr);

}  // namespace vorn
