#include "frame/main_loop.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/create_file.h"
#include "design/page_editor.h"
#include "entry/add_records.h"
#include "frame/menu.h"
#include "frame/misc.h"
#include "frame/select.h"
#include "index/index_hooks.h"
#include "platform/keys.h"
#include "reports/reports_menu.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_lock.h"
#include "storage/file_names.h"
#include "storage/record_file.h"
#include "transfer/transfer_menu.h"
#include "view/view_menu.h"

namespace vorn {

namespace {

bool file_active(const Session& s) {
  return !s.file.file_name.empty();
}

void reset_task_state(Session& s) {
  s.loop.report_kind.clear();
  s.loop.output_service = 6;
  s.loop.output_running = false;
  s.view.new_pass();
  s.reports.new_pass();
  s.file.read_backwards = false;
  s.file.overlay_shown = false;
  s.file.index_dirty = false;
  s.menu.menu_drawn = false;
  // Numbers left waiting were handed to the index after the last task; start the list afresh.
  s.index.waiting_records.clear();
}

// `reopening`: the menu is shown again after help or the parameter editor, and stays on the
// item the user left it on; otherwise, without a file, it opens on Select.
void set_menu_message(Session& s, bool reopening) {
  MenuState& m = s.menu;
  if (!file_active(s)) {
    m.menu_message = "You must select or create a file to continue.";
    m.menu_item_count = 3;
    if (!reopening) m.menu_item = TASK_SELECT;
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Records (File/Index): %d/%d.", s.file.record_count,
                  index_entry_count(s));
    m.menu_message = buf;
    m.menu_item_count = 8;
  }
}

// The tasks of the main menu; an entry of the session's task table takes the place of the
// built-in one. A task not built yet does nothing and returns to the menu.
int run_task(Session& s, int task, int choice) {
  if (task >= 0 && task < static_cast<int>(s.tasks.size()) && s.tasks[static_cast<size_t>(task)]) {
    return s.tasks[static_cast<size_t>(task)](s, choice);
  }
  switch (task) {
    case TASK_CREATE:
      return create_menu(s, choice);
    case TASK_SELECT:
      return select_task(s, choice);
    case TASK_ADD:
      return add_task(s, choice);
    case TASK_VIEW:
      return view_edit_menu(s, choice);
    case TASK_TRANSFER:
      return transfer_menu(s, choice);
    case TASK_REPORTS:
      return reports_menu(s, choice);
    case TASK_MISC:
      return misc_task(s, choice);
    default:
      return 0;
  }
}

// The parameter editor's activation of new sizes could not divide the memory: the program ends.
bool must_end(Session& s) {
  if (s.startup.exit_status < 0) return false;
  s.loop.current_task = TASK_END;
  return true;
}

void after_task(Session& s) {
  after_task_index_update(s);
  hold_record_file(s, false);
  if (s.file.header_changed) {
    // A file that could not be loaded again is left half in memory: it is no longer active,
    // as after a failed load from the Select menu.
    if (!load_active_file(s)) {
      // The add task does not run again on it: the flush of its last run, asked for in the
      // background, is waited for now and a failure told before the menu comes back.
      if (s.loop.add_restart) {
        s.loop.add_restart = false;
        flush_record_file(s);
      }
      clear_file_names(s);
    }
    s.file.header_changed = false;
  }
}

bool asks_quit(Session& s) {
  clear_bottom_line(s);
  put_string(s, "Quit VORN (Y/N)? <N>");
  if (ask_yes_no(s) == 'Y') return true;
  clear_bottom_line(s);
  return false;
}

}  // namespace

int ask_password(Session& s) {
  ActiveFile& f = s.file;
  if (!file_active(s) || f.file_password.empty() || s.loop.password_ok) return 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    set_cursor(s, 21, 0);
    clear_to_eol(s);
    draw_box(s, 24, 20, 52, 22, BOX_DOUBLE);
    put_at(s, 21, 26, "Enter password: ");
    std::string buf;
    int len = text_input(s, buf, 8, false);
    if (len > 0 && input_text(buf) == f.file_password) {
      s.loop.password_ok = true;
      return 1;
    }
    if (len > 0) beep(s);
  }
  f.file_name.clear();
  f.form_name.clear();
  f.index_name.clear();
  f.record_count = 0;
  release_file_lock(s);
  return 0;
}

void main_loop_pass(Session& s) {
  LoopState& loop = s.loop;
  reset_task_state(s);
  bool submenu_kept = false;
  bool reopening = false;
  for (;;) {
    if (file_active(s) && !loop.password_ok && !ask_password(s)) {
      s.file.file_name.clear();
      return;
    }
    if (file_active(s) && s.file.read_error_count != 0) check_record_count(s);
    // After the check, so that the menu shows the count it may have corrected.
    set_menu_message(s, reopening);

    int choice = main_menu(s, submenu_kept);
    if (must_end(s)) return;
    // Help was shown or the parameters were edited; new sizes may have loaded a file, which
    // is then asked for its password and counted before the menu comes back.
    reopening = choice == '?';
    if (reopening) continue;
    if (choice == '0' && submenu_kept) return;

    std::fill_n(s.areas.record_buffer.begin(),
                std::min(s.areas.record_buffer.size(), static_cast<size_t>(s.file.record_size)), 0);

    if (loop.current_task == TASK_QUIT) {
      if (!asks_quit(s)) continue;
      loop.current_task = TASK_END;
      after_task(s);
      return;
    }

    do {
      loop.add_restart = false;
      int task = loop.current_task;
      bool held = task < TASK_ADD || task > TASK_REPORTS || hold_record_file(s, true);
      if (held) {
        int result = run_task(s, task, choice);
        if (task == TASK_TRANSFER && result == 0) loop.output_running = false;
      }
      if (must_end(s)) {
        // The buffers are gone: nothing is left to bring up to date.
        hold_record_file(s, false);
        return;
      }
      after_task(s);
    } while (loop.current_task == TASK_ADD && loop.add_restart && file_active(s));

    if (loop.current_task == TASK_END) return;
    int task = loop.current_task;
    if (task != TASK_VIEW && task != TASK_REPORTS && task != TASK_MISC) return;
    submenu_kept = true;
  }
}

}  // namespace vorn
