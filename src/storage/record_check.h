// The check of a record file as it lies on the disk: the header, the count against the file's
// size, the deleted chain (cycles included) and every record's status word. It only reads.
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct Session;

struct RecordFileReport {
  std::vector<std::string> problems;  // one line each; none when the file is sound
  std::vector<std::string> notes;     // harmless findings (a deleted record off the chain)
  int records = 0;                    // the header's record count
  int live = 0;
  int deleted = 0;
  bool ok() const { return problems.empty(); }
};

// Checks the record file of the active file (record_file_path) as stored, with the record
// size and counts of its header.
RecordFileReport check_record_file(Session& s);

}  // namespace vorn
