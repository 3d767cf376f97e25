// ADD RECORDS: new records typed into the active file through its screen form, one after
// another, with the deleted records reused first and the index kept current by the update
// mode chosen in Select.
#pragma once

namespace vorn {

struct Session;

// Enters and stores one record: the head of the deleted chain is reused (unless the chain is
// found corrupt, when the record is appended), else the record goes behind the last one within
// the record limit. Returns the record number stored, or 0 when nothing was stored (Esc twice,
// F10 on an empty record, the limit, or a read, write or index failure, already reported).
int add_record(Session& s);

// The add task of the main menu: add_record until the user stops or file_update_mode records
// are stored. In batch index mode the record numbers are put into the index N at a time. After
// a full run it shows "Updating..." and sets s.loop.add_restart, so that the main loop brings
// the files up to date and starts the task again. The main loop holds the record file open
// around it. Returns 1 when at least one record was stored, else 0.
int add_task(Session& s, int choice);

}  // namespace vorn
