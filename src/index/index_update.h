// Keeping the index in step with the record file: inserting and removing the key of a record,
// the batch update of the add task, the end-of-task save of the root block and header, and the
// not-current mark that freezes an index until it is rebuilt.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

struct Session;

// An index is active when the file has an index name; it is current unless its header carries
// the not-current mark.
bool index_active(const Session& s);
bool index_is_current(const Session& s);
// Puts the not-current mark into the header in RAM and saves the header.
void mark_index_not_current(Session& s);

// Inserts the key of `record` under `record_number`, splitting a full data block; 1 when the
// key was inserted. Equal keys go behind the ones already there.
int index_insert(Session& s, int record_number, const uint8_t* record);
// (index_delete is declared with the hooks the record file calls.)

// Inserts the keys of the listed records; marks the index not current at the first failure.
void batch_update_index(Session& s, const std::vector<int>& records);
// Saves the root block and the header and clears index_dirty; 1 or 0.
int save_index_changes(Session& s);

}  // namespace vorn
