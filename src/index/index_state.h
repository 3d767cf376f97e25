// The index state of the session: where the block window and the split buffer lie in index
// RAM, and the record numbers waiting for the batch update. The index header and blocks
// themselves live in the session's index RAM, as they are stored.
#pragma once

#include <vector>

namespace vorn {

struct IndexState {
  // Data blocks index_window_first to index_window_last are held in the window (first > last:
  // the window holds none).
  int index_window_first = 1;
  int index_window_last = 0;
  int index_window_blocks = 0;  // W: how many blocks the window may hold
  long split_offset = 0;        // where the spare block of a split lies in index RAM

  // Record numbers stored by the add task in batch mode and not yet in the index; the main
  // loop hands them to the batch update after the task.
  std::vector<int> waiting_records;
};

}  // namespace vorn
