// The field list: the active file's fields with their sizes, types and help messages or
// formulas, on the screen or to any report device.
#pragma once

namespace vorn {

struct Session;

// The whole Structure task; 1 when the list was written.
int list_fields(Session& s);
// The pause between pages: 27 for Esc when allowed, else the space character.
int list_pause(Session& s, bool allow_esc);

}  // namespace vorn
