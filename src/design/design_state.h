// The form designer's state: what the page editor's steps share while it walks the fields of a
// form (the field it stands on, the last field, whether the page must be drawn anew) and where
// the walk is heading when it skips hidden fields.
#pragma once

namespace vorn {

struct DesignState {
  int edit_field = 0;          // the field the page editor stands on
  int last_field = 0;          // the last field of the form (one below first_free_field)
  bool redraw_due = false;     // the page is drawn anew before the next key
  bool stepping_back = false;  // the last move went to the previous field (F1)
  bool editor_done = false;    // the editor ends after this step
};

}  // namespace vorn
