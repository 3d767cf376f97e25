#include "reports/printer_setup.h"

#include "session.h"

namespace vorn {

int edit_printer_setup(Session&) {
  return 0;
}

}  // namespace vorn
