// The check of a record file as stored, over fixtures written byte by byte: every kind of
// damage named in one line, and the harmless leftovers of a stopped program as notes.
#include "storage/record_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage_rig.h"

namespace vorn {
namespace {

using testing::header_bytes;
using testing::record_bytes;
using testing::StorageRig;

// Records R1, R2, ... with the status words given (0 live).
std::string file_of(unsigned count_in_header, unsigned first_deleted,
                    const std::vector<unsigned>& statuses) {
  std::string f = header_bytes(14, count_in_header, first_deleted);
  for (size_t i = 0; i < statuses.size(); ++i) {
    f += record_bytes(14, statuses[i], "R" + std::to_string(i + 1));
  }
  return f;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(StoredRecordCheck, ASoundFileHasNoProblemAndItsCounts) {
  StorageRig rig;
  // 1 live, 2 deleted at the head of the chain to 4, 3 live, 4 deleted at its end.
  rig.dir().write("SALES.FIL", file_of(4, 2, {0, 0x8004, 0, 0x8000}));
  RecordFileReport r = check_record_file(rig.s());
  EXPECT_TRUE(r.ok()) << r.problems.front();
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(r.records, 4);
  EXPECT_EQ(r.live, 2);
  EXPECT_EQ(r.deleted, 2);
}

TEST(StoredRecordCheck, EachKindOfDamageIsNamed) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"no header", std::string(9, '\0'), "the record file holds 9 bytes, less than a header"},
      {"an odd record size", header_bytes(15, 0, 0) + std::string(1, '\0'),
       "record size 15 is not an even number of at least 14"},
      {"a record size below 14", testing::le16(12) + std::string(12, '\0'),
       "record size 12 is not an even number of at least 14"},
      {"more records counted than stored", file_of(5, 0, {0, 0, 0}),
       "the header counts 5 records but the file holds 3"},
      {"a chain past the last record", file_of(2, 9, {0, 0}),
       "the deleted chain names record 9, past the last one"},
      {"a chain through a live record", file_of(3, 2, {0x8000, 0, 0}),
       "the deleted chain reaches record 2, which is not deleted"},
      {"a chain in a cycle", file_of(3, 1, {0x8003, 0, 0x8001}),
       "the deleted chain runs in a cycle through record 1"},
      {"a deleted record chaining past the end", file_of(2, 1, {0x8007, 0}),
       "deleted record 1 chains to record 7, past the last one"},
      {"a status word neither live nor deleted", file_of(2, 0, {0, 0x0042}),
       "record 2 has the status word 0x0042, neither live nor deleted"},
  };
  for (const Case& c : cases) {
    StorageRig rig;
    rig.dir().write("SALES.FIL", c.bytes);
    RecordFileReport r = check_record_file(rig.s());
    EXPECT_TRUE(has(r.problems, c.problem))
        << c.what << ": " << (r.ok() ? "no problem" : r.problems.front());
  }
  StorageRig missing;
  EXPECT_TRUE(has(check_record_file(missing.s()).problems, "the record file cannot be found"));
}

TEST(StoredRecordCheck, WhatAStoppedProgramLeavesIsANoteNotAProblem) {
  StorageRig rig;
  // A record written but not yet counted, and a deleted record that had left the chain when
  // the program stopped before it was overwritten.
  rig.dir().write("SALES.FIL", file_of(3, 0, {0, 0x8000, 0, 0}));
  RecordFileReport r = check_record_file(rig.s());
  EXPECT_TRUE(r.ok()) << r.problems.front();
  EXPECT_TRUE(has(r.notes, "14 bytes lie behind record 3"));
  EXPECT_TRUE(has(r.notes, "1 deleted records are not on the deleted chain"));
  EXPECT_EQ(r.records, 3);
}

}  // namespace
}  // namespace vorn
