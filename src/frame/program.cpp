#include "frame/program.h"

#include <cstdio>

#include "console/console.h"
#include "frame/startup.h"
#include "index/index_hooks.h"
#include "session.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

// The program is ending on a signal, the task in hand already left as Esc leaves it as far as
// it would go: what a task's end saves is saved (the batch update of waiting records, the
// index's root and header, the flushes), unless the stop cut an index change off half-way:
// that index then stays marked not current on the disk, which is the truth about it.
void end_after_signal(Session& s) {
  try {
    if (!s.index.change_cut_off) after_task_index_update(s);
    hold_record_file(s, false);
    flush_record_file(s);
    s.terminal.finish(s.console.screen);
    reset_screen(s);
  } catch (const PowerOff&) {
    // Nobody answered the messages of the saves either: what is on the disk stays.
  }
}

}  // namespace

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
    if (off.signal != 0) end_after_signal(s);
    return off.exit_status;
  }
}

}  // namespace vorn
