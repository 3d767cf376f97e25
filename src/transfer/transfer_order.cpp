/*
 * Derives the list of fields a transfer handles and checks it against the active file. The check
 * walks the same list that a load reads by, so both see the same entries.
 */
#include "transfer/transfer_order.h"

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

std::vector<int> transfer_order(const Session& s) {
  const TransferState& t = s.transfer;
  std::vector<int> order;
  if (t.all_fields) {
    for (int f = 1; f < field_count(s); ++f) order.push_back(f);
    return order;
  }
  for (int16_t f : t.columns.column_field) {
    if (f == 0) break;
    order.push_back(f);
  }
  return order;
}

int indexed_field(const Session& s) {
  if (!index_active(s) || s.areas.index_ram.size() < INDEX_HEADER_SIZE) return 0;
  return index_key_field(s);
}

std::string order_problem(const Session& s) {
  const TransferState& t = s.transfer;
  const bool load = t.transfer_mode == TRANSFER_IN;
  if (t.merge && t.all_fields) return "A merge cannot take all fields.";
  // Outside a merge this is 0, which no entry equals once the range test below has passed it.
  const int key = t.merge ? indexed_field(s) : 0;
  for (int f : transfer_order(s)) {
    // Any other -1 falls through to the range test and is reported as a bad field.
    if (f == -1 && load && t.breaks.field_break != 0) continue;
    const FieldDef d = field_def(s, f);
    const bool stored = d.type != 'C' || d.size > 0;
    if (f < 1 || f >= field_count(s) || d.name.empty() || !stored) {
      return "Bad field " + std::to_string(f) + " in form.";
    }
    if (f == key) return "Cannot merge index field.";
  }
  return "";
}

}  // namespace vorn
