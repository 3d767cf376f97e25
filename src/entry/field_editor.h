// The two editors for text typed into fixed places on the screen: edit_field edits one field of
// a record in place on the displayed form page (validity patterns, today's date, the copy from
// the previous record, the jump to a field by name); edit_line edits one free line from
// column 0 of a screen row.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct Session;

// Ordinary keys the field editor gives a meaning.
constexpr uint8_t KEY_CTRL_D = 4;  // today's date
constexpr uint8_t KEY_CTRL_F = 6;  // jump to a field
constexpr uint8_t KEY_BACKSLASH = '\\';

// Edits field `field` of `record` (record_size bytes) in place on the shown page. Returns the
// key that ended the edit: Ret, Esc or Ctrl-F (s.console.key_extended clear), or the scan code
// of F1, F2, F3, F4, F5, F8, F9 or F10 (key_extended set). F2 comes back as Ret outside the
// View/Edit task, and F8 ends the edit only there. Ret is also returned at once for a field of
// size 0, or one that does not lie inside the record. The record changes only when the edit
// changed something; an entry that breaks the field's pattern is refused and the edit starts
// again. After Ctrl-F, s.entry.jump_field holds the field chosen.
int edit_field(Session& s, int field, uint8_t* record, bool with_help);

// 0 when `text` fits the pattern of field `field` (its help text, when that begins with a
// colon: a list of values separated by commas, and a range "low..high", up to a semicolon),
// 1 when it does not. An empty text fits every pattern.
int check_pattern(const Session& s, int field, const std::string& text);

// Writes today's date (from the session's clock) as "yy/mm/dd" into the edit buffer at
// `position` of field `field`'s value and echoes it there; nothing when the 8 characters do not
// fit inside the field.
void insert_today(Session& s, int field, int position);

// Edits `width` characters (1 to 80) of `text` on screen row `row` from column 0. `text` holds
// at least `width` bytes; it is read up to its first zero byte. Ret and F10 copy the edited
// `width` bytes back (zero-padded); Esc leaves `text` as it was.
void edit_line(Session& s, int row, uint8_t* text, int width);

}  // namespace vorn
