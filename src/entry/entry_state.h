// Record entry's state: the adding flag, the field jump, the editor's counters and the
// calculated-field switch, kept between calls of the add task and the field editor.
#pragma once

namespace vorn {

struct EntryState {
  // True while a record is being added (and while search data is entered): the field editor
  // then leaves empty fields undrawn and the page display shows the fill character.
  bool adding = false;
  // The field chosen with Ctrl-F in the field editor; 0 at the start of every record added.
  int jump_field = 0;
  // Edits of the last field edit that altered its buffer (0 on entry and on every restart).
  int field_changed = 0;
  // Numeric fields changed through the field editor; the browse and table screens read it.
  int numeric_changes = 0;
  // Results that would be "!N/A" or "!/0 " are empty texts instead (set by Recalculate).
  bool blank_errors = false;
};

}  // namespace vorn
