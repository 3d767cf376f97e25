// The transfer form file: the break characters and the column table saved under a name, ".xfd"
// for a form made for saving and ".xdf" for one made for loading. The file holds the three
// break characters as raw bytes, a blank, the 342 entries of the table as decimal numbers each
// followed by a blank, a '|' and the name of the file the form was made for, right-aligned in 8
// characters.
#pragma once

#include <string>

#include "transfer/transfer_state.h"

namespace vorn {

struct Session;

constexpr int FORM_NUMBERS = 3 * COLUMN_ENTRIES;

// The bytes of a form for `file_name`.
std::string encode_transfer_form(const BreakChars& breaks, const ColumnTable& columns,
                                 const std::string& file_name);
// Reads a form's bytes into `breaks` and `columns`; they keep what was read even when the rest
// is wrong. False when the numbers are not followed by the '|'; otherwise *owner receives the
// name the form was made for.
bool decode_transfer_form(const std::string& bytes, BreakChars& breaks, ColumnTable& columns,
                          std::string* owner);

// The name is typed, then the form written whole; 1 on success (a failure is reported).
int save_transfer_form(Session& s, const std::string& extension);
// The form is chosen from the data directory's list and read into the session's break
// characters and column table; 1 when it was read (and, made for another file, accepted).
int load_transfer_form(Session& s, const std::string& extension);

}  // namespace vorn
