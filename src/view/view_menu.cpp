/*
 * Resets the page, the title and the table count, then runs the typed choice; 1 means a choice was
 * carried out, 0 means quit, an unknown key or no open file.
 */
#include "view/view_menu.h"

#include "loop_state.h"
#include "session.h"
#include "view/maintenance.h"
#include "view/selection.h"
#include "view/table_view.h"

namespace vorn {

int view_edit_menu(Session& s, int choice) {
  s.form.current_page = 0;
  s.console.screen_title = "   VIEW/EDIT   ";
  s.view.table_count = 0;
  s.menu.menu_drawn = false;
  if (s.file.file_name.empty() && choice != '0') return 0;
  switch (choice) {
    case '1':
      s.loop.table_mode = false;
      s.view.table_form_loaded = false;
      // The body is empty because select_records does the work and its result asks for another
      // round.
      while (select_records(s)) {
      }
      break;
    case '2':
      table_setup(s);
      break;
    case '3':
      undelete_all(s);
      break;
    case '4':
      recalculate_all(s);
      break;
    case '5':
      s.loop.table_mode = false;
      s.view.table_form_loaded = false;
      break;
    case '6':
      remove_trailing_spaces(s);
      break;
    case '0':
      s.loop.current_task = TASK_QUIT;
      return 0;
    default:
      return 0;
  }
  return 1;
}

}  // namespace vorn
