// Stored files for packing tests, written byte by byte: a record file of any even record size
// over the one-field form of stored_files.h (NAME, 10 bytes at offset 2, the rest zero), its
// deleted records chained as deleting them one after the other would, an empty index on NAME,
// and the packed file that must come out of it.
#pragma once

#include <string>
#include <vector>

#include "harness/bytes.h"

namespace vorn::testing {

struct PackRecord {
  std::string name;
  bool deleted = false;
};

// Records REC1, REC2, ... of which every `every`-th is deleted (none when `every` is 0).
inline std::vector<PackRecord> numbered_records(int count, int every) {
  std::vector<PackRecord> out;
  for (int n = 1; n <= count; ++n) {
    out.push_back({"REC" + std::to_string(n), every > 0 && n % every == 0});
  }
  return out;
}

inline std::string pack_record(int record_size, const std::string& name, unsigned status) {
  std::string r = le16(status) + zero_padded(name, 10);
  r.resize(static_cast<size_t>(record_size), '\0');
  return r;
}

// The header record: size, count, first deleted, the password field (as stored, 8 bytes), and
// `tail` in the bytes behind it (zero when written by the program).
inline std::string pack_header(int record_size, int count, int first_deleted,
                               const std::string& password_field = std::string(8, '\0'),
                               char tail = '\0') {
  std::string h = le16(static_cast<unsigned>(record_size)) + le16(static_cast<unsigned>(count)) +
                  le16(static_cast<unsigned>(first_deleted)) + zero_padded(password_field, 8);
  h.resize(static_cast<size_t>(record_size), tail);
  return h;
}

// The record file: deleted records are chained from the last one down, as deleting them in
// ascending order leaves them (each one's status word names the one deleted before it).
inline std::string pack_record_file(int record_size, const std::vector<PackRecord>& records,
                                    const std::string& password_field = std::string(8, '\0'),
                                    char tail = '\0') {
  std::string body;
  unsigned head = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    unsigned n = static_cast<unsigned>(i + 1);
    unsigned status = records[i].deleted ? (0x8000u | head) : 0;
    if (records[i].deleted) head = n;
    body += pack_record(record_size, records[i].name, status);
  }
  return pack_header(record_size, static_cast<int>(records.size()), static_cast<int>(head),
                     password_field, tail) +
         body;
}

// What packing must make of it: the header with the live count and no deleted chain, every
// other byte as it was, then the live records in their order.
inline std::string packed_file(int record_size, const std::vector<PackRecord>& records,
                               const std::string& password_field = std::string(8, '\0'),
                               char tail = '\0') {
  std::string body;
  int kept = 0;
  for (const PackRecord& r : records) {
    if (r.deleted) continue;
    body += pack_record(record_size, r.name, 0);
    ++kept;
  }
  return pack_header(record_size, kept, 0, password_field, tail) + body;
}

// An empty index on field 1 (NAME) of key length 10 with n entries a block: the header, the
// root and one data block, all entries zero.
inline std::string empty_name_index(const std::string& owner, unsigned n) {
  std::string h = zero_padded(owner, 8) + le16(1) + le16(10) + le16(n) + le16(1) + le16(0);
  return h + std::string(static_cast<size_t>(2 * n * 12), '\0');
}

}  // namespace vorn::testing
