// Defining one field of a form at the designer cursor (its name, type, data area, length and
// help text or formula), and laying the fields out in the record against the limits.
#pragma once

namespace vorn {

struct Session;

// Defines field f where the designer cursor stands: 1 when done, 0 on Esc, which leaves the
// entry and its help text as they were. The length is asked only while the task is Create;
// in any other task the field keeps its length, which must fit at the new place.
int define_field(Session& s, int f);

// Sets the offset of entries 0 to n - 1 from their sizes and returns the record size, or 0
// after a limit message (c entries against max_fields, the size against the maximum record
// size and against the file RAM) and a wait for the space bar.
int layout_record(Session& s, int n, int c);

}  // namespace vorn
