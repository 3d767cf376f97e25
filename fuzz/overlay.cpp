// The overlay loader over arbitrary bytes: the form's load finds the page's overlay, then every
// line of it is taken as text and the overlay written back.
#include "storage/overlay.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_session.h"
#include "storage/active_file.h"
#include "storage/form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.OV1", data, size);
  try {
    if (load_form(s, true) && load_overlay(s, 1)) {
      for (int line = 0; line < OVERLAY_LINES; ++line) overlay_line(s, line);
      write_overlay(s, 2);
    }
  } catch (const PowerOff&) {
  }
  return 0;
}
