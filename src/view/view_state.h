// The state of View/Edit: where found records go (the browse screen, the table, or the
// record-output hook of a transfer or report), the merge lookup's result, the selection state
// of the current dialogue and search, the browse screen's carry-overs between records, and the
// table's columns and flags.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The table view shows at most this many columns.
constexpr int TABLE_COLUMNS = 30;
constexpr int DEFAULT_COLUMN_WIDTH = 8;

// One column of the table view: a field number (0 ends the columns in use) and its width in
// screen columns.
struct TableColumn {
  int16_t field = 0;
  int16_t width = 0;
  bool operator==(const TableColumn&) const = default;
};
using TableColumns = std::array<TableColumn, TABLE_COLUMNS>;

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

  // The search values (record_size + 2 bytes laid out like a record) and behind them the
  // second values of the same size; see search_values().
  std::vector<uint8_t> criteria;
  // The criterion list of the running search: field numbers, the indexed field first.
  std::vector<int> criterion_list;

  // Selection state, cleared when a dialogue starts.
  int required_matches = 0;
  bool partial_search = false;
  bool count_only = false;
  bool number_mode = false;  // records are fetched by number
  bool chain_walk = false;   // the deleted chain is walked
  bool index_walk = false;   // the running search walks the index
  int batch_field = 0;       // the field a batch change sets in every found record (0 none)
  std::string batch_value;   // the value it sets (a "#..." value numbers the records)
  int batch_written = 0;     // records the running batch change has written
  bool delete_all = false;   // every further found record is deleted
  bool skip_index_delete = false;
  int index_changes_pending = 0;  // changes the index could not follow
  int last_shown = 0;             // the record the browse screen showed last (0 none)
  bool reread_record = false;     // the browse screen asks that the record be read again
  bool help_toggle = false;       // help lines shown while search data is entered

  // The browse screen: where the next record is shown (0 field 1 of page 1, -1 where the
  // selection dialogue ended, else a field number), where the dialogue ended, and the running
  // number of a "#" batch change.
  int start_field = 0;
  int dialogue_end_page = 1;
  int dialogue_end_field = 1;
  int sequence_number = 1;

  // The table view's columns and their flags.
  TableColumns columns{};
  bool table_form_from_file = false;
  bool table_form_changed = false;

  // What the main loop resets at the start of each pass.
  void new_pass() {
    output_mode = 0;
    table_form_loaded = false;
  }
};

}  // namespace vorn
