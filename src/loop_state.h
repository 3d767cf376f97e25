// The main loop's state as every task reads it: which task runs, the update modes of the add
// task and the flags a task leaves for the loop. It lies below every task so that tasks can
// read it without knowing the loop itself.
#pragma once

#include <functional>
#include <string>

namespace vorn {

struct Session;

// The main-menu items as `current_task` numbers them.
enum Task {
  TASK_QUIT = 0,
  TASK_CREATE = 1,
  TASK_SELECT = 2,
  TASK_ADD = 3,
  TASK_VIEW = 4,
  TASK_TRANSFER = 5,
  TASK_REPORTS = 6,
  TASK_MISC = 7,
  TASK_END = 9,
};

struct LoopState {
  int current_task = 0;
  bool password_ok = false;
  int index_update_mode = 1;
  bool index_each_record = true;  // the index is updated record by record: mode 1
  int file_update_mode = 20;
  bool submenu_kept = false;
  bool add_restart = false;  // the add task asks to run again without the menu
  bool table_mode = false;   // a table-mode selection is held (the View/Edit "Clear *")
  std::string report_kind;   // a report is held in memory (the Reports "Clear *")
  int output_service = 6;
  bool output_running = false;
};

// A task: takes the menu's character, returns 1 or 0.
using TaskFn = std::function<int(Session&, int)>;

}  // namespace vorn
