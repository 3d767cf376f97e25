#include "view/view_menu.h"

#include "session.h"

namespace vorn {

int view_edit_menu(Session&, int) {
  return 0;
}

}  // namespace vorn
