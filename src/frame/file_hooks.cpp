/*
 * Answers each call with a constant: loading yields 0, holding 1.
 */
#include "frame/file_hooks.h"

#include "session.h"

namespace vorn {

int load_active_file(Session&) { return 0; }
int hold_record_file(Session&, bool) { return 1; }
void check_record_count(Session&) {}

}  // namespace vorn
