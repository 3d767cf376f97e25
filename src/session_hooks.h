// The calls a lower layer makes into an upper one. Each folder includes and calls only the
// folders below it; where a lower layer must reach further up (the record file telling the
// index that a record was deleted, the active file loading its index, the record selection
// handing a record to a transfer or a report), the upper layer's routine is installed here when
// the session is made, and the lower layer calls it through the hook. A hook left empty does
// nothing: the lower layer then behaves as if the upper layer had nothing to add.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

struct Session;

struct SessionHooks {
  // The index, for the storage layer.
  std::function<int(Session&)> load_index;                         // 1 or 0
  std::function<void(Session&)> reset_index_header;                // the header of "no index"
  std::function<int(const Session&)> index_block_entries;          // n of the index in RAM
  std::function<int(Session&, int, const uint8_t*)> index_delete;  // 1 when the key went
  // The index file of a newly designed file: one empty data block, marked not current (its
  // record file is not on the disk yet); 1 or 0 after the report.
  std::function<int(Session&, std::vector<uint8_t>*)> empty_index_image;
  // The files of a new file are all in place: the index's mark is cleared on the disk.
  std::function<void(Session&)> mark_index_current;
  // The loaded file's record count is known: the load checks of the index that need it.
  std::function<void(Session&)> check_loaded_index;
  // The record file is about to change: the index on the disk is marked not current first,
  // until the end of the task (0: it could not be, and the record is not to be written). With
  // `index_wrong` the change leaves the index wrong for good (it is marked not current).
  std::function<int(Session&, bool index_wrong)> record_file_changing;

  // The active file, for the console's path dialogue (a new path drops the active file).
  std::function<void(Session&)> clear_active_file;

  // The record-output hook: record selection hands each found record to a transfer or a
  // report (record number, record, position from 1); 0 stops the selection.
  std::function<int(Session&, int, uint8_t*, int)> export_record;
  // A running report prints its totals when a search that found records ends.
  std::function<void(Session&)> print_totals;
  // A transfer that is not running hands each record on to the report printing.
  std::function<int(Session&, int, uint8_t*, int)> print_line_record;
};

}  // namespace vorn
