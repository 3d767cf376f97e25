// The form report form reader over arbitrary bytes: the design is loaded whole or refused with
// its message, and a loaded design prints without reading or writing outside its buffers.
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
    if (!read_form_report_form(s, std::string_view(reinterpret_cast<const char*>(data), size))) {
      return 0;
    }
    // To a disk file, so that no page pause waits for a key.
    s.reports.form_report_mode = true;
    s.reports.out_handle = s.dos.create("OUT.TXT");
    s.reports.to_file = s.reports.out_handle >= 0;
    s.reports.output_device = DEVICE_DISK;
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
