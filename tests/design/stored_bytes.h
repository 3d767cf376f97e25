// Stored files written out byte by byte, independently of the code under test: the form file,
// the record file header and the overlay file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness/bytes.h"

namespace vorn::testing::stored {

using testing::le16;
using testing::le32;
using testing::zero_padded;

struct Field {
  int page;
  std::string name;
  char type;
  int name_col, name_row, data_col, data_row, size, offset;
  std::string help;
};

inline std::string field_entry_bytes(const Field& f) {
  return le16(f.page) + zero_padded(f.name, 14) + std::string(1, '\0') + std::string(1, f.type) +
         le16(f.name_col) + le16(f.name_row) + le16(f.data_col) + le16(f.data_row) + le16(f.size) +
         le16(f.offset);
}

// A ".scn" file for `owner` with the status word and `fields` (F = fields + 1).
inline std::string form_file_bytes(const std::string& owner, const std::vector<Field>& fields) {
  const int count = static_cast<int>(fields.size()) + 1;
  const long help_at = 16 + (count + 1) * 30 + 1;
  std::string out = zero_padded(owner, 8) + le16(count) + le16(14) + le32(help_at);
  out += field_entry_bytes({1, "", 'N', 0, 0, 0, 0, 2, 0, ""});
  for (const Field& f : fields) out += field_entry_bytes(f);
  out += std::string(30, '\0');   // entry F ends the table
  out += '\0';                    // the unused byte before the help texts
  out += zero_padded(owner, 60);  // help entry 0 carries the file name
  for (const Field& f : fields) out += zero_padded(f.help, 60);
  out += std::string(60, '\0');
  return out;
}

inline std::string record_file_header(int record_size, const std::string& password) {
  std::string masked;
  for (char c : password) masked += static_cast<char>(c ^ 0x1B);
  return le16(record_size) + le16(0) + le16(0) + zero_padded(masked, 8) +
         std::string(static_cast<size_t>(record_size - 14), '\0');
}

inline std::string overlay_file_bytes(const std::vector<std::pair<int, std::string>>& lines) {
  std::string bytes(1640, '\0');
  for (const auto& [k, text] : lines) bytes.replace(static_cast<size_t>(k) * 82, text.size(), text);
  return bytes;
}

}  // namespace vorn::testing::stored
