// The table form loader over arbitrary bytes: the file read as the Table form choice reads it,
// for the active file SALES. A damaged file is refused with its message or read into columns
// that name fields of the file and have widths a column can have; what was read is written
// back as the same text.
#include "view/table_form.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_session.h"
#include "storage/active_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.FIL", fuzzing::sales_records(3));
  fuzz.write("COLS.TBL", data, size);
  s.file.index_name.clear();
  try {
    if (!load_active_file(s)) return 0;
    s.view.columns = {};
    if (read_table_form(s, "C:COLS.tbl")) {
      bool in_use = true;
      for (const TableColumn& c : s.view.columns) {
        in_use = in_use && c.field != 0;
        if (!in_use && (c.field != 0 || c.width != 0)) abort();
        if (in_use && (c.field < 1 || c.field >= s.file.field_count || c.width > MAX_COLUMN_WIDTH ||
                       c.width < MIN_COLUMN_WIDTH)) {
          abort();
        }
      }
      TableForm again;
      if (!parse_table_form(format_table_form(s.view.columns, "SALES"), &again)) abort();
      if (again.columns != s.view.columns) abort();
    }
  } catch (const PowerOff&) {
  }
  return 0;
}
