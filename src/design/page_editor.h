// The page editor: walks the fields of a form page by page to rename them, change help texts
// and formulas, move names and data areas, shift rows of fields, redefine a field, and (only
// while a file is being created) delete and insert fields. In every other task the record
// layout stays as it is: a deleted field is only hidden and a redefined one keeps its length.
#pragma once

namespace vorn {

struct Session;

// Runs the page editor from field 1 (start_at_first) or from the last field; returns
// first_free_field afterwards.
int edit_form(Session& s, bool start_at_first);

// MODIFY FORM: the page editor on the active file's form, then the form saved under the same
// or a new name, or reloaded to drop the changes. 0 when left with Esc at the name, else 1.
int modify_form(Session& s);

}  // namespace vorn
