// The form report form reader over arbitrary bytes: the design is loaded whole or refused with
// its message, and a loaded design prints without reading or writing outside its buffers.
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
    if (!read_form_report_form(s, std::string_view(reinterpret_cast<const char*>(data), size))) {
      return 0;
    }
    s.reports.form_report_mode = true;
    fuzzing::print_to_disk(s);
  } catch (const PowerOff&) {
  }
  return 0;
}
