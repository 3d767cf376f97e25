#include "reports/reports_menu.h"

#include "session.h"

namespace vorn {

int reports_menu(Session&, int) {
  return 0;
}

}  // namespace vorn
