#include "reports/line_print.h"

#include "session.h"

namespace vorn {

int print_line_record(Session&, int, uint8_t*, int) {
  return 0;
}

void print_totals(Session&) {}

}  // namespace vorn
