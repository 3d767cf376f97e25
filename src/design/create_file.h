// The Create task: a new file made by drawing its screen form page by page, with the record
// laid out from the fields, an index defined on one of them, an optional password, and form,
// index and header saved together. Also the task's menu (File, Index, Overlay).
#pragma once

namespace vorn {

struct Session;

// Runs the CREATE menu's item ('1' File, '2' Index, '3' Overlay; '0' does nothing).
int create_menu(Session& s, int item);

// Creates a new file and loads it as the active file; 1 on success, 0 when the user gave up or
// a step failed (already reported).
int create_file(Session& s);

// The designer of one form page from field `next` on. Returns the next field number, or -1
// when the user abandoned the creation; sets form.current_page to 0 when the form is done (F10).
int design_page(Session& s, int next);

}  // namespace vorn
