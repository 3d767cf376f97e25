// The file operations the start-up and the main loop call. They are completed by the record
// file, form file and index layers; until those exist a load fails quietly and the after-task
// steps have nothing to do.
#pragma once

#include "index/index_hooks.h"

namespace vorn {

struct Session;

int load_active_file(Session& s);
int hold_record_file(Session& s, bool hold);
void check_record_count(Session& s);

}  // namespace vorn
