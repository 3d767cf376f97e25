/*
 * Runs the Select functions of the menu, which change the active file, its form or index, the
 * parameters or the add task's update modes. Choosing a name stores it in the session first, then
 * builds the paths from it and then loads, because the load works on what the session holds. An
 * empty file name is the sign that no file is active, and the form and index functions stop with a
 * message then. A file that fails to load has its names cleared, so no half-chosen file stays
 * behind.
 */
#include "frame/select.h"

#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "frame/main_loop.h"
#include "frame/parameters.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

bool file_active(const Session& s) {
  return !s.file.file_name.empty();
}

void start_screen(Session& s, const char* title) {
  s.console.screen_title = title;
  draw_frame(s);
}

bool needs_file(Session& s) {
  if (file_active(s)) return true;
  top_message(s, "Select a file first. ");
  press_space(s);
  return false;
}

// The file just chosen becomes the active one; when it cannot be loaded no file is active.
int load_chosen_file(Session& s) {
  s.loop.current_task = TASK_QUIT;
  if (load_active_file(s)) return 1;
  clear_file_names(s);
  return 0;
}

// The old file is dropped only once a new name has been entered, so leaving the path or name entry
// keeps it active.
int select_file(Session& s) {
  start_screen(s, "  SELECT FILE  ");
  if (!choose_path(s, s.file.drive_prefix, s.startup.data_path, 2)) return 0;
  s.loop.index_update_mode = 1;
  s.loop.index_each_record = true;
  if (!list_files(s, s.startup.data_path, "fil")) return 0;
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  clear_active_file(s);
  ActiveFile& f = s.file;
  f.file_name = name;
  s.loop.password_ok = false;
  // Index and form start out under the file's own name: CUST gets index CUST and form CUST. The
  // names must be set before build_file_paths, which works from them.
  f.index_name = name;
  f.form_name = name;
  build_file_paths(s);
  return load_chosen_file(s);
}

int select_screen(Session& s) {
  if (!needs_file(s)) return 0;
  start_screen(s, " SELECT SCREEN ");
  if (!list_files(s, s.startup.data_path, "scn")) return 0;
  ActiveFile& f = s.file;
  std::string name;
  // An abandoned entry is not an error here: it selects the form named after the file.
  f.form_name = enter_name(s, name) > 0 ? name : f.file_name;
  build_file_paths(s);
  if (!load_form(s)) {
    // Fall back on the file's own form.
    f.form_name = f.file_name;
    build_file_paths(s);
    load_form(s);
  }
  top_message(s, "Active screen is <" + f.form_name + ">. ");
  press_space(s);
  return 1;
}

// A new index means loading the whole active file again, so a failure leaves no file active, just
// as in select_file.
int choose_index(Session& s) {
  if (!needs_file(s)) return 0;
  if (!select_index(s)) return 0;
  return load_chosen_file(s);
}

std::string records_text(int n) {
  return std::to_string(n) + " record" + (n == 1 ? "." : "s.");
}

// Asks for a mode until the entry is empty or escaped (the mode is kept; false) or within
// [low, 99]. The digits typed before an Esc stay in the buffer; they are not an answer.
bool ask_mode(Session& s, const std::string& shown, const char* prompt, int low, int& mode) {
  for (;;) {
    bottom_message(s, shown + records_text(mode));
    top_message(s, prompt);
    std::string buf;
    number_input(s, buf, 3);
    std::string typed = input_text(buf);
    if (typed.empty() || s.console.input_escaped) return false;
    long value = decimal_value(typed);
    // An answer outside the range beeps and asks again: 0 is accepted for the index mode (low 0)
    // but not for the file mode (low 1).
    if (value >= low && value <= 99) {
      mode = static_cast<int>(value);
      return true;
    }
    beep(s);
  }
}

int update_modes(Session& s) {
  LoopState& loop = s.loop;
  // Entering 5 sets batch mode and turns index_each_record off, so the file header question is
  // skipped. An empty answer leaves both values as they were, and the flag from before decides
  // whether the second question comes.
  if (ask_mode(s, "Updates index after adding ",
               "New index update mode (0:None  1:Normal  2-99:Batch): ", 0,
               loop.index_update_mode)) {
    loop.index_each_record = loop.index_update_mode == 1;
  }
  if (loop.index_each_record) {
    ask_mode(s, "Updates file header after adding ", "New file update mode (1-99): ", 1,
             loop.file_update_mode);
  }
  clear_top_line(s);
  clear_bottom_line(s);
  return 1;
}

int toggle_debug(Session& s) {
  bool& debug = s.startup.debug_mode;
  debug = !debug;
  bottom_message(s, std::string("Debug ") + (debug ? "ON " : "OFF") + ". ");
  press_space(s);
  return 1;
}

}  // namespace

// Sets only the index name and its path; loading is left to the caller, as choose_index does.
int select_index(Session& s) {
  s.console.screen_title = " SELECT INDEX  ";
  clear_bottom_line(s);
  draw_frame(s);
  // With no index file listed the name can still be typed.
  list_files(s, s.startup.data_path, "ndx");
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  ActiveFile& f = s.file;
  f.index_name = name;
  f.index_file_path = file_path(f.drive_prefix, f.index_name, ".ndx");
  return 1;
}

// The output, table, menu and page state is reset before the choice is looked at, so this happens
// even for a character that selects nothing.
int select_task(Session& s, int choice) {
  s.loop.output_running = false;
  s.loop.table_mode = false;
  s.menu.menu_drawn = false;
  s.form.current_page = 0;
  switch (choice) {
    case '1':
      return select_file(s);
    case '2':
      parameter_editor(s);
      return 1;
    case '3':
      return select_screen(s);
    case '4':
      return choose_index(s);
    case '5':
      return update_modes(s);
    case 4:
      return toggle_debug(s);
    default:
      return 0;
  }
}

}  // namespace vorn
