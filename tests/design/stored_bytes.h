// Stored files written out byte by byte, independently of the code under test: the form file,
// the record file header and the overlay file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorn::testing::stored {

inline std::string u16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string u32(long v) {
  return u16(static_cast<int>(v & 0xFFFF)) + u16(static_cast<int>(v >> 16));
}
inline std::string padded(const std::string& text, size_t n) {
  std::string out = text.substr(0, n);
  out.resize(n, '\0');
  return out;
}

struct Field {
  int page;
  std::string name;
  char type;
  int name_col, name_row, data_col, data_row, size, offset;
  std::string help;
};

inline std::string field_entry_bytes(const Field& f) {
  return u16(f.page) + padded(f.name, 14) + std::string(1, '\0') + std::string(1, f.type) +
         u16(f.name_col) + u16(f.name_row) + u16(f.data_col) + u16(f.data_row) + u16(f.size) +
         u16(f.offset);
}

// A ".scn" file for `owner` with the status word and `fields` (F = fields + 1).
inline std::string form_file_bytes(const std::string& owner, const std::vector<Field>& fields) {
  const int count = static_cast<int>(fields.size()) + 1;
  const long help_at = 16 + (count + 1) * 30 + 1;
  std::string out = padded(owner, 8) + u16(count) + u16(14) + u32(help_at);
  out += field_entry_bytes({1, "", 'N', 0, 0, 0, 0, 2, 0, ""});
  for (const Field& f : fields) out += field_entry_bytes(f);
  out += std::string(30, '\0');  // entry F ends the table
  out += '\0';                   // the unused byte before the help texts
  out += padded(owner, 60);      // help entry 0 carries the file name
  for (const Field& f : fields) out += padded(f.help, 60);
  out += std::string(60, '\0');
  return out;
}

inline std::string record_file_header(int record_size, const std::string& password) {
  std::string masked;
  for (char c : password) masked += static_cast<char>(c ^ 0x1B);
  return u16(record_size) + u16(0) + u16(0) + padded(masked, 8) +
         std::string(static_cast<size_t>(record_size - 14), '\0');
}

inline std::string overlay_file_bytes(const std::vector<std::pair<int, std::string>>& lines) {
  std::string bytes(1640, '\0');
  for (const auto& [k, text] : lines) bytes.replace(static_cast<size_t>(k) * 82, text.size(), text);
  return bytes;
}

}  // namespace vorn::testing::stored
