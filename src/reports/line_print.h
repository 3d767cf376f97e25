// Line report printing: one line per record, page headers and footers, sub-totals, totals and
// statistics.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// Prints one record line (or, while a form report runs, the record's form); 0 stops the run.
int print_line_record(Session& s, int record_number, uint8_t* record, int position);
// The totals and statistics of a run; nothing without summed columns, labels or a device.
void print_totals(Session& s);

}  // namespace vorn
