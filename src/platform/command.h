// The command interpreter: runs one DOS command line, the user's own, with the terminal handed
// over to it for the time it runs.
#pragma once

#include <string>

#include "platform/terminal.h"

namespace vorn {

// Runs `line` as `$COMSPEC -c LINE` (else `$SHELL -c`, else /bin/sh -c) in `host_dir`, with the
// terminal suspended around it; in a batch terminal the command's standard input, output and
// error are /dev/null. Returns the command's exit status (128 + the signal when a signal ended
// it), or -1 when it could not be started (no such interpreter, no such directory).
// With `hold_output`, on a real terminal, the command starts on a cleared terminal and what it
// wrote stays there until the user presses Ret, before the program's screen comes back.
int run_command(const std::string& line, const std::string& host_dir, Terminal& term,
                bool hold_output = false);

// A program started with SIGCHLD ignored (exec keeps that) would have its children reaped for
// it, and their statuses lost: the wait for them then fails although they ran. Before a child
// is started this puts back the default disposition, which keeps them to be waited for and
// does nothing else.
void keep_child_statuses();

}  // namespace vorn
