// The record browse screen: one found record on the screen form, with its fields edited in
// place, the record deleted or recovered, and a batch change of one field started for every
// record still to be found.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

constexpr int BROWSE_NEXT = 1;
constexpr int BROWSE_BACK = 2;

// Shows record n; 1 to go on to the next record, 2 back to the previous one (View/Edit only),
// 0 to stop the search (Esc, or a save that failed).
int browse_record(Session& s, int record_number, uint8_t* record);
// Applies the running batch change to record n and writes it; the write's result.
int change_field(Session& s, int record_number, uint8_t* record);

// The browse screen's delete of one record (the F6 answer Y): pushes it onto the deleted chain
// and removes its key unless deletions leave the index alone; a key that stays is counted in
// index_changes_pending. 1 when the record is deleted on the disk.
int delete_shown_record(Session& s, int record_number, uint8_t* record);
// The browse screen's un-delete (Ctrl-U) of the chain's first record: 1 when it is live again.
// Tells the user what happened.
int undelete_shown_record(Session& s, int record_number, uint8_t* record);

// A batch change stopped at a record that could not be written: says how many were changed
// and that the rest are as they were.
void report_batch_stopped(Session& s);

// The index will not follow a change about to be written: it is marked not current on the
// disk first, so that a crash cannot leave an index that looks current and is not.
void index_falls_behind(Session& s);

}  // namespace vorn
