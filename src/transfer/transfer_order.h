// The transfer order: the fields a transfer writes or reads, in order, from the column table's
// field row or, with all_fields, every field of the file.
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct Session;

// The entries of the order: field numbers, -1 for a skip entry. With all_fields, fields 1 to
// the last; otherwise column_field up to its first 0 (at most 114 entries).
std::vector<int> transfer_order(const Session& s);
// The indexed field's number, 0 without an active index.
int indexed_field(const Session& s);
// Why the loaded order cannot be used with the active file and the current direction, or ""
// when it can: each entry must name a stored field with a name (a skip entry only in a load
// with a field break), and a merge must leave the indexed field alone.
std::string order_problem(const Session& s);

}  // namespace vorn
