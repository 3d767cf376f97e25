// The selection state of View/Edit that other tasks read or set: where found records go (the
// browse screen, the table, or the record-output hook of a transfer or report), the merge
// lookup's result, and the table's count. The rest of the selection's state is kept here too.
#pragma once

#include <cstdint>

namespace vorn {

struct ViewState {
  // 1: found records go to the record-output hook (session hooks.export_record) instead of
  // being shown; 2 as 1, and end_search does not wait for the space bar (printer, serial).
  // Cleared at the start of every main loop pass.
  int output_mode = 0;
  // The selection serves a merge import: it looks only through the index and stops at the
  // first match, which it leaves in merge_found_number / merge_found_record.
  bool merge_mode = false;
  int merge_found_number = 0;
  uint8_t* merge_found_record = nullptr;
  // Entries of the session's record_table in use.
  int table_count = 0;
  // The table's columns come from a file or an earlier set-up (dropped each main loop pass).
  bool table_form_loaded = false;

  // What the main loop resets at the start of each pass.
  void new_pass() {
    output_mode = 0;
    table_form_loaded = false;
  }
};

}  // namespace vorn
