// Picking a field with the cursor keys on the top message line.
#pragma once

namespace vorn {

struct Session;

// Shows "%3d. %s" of the current field on row 1: Down the previous field, Up the next, End the
// last, Home field 1. Ret gives the field number, Esc 0.
int pick_field(Session& s);

}  // namespace vorn
