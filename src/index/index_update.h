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
// Puts the not-current mark into the header in RAM and saves (and flushes) the header.
void mark_index_not_current(Session& s);

// Before the first change of a task that the index on the disk has not received: the mark
// goes to the disk (and is flushed), so that a crash in the middle of the task leaves an index
// marked not current, never a wrong one that passes for current. 1 when the change may go
// ahead.
int begin_index_change(Session& s);
// The record file is about to change (the hook of the record file): the index is marked on
// the disk first. 0 when the mark could not be written to an index file that exists: the
// record must not be written then. With `index_wrong`, the index is marked not current.
int record_file_changing(Session& s, bool index_wrong);
// An index save failed: the index is marked not current in RAM and on the disk, and the
// user told.
constexpr const char* INDEX_NOT_SAVED = "Index not saved - marked not current. ";
void index_save_failed(Session& s);
// The index has changes or a mark that the end of the task must save.
bool index_changes_pending(const Session& s);

// Inserts the key of `record` under `record_number`, splitting a full data block; 1 when the
// key was inserted. Equal keys go behind the ones already there.
int index_insert(Session& s, int record_number, const uint8_t* record);
// (index_delete is declared with the hooks the record file calls.)

// Inserts the keys of the listed records; marks the index not current at the first failure.
void batch_update_index(Session& s, const std::vector<int>& records);
// The end of a task: saves the root block, flushes the record file and the index, then saves
// the header without the task's mark and flushes it again; clears index_dirty. 1, or 0 after
// the failure marked the index not current and was shown.
int save_index_changes(Session& s);

}  // namespace vorn
