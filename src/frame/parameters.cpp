#include "frame/parameters.h"

#include "session.h"

namespace vorn {

void set_builtin_parameters(Session& s) { s.params = Params{}; }

// Parameter files arrive with the file-handling work; until then the built-in values hold.
void read_parameters(Session& s) { set_builtin_parameters(s); }

// The editor arrives with parameter files; until then choosing it changes nothing.
void parameter_editor(Session&) {}

}  // namespace vorn
