// What the storage layer and the main loop ask of the index layer.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

struct Session;

// Loads the index named by the active file into index RAM; 0 on failure.
int load_index(Session& s);
// Removes a deleted record's key from the index; 1 only when the key was removed.
int index_delete(Session& s, int record_number, const uint8_t* record);
// The index file of a newly designed file, one empty data block, marked not current: it is
// written before its record file, and mark_index_current clears the mark once the record file
// is in place. 1, or 0 after the report.
int empty_index_image(Session& s, std::vector<uint8_t>* image);
void mark_index_current(Session& s);
// The load checks that need the record count: every entry of an index held whole in RAM
// names a record of the file; otherwise the index is marked not current and the user told.
void check_loaded_index(Session& s);
// The number of entries of the loaded index, for the menu line.
int index_entry_count(const Session& s);
// After every task: hand waiting record numbers to the batch update, save the root block and
// header when they changed, flush the record file and the index and clear the task's mark.
void after_task_index_update(Session& s);

}  // namespace vorn
