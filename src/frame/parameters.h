// Parameters: reading a parameter file (".par") into Params, and the PARAMETER FILE editor that
// shows them, changes them and saves them as a new parameter file.
//
// The file is one line of text without a line end, sixteen values separated by blanks:
//   max_fields index_ram file_ram max_records max_record_size table_size
//   |<start><fill><end><fg><bg> <reverse names> <reverse data> <help msgs> <drives>
// ending in a blank, for example "41 1 1 1800 1000 1000 |[_]70 0 0 1 ABCDE ".
#pragma once

#include <string>

namespace vorn {

struct Session;

// The values of items 1 to 6 as the file holds them.
struct ParameterSizes {
  int max_fields = 41;  // the held value: the number of fields + 1
  int index_ram = 1;    // 1-9: sized by the program; 10 or more: bytes
  int file_ram = 1;
  int max_records = 1800;
  int max_record_size = 1000;
  int table_size = 1000;
};

// The limits a parameter file's values are kept within once it is accepted.
constexpr int MAX_HELD_FIELDS = 727;  // keeps the form buffer within 65535 bytes
constexpr int MAX_RECORDS_LIMIT = 32700;
constexpr int MAX_RECORD_SIZE_LIMIT = 10000;
constexpr int MAX_TABLE_SIZE = 8000;

// Sets the built-in values of items 1-9 and A-C.
void set_builtin_parameters(Session& s);
// Reads `parameter_file_name` into Params, or sets the built-in values (with a message);
// `max_record_size` is even afterwards.
void read_parameters(Session& s);
// The text of a parameter file holding `sizes` and the session's other settings.
std::string parameter_file_text(const Session& s, const ParameterSizes& sizes);
// The PARAMETER FILE screen; returns when the user leaves it.
void parameter_editor(Session& s);

}  // namespace vorn
