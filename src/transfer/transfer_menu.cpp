/*
 * Resets the session's transfer state, then starts the setup or the break character menu for the
 * choice, so a merge flag never carries over into a later Add.
 */
#include "transfer/transfer_menu.h"

#include "session.h"
#include "transfer/break_chars.h"
#include "transfer/transfer_setup.h"

namespace vorn {

int transfer_menu(Session& s, int choice) {
  TransferState& t = s.transfer;
  s.console.screen_title = " DISK TRANSFER ";
  t.merge = false;
  t.transfer_write_errors = 0;
  t.transfer_mode = TRANSFER_NONE;
  s.loop.current_task = TASK_TRANSFER;
  switch (choice) {
    case '1':
      t.transfer_mode = TRANSFER_OUT;
      return transfer_setup(s);
    case '2':
      t.transfer_mode = TRANSFER_IN;
      return transfer_setup(s);
    case '3':
      // A merge loads as Add does; only this flag tells them apart.
      t.merge = true;
      t.transfer_mode = TRANSFER_IN;
      return transfer_setup(s);
    case '4':
      break_chars_menu(s);
      return 1;
    default:
      return 0;
  }
}

}  // namespace vorn
