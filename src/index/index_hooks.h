// What the storage layer and the main loop ask of the index layer.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// Loads the index named by the active file into index RAM; 0 on failure.
int load_index(Session& s);
// Removes a deleted record's key from the index; 1 only when the key was removed.
int index_delete(Session& s, int record_number, const uint8_t* record);
// Writes the index of a newly designed file: one empty data block.
int write_empty_index(Session& s);
// The number of entries of the loaded index, for the menu line.
int index_entry_count(const Session& s);
// After every task: hand waiting record numbers to the batch update, save the root block and
// header when they changed.
void after_task_index_update(Session& s);

}  // namespace vorn
