// The screen form loader over arbitrary bytes, as the active file's form and without the checks,
// then every field and help text the load claims.
#include "storage/form_file.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_session.h"
#include "storage/active_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", data, size);
  fuzz.write("SALES.FIL", fuzzing::sales_records(3));
  try {
    if (load_form(s, false)) {
      for (int n = 0; n < field_count(s) && n < 1000; ++n) {
        field_def(s, n);
        help_string(s, n);
      }
    }
    load_active_file(s);
  } catch (const PowerOff&) {
  }
  return 0;
}
