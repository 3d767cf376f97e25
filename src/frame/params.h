// The limits and display settings that the whole system reads, with their built-in values.
#pragma once

#include <string>

namespace vorn {

struct Params {
  int max_fields = 41;  // held as the number of fields + 1 (field 0 is the status word)
  int max_records = 1800;
  int max_record_size = 1000;
  int index_ram_size = 1;  // 1-9 automatic in the file; from start-up on, bytes
  int file_ram_size = 1;
  int table_size = 1000;
  char data_start_char = '[';
  char data_fill_char = '_';
  char data_end_char = ']';
  bool reverse_field_names = false;
  bool reverse_data = false;
  bool user_help_messages = true;
};

}  // namespace vorn
