// The set-up of a transfer: the break characters, the data file, the field order (typed, or
// from a transfer form), the review screen and the start of the export or load.
#pragma once

namespace vorn {

struct Session;

// The dialogue for the direction in transfer_mode (and merge); ends by running the export or
// the load. 1 when the transfer ran to its end, 0 when it was left or failed.
int transfer_setup(Session& s);

// The typed field order: the field list, then one entry after the other. 0 when the user left
// with Esc or entered nothing.
int enter_field_order(Session& s);
// The order as it will be transferred, a page at a time; true when the user goes on.
bool review_transfer_order(Session& s);

}  // namespace vorn
