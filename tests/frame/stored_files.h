// Small stored files for the frame's tests, written byte by byte: a form of one 10-character
// field NAME, and a record file of 14-byte records (the status word, the field, two bytes of
// padding) with an optional password.
#pragma once

#include <string>

#include "harness/bytes.h"
#include "harness/harness.h"

namespace vorn::testing {

inline std::string form_file(const std::string& owner) {
  std::string b = owner;
  b.resize(8, '\0');
  b += le16(2) + le16(14) + le16(16 + 3 * 30 + 1) + le16(0);
  b += le16(1) + std::string(14, '\0') + '\0' + 'N' + le16(0) + le16(0) + le16(0) + le16(0) +
       le16(2) + le16(0);
  b += le16(1) + std::string("NAME") + std::string(10, '\0') + '\0' + 'A' + le16(5) + le16(5) +
       le16(12) + le16(5) + le16(10) + le16(2);
  b += std::string(30, '\0');
  b += '\0';  // the unused byte before the help texts
  std::string help0 = owner;
  help0.resize(60, '\0');
  return b + help0 + std::string(120, '\0');
}

// A header that claims `count` records, followed by `present` of them ("REC1", "REC2", ...).
inline std::string record_file(int count, int present, const std::string& password = "") {
  std::string b = le16(14) + le16(count) + le16(0);
  std::string masked(8, '\0');
  for (size_t i = 0; i < password.size() && i < 8; ++i) masked[i] = password[i] ^ 0x1B;
  b += masked;
  for (int n = 1; n <= present; ++n) {
    std::string name = "REC" + std::to_string(n);
    name.resize(10, '\0');
    b += le16(0) + name + le16(0);
  }
  return b;
}

// NAME.FIL with `count` records and NAME.SCN, in `subdir` of the directory when given.
inline void write_data_file(const TempDir& dir, const std::string& name, int count,
                            const std::string& password = "", const std::string& subdir = "") {
  std::string at = subdir.empty() ? "" : subdir + "/";
  dir.write(at + name + ".FIL", record_file(count, count, password));
  dir.write(at + name + ".SCN", form_file(name));
}

}  // namespace vorn::testing
