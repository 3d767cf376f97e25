// The record-output hook and the stop check between records that transfers and reports share,
// and the writing of the transfer data file by an export.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// Writes one selected record to the transfer data file, or, when no transfer runs, hands it to
// the report printing. 0 stops the selection.
int export_record(Session& s, int record_number, uint8_t* record, int position);
// 0 when the user asks to stop (Esc, then Y), else 1.
int check_stop_request(Session& s);

// The export's data file: opened by the set-up, written through put_transfer_char (buffered;
// a byte that could not be written counts in transfer_write_errors), and finished by writing
// what is left. finish_export returns 0 after reporting a failed write.
void begin_export(Session& s, int handle);
void put_transfer_char(Session& s, int c);
int finish_export(Session& s);

}  // namespace vorn
