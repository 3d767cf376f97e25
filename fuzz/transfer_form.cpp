// The transfer form loader over arbitrary bytes: the form is read into the break characters and
// the column table, checked against the active file as a loaded form is, and a form that reads
// must read back the same once written again.
#include "transfer/transfer_form.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "transfer/transfer_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.FIL", fuzzing::sales_records(1));
  s.file.index_name.clear();
  build_file_paths(s);
  try {
    if (!load_active_file(s)) return 0;
  } catch (const PowerOff&) {
    return 0;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TransferState& t = s.transfer;
  std::string owner;
  if (!decode_transfer_form(bytes, t.breaks, t.columns, &owner)) return 0;
  for (int mode : {TRANSFER_OUT, TRANSFER_IN}) {
    t.transfer_mode = mode;
    t.all_fields = t.columns.column_width[0] == -1;
    order_problem(s);
  }
  BreakChars breaks;
  ColumnTable columns;
  std::string again;
  const std::string written = encode_transfer_form(t.breaks, t.columns, owner);
  if (!decode_transfer_form(written, breaks, columns, &again)) abort();
  if (breaks.field_break != t.breaks.field_break || breaks.delimiter != t.breaks.delimiter ||
      breaks.record_break != t.breaks.record_break ||
      columns.column_field != t.columns.column_field ||
      columns.column_width != t.columns.column_width ||
      columns.column_decimals != t.columns.column_decimals) {
    abort();
  }
  return 0;
}
