// The parameter file reader over arbitrary bytes: the file is accepted or refused with its
// message, never read past.
#include <cstddef>
#include <cstdint>

#include "frame/parameters.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  fuzz.write("default.par", data, size);
  Session& s = fuzz.s();
  s.startup.parameter_file_name = "default.par";
  try {
    read_parameters(s);
  } catch (const PowerOff&) {
    return 0;
  }
  // Whatever was accepted lies within the limits the buffers are sized from.
  const Params& p = s.params;
  if (p.max_fields < 2 || p.max_fields > MAX_HELD_FIELDS) abort();
  if (p.max_records < 1 || p.max_records > MAX_RECORDS_LIMIT) abort();
  if (p.max_record_size < 2 || p.max_record_size > MAX_RECORD_SIZE_LIMIT) abort();
  if (p.max_record_size % 2 != 0) abort();
  if (p.table_size < 0 || p.table_size > MAX_TABLE_SIZE) abort();
  if (s.startup.valid_drives.size() > 6) abort();
  return 0;
}
