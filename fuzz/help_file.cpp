// The help file over arbitrary bytes: every item's and sub-item's entry is looked up and shown
// with space bars for every page; the viewer stays inside its frame and ends.
#include <cstddef>
#include <cstdint>

#include "frame/help.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  fuzz.write("VORN.HLP", data, size);
  Session& s = fuzz.s();
  s.startup.startup_dir = "C:\\";
  try {
    for (int item = 0; item < 8; ++item) {
      for (int sub = 0; sub < 7; ++sub) show_help_entry(s, item, sub);
    }
  } catch (const PowerOff&) {
    return 0;  // the space bars ran out
  }
  if (s.console.cursor_row < 0 || s.console.cursor_row > 24) abort();
  return 0;
}
