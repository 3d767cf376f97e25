#include "index/index_hooks.h"

#include "session.h"

namespace vorn {

// Indexes arrive with the index layer; until then no index loads and nothing is kept.
int load_index(Session&) { return 0; }
int index_delete(Session&, int, const uint8_t*) { return 0; }
int write_empty_index(Session&) { return 1; }
int index_entry_count(const Session&) { return 0; }
void after_task_index_update(Session&) {}

}  // namespace vorn
