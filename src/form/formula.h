// Calculated fields: the formula evaluator shared by the form, line report columns and form
// report tags, and the recalculation of the stored calculated fields of one record.
// Pure functions: the caller describes the form and the report settings in a FormulaEnv.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// One field of the form, as far as formulas need it.
struct FormulaField {
  int size = 0;
  int offset = 0;
  char type = 'A';
};

struct FormulaEnv {
  // The form's fields, indexed by field number (entry 0 is the status word, never a value).
  // A reference "[n]" to a number that names no field (0, past the table, or no table at all),
  // to a field of size 0 or to one that does not lie wholly inside the record counts as an
  // empty field: "!N/A", or an empty result with blank_errors. A formula that outlives a field
  // removed from the form so shows as not available instead of as a made-up number.
  const std::vector<FormulaField>* fields = nullptr;
  // Bytes in the record buffer; no field beyond it is read or written.
  int record_size = 0;
  // Results that would be "!N/A" or "!/0 " are empty texts instead.
  bool blank_errors = false;
  // Report columns: while output_mode is set and slot indexes column_decimals, the result has
  // column_decimals[slot] - 1 places (an entry of 0 gives -1; negative means 6 places).
  bool output_mode = false;
  const std::vector<int>* column_decimals = nullptr;
};

// The longest result text; the stored form of a result keeps its first 20 characters.
inline constexpr int FORMULA_RESULT_MAX = 29;
inline constexpr int CALC_STORED_MAX = 20;

// Evaluates `formula` over `record` from left to right, without operator precedence;
// parentheses group. `slot` is the field number, the report column, or -1. `nested` is true
// only for a parenthesised group and gives 9 decimal places. The formula ends at its end, at a
// zero byte or at a ")" of its own level.
//
// Returns the number text or one of the markers "!Error", "!N/A", "!/0 ". A number that does
// not fit in FORMULA_RESULT_MAX characters loses decimal places (rounded again) until it fits;
// one whose whole-number part alone is too long is "!Error", never a cut-off, wrong number.
std::string evaluate_formula(const FormulaEnv& env, int slot, std::string_view formula,
                             const uint8_t* record, bool nested);

// Computes every calculated field of nonzero size in field-number order (so a formula sees the
// fresh value of a lower-numbered calculated field and the old value of a higher one) and
// writes the result, zero-padded, over the first min(size, 20) bytes of the field; the rest of
// the field is left as it was. `formula_of(n)` is field n's formula. Returns how many fields
// were computed, so the caller knows whether the page needs redrawing.
int recalc_fields(const FormulaEnv& env, const std::function<std::string_view(int)>& formula_of,
                  uint8_t* record);

}  // namespace vorn
