// Parameters: reading a parameter file into Params and the PARAMETER FILE editor.
#pragma once

namespace vorn {

struct Session;

// Sets the built-in values.
void set_builtin_parameters(Session& s);
// Reads `parameter_file_name` into Params, or sets the built-in values.
void read_parameters(Session& s);
void parameter_editor(Session& s);

}  // namespace vorn
