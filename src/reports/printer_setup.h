// The printer setup files: the sequences sent to the printer before and after a report, and
// the dialogue that makes such a file.
#pragma once

namespace vorn {

struct Session;

// The "Set printer" dialogue; 1 when a file was written.
int edit_printer_setup(Session& s);

}  // namespace vorn
