// A check of the loaded index against its file, for tests and for a user command: the order of
// the keys, the root's highest keys, the packing of the entries, the counts and, given the
// record file, one entry for every live record and none for a deleted one.
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct Session;

struct IndexReport {
  std::vector<std::string> problems;  // one line each; empty when the index is sound
  bool ok() const { return problems.empty(); }
};

// Checks the header and root in index RAM against the data blocks in the file (and the window
// against the file). With `with_records`, also checks the entries against the records.
IndexReport check_index(Session& s, bool with_records);

}  // namespace vorn
