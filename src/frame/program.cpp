#include "frame/program.h"

#include <cstdio>

#include "frame/startup.h"
#include "session.h"

namespace vorn {

int launch(Terminal& terminal, const LaunchOptions& options, void (*prepare)(Session&, void*),
           void* context) {
  Session s(terminal);
  std::string error;
  if (!configure_drives(s.dos, options.startup_host_dir, options.drives_env,
                        options.drive_overrides, &error)) {
    std::fprintf(stderr, "vorn: %s\n", error.c_str());
    return 2;
  }
  s.startup.help_dirs = options.help_dirs;
  s.console.monochrome = options.monochrome;
  s.devices.configure_from_environment();
  if (prepare) prepare(s, context);
  try {
    return run_program(s, options.dos_args);
  } catch (const PowerOff& off) {
    return off.exit_status;
  }
}

}  // namespace vorn
