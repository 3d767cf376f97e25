// The transfer data file reader over arbitrary bytes: the first three bytes are the break
// characters (any combination, legal or not), the fourth picks the order (every field, or the
// field twice around a skip entry), the rest is the data file, added to SALES in full.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "transfer/load_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  if (size < 4) return 0;
  // No index update; then a space for every message and Y for every save question.
  std::string keys = "n";
  for (int i = 0; i < 40; ++i) keys += " y";
  fuzzing::FuzzSession fuzz(keys);
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.FIL", fuzzing::sales_records(2));
  fuzz.write("DATA.ASC", data + 4, size - 4);
  s.file.index_name.clear();
  build_file_paths(s);
  TransferState& t = s.transfer;
  t.breaks = BreakChars{data[0], data[1], data[2]};
  t.transfer_mode = TRANSFER_IN;
  t.all_fields = (data[3] & 1) != 0;
  t.columns.column_field[0] = 1;
  t.columns.column_field[1] = -1;
  t.columns.column_field[2] = 1;
  t.transfer_path = "C:\\DATA.ASC";
  s.params.max_records = 200;
  try {
    if (load_active_file(s)) load_records(s);
  } catch (const PowerOff&) {
  }
  return 0;
}
