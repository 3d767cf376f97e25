// The line report form reader over arbitrary bytes: the layout is loaded whole or refused with
// its message; a loaded layout only names fields of the file, and prints without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report_fuzz.h"
#include "reports/report_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  fuzzing::load_sales(fuzz);
  Session& s = fuzz.s();
  try {
    if (!read_line_report_form(s, std::string_view(reinterpret_cast<const char*>(data), size))) {
      return 0;
    }
    const ColumnTable& t = s.transfer.columns;
    int summed = 0;
    for (int j = 0; j < COLUMN_ENTRIES && t.column_field[j] != 0; ++j) {
      const int f = t.column_field[j];
      if (f != COMPUTED_COLUMN && f != SUMMED_COMPUTED_COLUMN && (f < 1 || f >= s.file.field_count))
        abort();
      if (t.column_decimals[j] != 0 && f != COMPUTED_COLUMN) ++summed;
    }
    if (summed != s.reports.sums_count || s.reports.lines_per_page < 20) abort();
    fuzzing::print_to_disk(s);
  } catch (const PowerOff&) {
  }
  return 0;
}
