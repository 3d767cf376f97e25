// The state a transfer keeps for the whole run: the break characters, the column table it
// shares with the line report, and the direction, field order and data file of the transfer
// being set up or run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

struct TransferState {
  BreakChars breaks;
  ColumnTable columns;
  int transfer_mode = 0;  // 0 no transfer (the output hook serves reports), 1 out, 2 in
  bool all_fields = false;
  std::string transfer_path;  // the data file, at most 59 characters
  unsigned transfer_write_errors = 0;
  int records_loaded = 0;
};

}  // namespace vorn
