/*
 * Sets up a blank index for a new file, checks a loaded one against the record count, and writes
 * index changes out after a task. The functions share the session's index RAM, where one header
 * byte says whether the index is current. Waiting records are indexed before the save, so one save
 * covers them too.
 */
#include "index/index_hooks.h"

#include <algorithm>

#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/disk_error.h"

namespace vorn {

// load_index is defined with the index file, index_delete with the index maintenance.

int empty_index_image(Session& s, std::vector<uint8_t>* image) {
  int n = index_block_entries(s);
  long B = index_block_size(s);
  std::vector<uint8_t>& ram = s.areas.index_ram;
  if (n < MIN_BLOCK_ENTRIES || n > MAX_BLOCK_ENTRIES || index_key_length(s) < 1 ||
      INDEX_HEADER_SIZE + 2 * B > static_cast<long>(ram.size())) {
    return report_disk_error(s, 5, " ");
  }
  std::fill(ram.begin() + INDEX_HEADER_SIZE, ram.begin() + INDEX_HEADER_SIZE + 2 * B, 0);
  // Block 1 exists but the zeroed root does not name it yet; insert_key links it with the first
  // key.
  set_index_last_block(s, 1);
  set_index_key_count(s, 0);
  image->assign(ram.begin(), ram.begin() + INDEX_HEADER_SIZE + 2 * B);
  (*image)[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
  return 1;
}

void mark_index_current(Session& s) {
  if (s.areas.index_ram.size() < INDEX_HEADER_SIZE) return;
  const std::string& name = s.file.file_name;
  s.areas.index_ram[IH_CURRENT_MARK] = name.size() > 7 ? static_cast<uint8_t>(name[7]) : 0;
  // Cleared before the save, because a header saved while this is set keeps the not-current mark.
  s.index.marked_on_disk = false;
  if (!save_index_header(s) || !s.dos.sync_file(s.file.index_file_path)) index_save_failed(s);
}

void check_loaded_index(Session& s) {
  const int walked = s.index.walked_highest_record;
  // Used once, so a later check cannot take an old walk's result for its own.
  s.index.walked_highest_record = -1;
  if (!index_is_current(s) || !whole_index_in_ram(s)) return;
  // When the load walked every block already, only the record numbers are left to check.
  bool sound =
      walked >= 0 ? walked <= s.file.record_count : index_sound_at_load(s, -1, s.file.record_count);
  if (!sound) index_found_damaged(s);
}

int index_entry_count(const Session& s) {
  return s.file.index_name.empty() ? 0 : index_key_count(s);
}

void after_task_index_update(Session& s) {
  std::vector<int>& waiting = s.index.waiting_records;
  if (!waiting.empty()) {
    if (index_active(s)) batch_update_index(s, waiting);
    // Emptied even when no index is active, leaving nothing for a later task.
    waiting.clear();
  }
  if (index_changes_pending(s)) save_index_changes(s);
}

}  // namespace vorn
