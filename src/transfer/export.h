// The record-output hook and the stop check between records that transfers and reports share.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// Writes one selected record to the transfer data file, or, when no transfer runs, hands it to
// the report printing. 0 stops the selection.
int export_record(Session& s, int record_number, uint8_t* record, int position);
// 0 when the user asks to stop (Esc, then Y), else 1.
int check_stop_request(Session& s);

}  // namespace vorn
