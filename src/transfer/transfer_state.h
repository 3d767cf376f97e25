// The state a transfer keeps for the whole run: the break characters, the column table it
// shares with the line report, and the direction, field order and data file of the transfer
// being set up or run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The three break characters. 0 is NULL; 10 (line feed) is shown and offered as "CRLF".
struct BreakChars {
  uint8_t field_break = ',';
  uint8_t delimiter = '"';
  uint8_t record_break = 10;
};

// Three rows of 114 signed 16-bit entries: the transfer's field order, or the line report's
// columns (field, width, decimals).
constexpr int COLUMN_ENTRIES = 114;
struct ColumnTable {
  std::array<int16_t, COLUMN_ENTRIES> column_field{};
  std::array<int16_t, COLUMN_ENTRIES> column_width{};
  std::array<int16_t, COLUMN_ENTRIES> column_decimals{};
};

// The transfer directions of transfer_mode.
constexpr int TRANSFER_NONE = 0;  // the record-output hook serves the reports
constexpr int TRANSFER_OUT = 1;
constexpr int TRANSFER_IN = 2;  // add or merge

struct TransferState {
  BreakChars breaks;
  ColumnTable columns;
  int transfer_mode = TRANSFER_NONE;
  // The load is a Data Merge. The record selection's own merge flag is set only around each
  // key's lookup, so that a set-up left half-way never leaves a later selection in merge mode.
  bool merge = false;
  bool all_fields = false;
  std::string transfer_path;  // the data file
  unsigned transfer_write_errors = 0;
  int records_loaded = 0;

  // The data file of a running export and the bytes not yet handed to it; -1: none open.
  int export_handle = -1;
  std::vector<uint8_t> export_buffer;
  bool export_failed = false;  // the write failure has been reported
  // check_stop_request asked its question on row 24 and the user went on.
  bool stop_asked = false;
};

}  // namespace vorn
