// Table form files (".tbl"): the 30 columns of the table view (field numbers, then widths,
// each as a decimal number and a blank), a "!", and the data file's name right-aligned in
// eight characters, as plain text without line breaks.
#pragma once

#include <string>

#include "view/view_state.h"

namespace vorn {

struct Session;

// The widths a column may have: a typed width is taken as it is up to 78.
constexpr int MAX_COLUMN_WIDTH = 78;
constexpr int MIN_COLUMN_WIDTH = -9;

struct TableForm {
  TableColumns columns{};
  std::string file_name;  // as stored, blanks removed
};

// The stored text of a table form.
std::string format_table_form(const TableColumns& columns, const std::string& file_name);
// Reads a table form's text. False when it is not one: fewer than 60 numbers, a number that is
// no 16-bit value, no "!" after them, or no name; or, for the columns in use (those before the
// first field 0), a negative field number or a width outside the range a width can have. The
// columns behind the first field 0 come back cleared. Whether the fields are the active
// file's is the loader's check.
bool parse_table_form(const std::string& text, TableForm* out);

// Asks for a name and writes the table form; 1 or 0 (reported).
int save_table_form(Session& s);
// Lets the user pick a table form file and reads it into the columns; 1 or 0.
int load_table_form(Session& s);
// Reads the table form file at `path` into the columns, with the checks of a load (a damaged
// file, one made for another file, fields the active file has not); 1 or 0 (told).
int read_table_form(Session& s, const std::string& path);

}  // namespace vorn
