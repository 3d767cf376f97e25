// Table editing and sorting: one cell edited in place (and, after F7, the same value written
// into that field of every record in the table), and the table's rows ordered by one field or
// put back in record order.
#pragma once

#include <array>

#include "view/view_state.h"

namespace vorn {

struct Session;

// Edits the cell of record `record_number` in column `column` (an index into the columns),
// shown on table row `cursor_row` from screen column `cell_col`, and saves it; with batch_field
// set, writes the value into every record of the table.
void edit_cell(Session& s, int cursor_row, int column, int cell_col, int record_number);

// Sorts the entries of record_table (up to the first 0) by field f after asking for the
// direction; f = 0 puts them in record-number order without a question.
void sort_table(Session& s, int field);

// The number of key characters a text sort keeps: min(size, s - 2), where s = (index_ram_size
// - 100) / (table_size + 2) is the room one table entry had in the index RAM the sort borrowed.
int sort_slot_size(const Session& s);

}  // namespace vorn
