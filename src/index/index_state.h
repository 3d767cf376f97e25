// The index state of the session: where the block window and the split buffer lie in index
// RAM, and the record numbers waiting for the batch update. The index header and blocks
// themselves live in the session's index RAM, as they are stored.
#pragma once

#include <exception>
#include <vector>

namespace vorn {

struct IndexState {
  int index_window_blocks = 0;  // W: how many blocks the window may hold
  long split_offset = 0;        // where the spare block of a split lies in index RAM

  // The window is a cache of W data blocks. Slot i (in index RAM behind the root) holds data
  // block slot_block[i] (0: none); slot_dirty[i] says it was changed since it was read or last
  // written; slot_used[i] when it was last used, so that a miss takes the slot used least
  // recently. block_slot[b] is the slot of block b plus one (0: not held).
  std::vector<int> slot_block;
  std::vector<char> slot_dirty;
  std::vector<unsigned long> slot_used;
  std::vector<int> block_slot;
  unsigned long use_clock = 0;

  // Record numbers stored by the add task in batch mode and not yet in the index; the main
  // loop hands them to the batch update after the task.
  std::vector<int> waiting_records;

  // The index on the disk carries the not-current mark for changes of this task that it has
  // received only in part: every header saved meanwhile keeps the mark, and the end of the
  // task clears it once the last of them is saved.
  bool marked_on_disk = false;
  // The mark in RAM may not have reached the disk (its save failed); tried again at the end
  // of the task.
  bool mark_unsaved = false;
  // The add task runs again at once: the index's changes were written and the records
  // flushed, but the mark stays on the disk for the next run (which would have to put it there
  // again, flushed, before its first record). The reload in between takes the index as
  // current, its mark on the disk.
  bool mark_kept = false;
  // Index changes under way (insert, delete, batch update, build), and whether one was cut
  // off by the program's stop (PowerOff). A program stopped in the middle of one leaves the
  // index marked on the disk rather than save a half-made change.
  int changes_in_progress = 0;
  bool change_cut_off = false;

  // The highest record number in the index, as the load's walk over every block found it; -1
  // when the load made no such walk. The check once the records are loaded then compares it
  // with their count instead of walking the blocks again.
  int walked_highest_record = -1;
};

// Held around an index change, so that the program's end knows when one was left half-way.
class IndexChange {
 public:
  explicit IndexChange(IndexState& ix) : ix_(ix), unwinding_(std::uncaught_exceptions()) {
    ++ix_.changes_in_progress;
  }
  ~IndexChange() {
    --ix_.changes_in_progress;
    if (std::uncaught_exceptions() > unwinding_) ix_.change_cut_off = true;
  }
  IndexChange(const IndexChange&) = delete;
  IndexChange& operator=(const IndexChange&) = delete;

 private:
  IndexState& ix_;
  int unwinding_;
};

}  // namespace vorn
