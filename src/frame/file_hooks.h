// The file operations the start-up and the main loop call: loading the active file, holding the
// record file open for a task, the record check, and the index steps after a task.
#pragma once

#include "index/index_hooks.h"
#include "storage/active_file.h"
#include "storage/record_file.h"
