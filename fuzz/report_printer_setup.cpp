// The printer setup file over arbitrary bytes: 20 codes are taken, a short file's missing ones
// as 255, and nothing is read past them.
#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_session.h"
#include "reports/printer_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  fuzz.write("PRINTER.PSU", data, size);
  std::array<uint8_t, PRINTER_FILE_SIZE> codes{};
  try {
    if (!load_printer_codes(fuzz.s(), "C:PRINTER.PSU", codes)) abort();
  } catch (const PowerOff&) {
    return 0;
  }
  const size_t kept = size < PRINTER_FILE_SIZE ? size : PRINTER_FILE_SIZE;
  if (std::memcmp(codes.data(), data, kept) != 0) abort();
  for (size_t i = kept; i < PRINTER_FILE_SIZE; ++i) {
    if (codes[i] != 255) abort();
  }
  return 0;
}
