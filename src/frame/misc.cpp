#include "frame/misc.h"

#include "design/page_editor.h"
#include "session.h"

namespace vorn {

int misc_task(Session& s, int choice) {
  return choice == '4' ? modify_form(s) : 0;
}

}  // namespace vorn
