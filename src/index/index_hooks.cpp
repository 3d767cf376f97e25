#include "index/index_hooks.h"

#include <algorithm>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/disk_error.h"

namespace vorn {

// load_index is defined with the index file, index_delete with the index maintenance.

int write_empty_index(Session& s) {
  int n = index_block_entries(s);
  long B = index_block_size(s);
  std::vector<uint8_t>& ram = s.areas.index_ram;
  if (n < MIN_BLOCK_ENTRIES || n > MAX_BLOCK_ENTRIES || index_key_length(s) < 1 ||
      INDEX_HEADER_SIZE + 2 * B > static_cast<long>(ram.size())) {
    return report_disk_error(s, 5, " ");
  }
  std::fill(ram.begin() + INDEX_HEADER_SIZE, ram.begin() + INDEX_HEADER_SIZE + 2 * B, 0);
  set_index_last_block(s, 1);
  set_index_key_count(s, 0);
  return write_index_file(s);
}

int index_entry_count(const Session& s) {
  return s.file.index_name.empty() ? 0 : index_key_count(s);
}

void after_task_index_update(Session& s) {
  std::vector<int>& waiting = s.index.waiting_records;
  if (!waiting.empty()) {
    if (index_active(s)) batch_update_index(s, waiting);
    waiting.clear();
  }
  if (s.file.index_dirty) save_index_changes(s);
}

}  // namespace vorn
