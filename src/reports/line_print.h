// Line report printing: one line per record, page headers and footers, sub-totals, totals and
// statistics.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct Session;

// Prints one record line (or, while a form report runs, the record's form); 0 stops the run.
int print_line_record(Session& s, int record_number, uint8_t* record, int position);
// The totals and statistics of a run; nothing without summed columns, labels or a device.
void print_totals(Session& s);

// The page header: heading lines on paper, column titles and their underline.
void page_header(Session& s, int position);
// Ends a record line; at the end of a printed page writes its footer. 0 when the user stopped.
int end_report_line(Session& s);
// The sub-total block of the group just finished, and the group sums made 0.
void print_subtotals(Session& s);
// A printed line report whose last page is not full is filled up to its footer.
void finish_line_pages(Session& s);

// `value` with `decimals` places, as "%.*f" writes it whatever the locale.
std::string fixed_text(double value, int decimals);

}  // namespace vorn
