// The table view: the records that record selection collected in record_table shown one to a
// row, chosen fields as columns, with scrolling, column widths, inserted and removed columns,
// the form view of a row, cell editing and sorting; and the Table form set-up that starts it.
#pragma once

namespace vorn {

struct Session;

// The View/Edit choice Table form: columns (typed, or from a table form file), the selection in
// table mode, and saving the columns.
void table_setup(Session& s);
// Shows the first `count` entries of record_table from entry `top_row` (to `bottom_row`); 1
// when the search is to go on (the table was full and the user wants more), else 0.
int table_view(Session& s, int top_row, int bottom_row, int count);

}  // namespace vorn
