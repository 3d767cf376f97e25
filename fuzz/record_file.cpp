// The record file loader over arbitrary bytes: the header, the first window, then records read
// forwards and backwards through the window and the record check.
#include "storage/record_file.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_session.h"
#include "storage/active_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.FIL", data, size);
  try {
    if (!load_active_file(s)) return 0;
    int count = s.file.record_count;
    for (int n = 1; n <= count && n <= 60; ++n) read_record(s, n, false);
    s.file.read_backwards = true;
    for (int n = count; n >= 1 && n > count - 60; --n) read_record(s, n, false);
    s.file.read_backwards = false;
    s.file.single_record_mode = true;
    read_record(s, count, true);
    s.file.single_record_mode = false;
    if (s.file.read_error_count != 0) check_record_count(s);
  } catch (const PowerOff&) {
  }
  return 0;
}
