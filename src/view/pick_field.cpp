/*
 * Steps through the form's fields one at a time: each pass redraws the number and name, reads a
 * key, and either moves within 1 to the last field, without wrapping, or returns.
 */
#include "view/pick_field.h"

#include <cstdio>

#include "console/console.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

int pick_field(Session& s) {
  const int last = s.file.field_count - 1;
  // Fields count from 1, so a field_count of 1 leaves nothing to pick and gives 0, as Esc does.
  if (last < 1) return 0;
  int field = 1;
  for (;;) {
    clear_top_line(s);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d. %s", field, field_def(s, field).name.c_str());
    put_at(s, TOP_MESSAGE_LINE, 0, buf);
    clear_to_eol(s);
    const int key = read_key(s);
    if (!s.console.key_extended) {
      if (key == KEY_RET) return field;
      if (key == KEY_ESC) return 0;
      continue;
    }
    switch (key) {
      case SCAN_DOWN:
        if (field > 1) --field;
        break;
      case SCAN_UP:
        if (field < last) ++field;
        break;
      case SCAN_END:
        field = last;
        break;
      case SCAN_HOME:
        field = 1;
        break;
      default:
        break;
    }
  }
}

}  // namespace vorn
