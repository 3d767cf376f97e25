// What the report form loaders' fuzz targets share: the fuzz session with SALES loaded as the
// active file (one text field), the form report buffer and a record to print with.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "fuzz_session.h"
#include "reports/line_print.h"
#include "reports/output.h"
#include "storage/active_file.h"
#include "storage/record_file.h"

namespace vorn::fuzzing {

inline void load_sales(FuzzSession& fuzz) {
  fuzz.write("SALES.SCN", sales_form());
  fuzz.write("SALES.FIL", sales_records(3));
  Session& s = fuzz.s();
  s.areas.form_report_buffer.assign(5496, 0);
  s.areas.form_report_usable = 5494;
  if (!load_active_file(s)) abort();
}

// Prints the three records to OUT.TXT as a report run does (a disk file: no pause waits for a
// key), then the totals, and ends the output.
inline void print_to_disk(Session& s) {
  s.reports.out_handle = s.dos.create("OUT.TXT");
  s.reports.to_file = s.reports.out_handle >= 0;
  s.reports.output_device = DEVICE_DISK;
  s.view.output_mode = 1;
  set_output_service(s);
  begin_output(s);
  for (int n = 1; n <= 3; ++n) {
    if (!print_line_record(s, n, read_record(s, n, false), n)) break;
  }
  print_totals(s);
  end_output(s);
}

}  // namespace vorn::fuzzing
