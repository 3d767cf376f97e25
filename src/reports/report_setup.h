// The set-up dialogue of line and form reports, and the run that hands the selected records to
// the printing.
#pragma once

namespace vorn {

struct Session;

// Sets up (or reruns) a line report or, with `form`, a form report and runs it. 0 when the
// set-up was abandoned.
int report_setup(Session& s, bool form);

// Hands the records to the printing: the table's records or a record selection, then the last
// page's footer, the disk file closed and the printer reset.
void run_report(Session& s, bool form);

}  // namespace vorn
