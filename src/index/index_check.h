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
  int highest_record = -1;            // the highest record an entry names, once every block
                                      // was walked
  bool ok() const { return problems.empty(); }
};

// Checks the header and root in index RAM against the data blocks in the file (and the window
// against the file). With `with_records`, also checks the entries against the records.
IndexReport check_index(Session& s, bool with_records);

// The index in RAM holds every data block (the window is the whole index).
bool whole_index_in_ram(const Session& s);
// The checks made as an index loads, on what index RAM holds: the file's size (`stored_size`
// bytes; -1 unknown) against the header and root, the root's order and the key count; and
// when the whole index is in RAM, every block as the checker sees it and, with a
// `record_count` of 0 or more, that every entry names one of that many records.
IndexReport check_index_at_load(Session& s, long stored_size, int record_count);
bool index_sound_at_load(Session& s, long stored_size, int record_count);

}  // namespace vorn
