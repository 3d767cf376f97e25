// What the report form loaders' fuzz targets share: the fuzz session with SALES loaded as the
// active file (one text field), the form report buffer and a record to print with.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "fuzz_session.h"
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

}  // namespace vorn::fuzzing
