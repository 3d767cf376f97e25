// Loading the transfer data file into the active file: Add stores each input record as a new
// record (deleted slots first, in chain order), Data Merge finds each record by the key in
// front of its fields and overwrites the fields of the order.
#pragma once

namespace vorn {

struct Session;

// The whole load, from opening the data file to the summary. 1 after a complete load, 0 when
// it was abandoned or failed (the user has been told).
int load_records(Session& s);

}  // namespace vorn
