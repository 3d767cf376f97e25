#include "transfer/export.h"

#include "session.h"

namespace vorn {

int export_record(Session& s, int record_number, uint8_t* record, int position) {
  if (s.hooks.print_line_record)
    return s.hooks.print_line_record(s, record_number, record, position);
  return 0;
}

int check_stop_request(Session&) {
  return 1;
}

}  // namespace vorn
