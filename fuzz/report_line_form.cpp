// The line report form reader over arbitrary bytes: the layout is loaded whole or refused with
// its message; a loaded layout only names fields of the file, and prints without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report_fuzz.h"
#include "reports/line_print.h"
#include "reports/output.h"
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
    // To a disk file, so that no page pause waits for a key.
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
  } catch (const PowerOff&) {
  }
  return 0;
}
