// The calculated fields of a record, computed over the active file's form: the bridge between
// the form buffer and the formula evaluator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "form/formula.h"

namespace vorn {

struct Session;

// The formula view of the active form: fields 0 to field_count - 1 as the form buffer holds
// them, the record size and the blank_errors switch. `fields` receives the table and must
// outlive the returned environment.
FormulaEnv form_formula_env(const Session& s, std::vector<FormulaField>& fields);

// The formula of field n (its help text up to its zero byte), viewing the form buffer.
std::string_view field_formula(const Session& s, int n);

// The result text of field n's formula over `record`, as the page display shows a calculated
// field of size 0.
std::string field_result(const Session& s, int n, const uint8_t* record);

// Computes every stored calculated field of `record` in field-number order; when `redisplay` and
// at least one field was computed, redraws the current page with the record. Returns how many
// fields were computed.
int recalc_record(Session& s, uint8_t* record, bool redisplay);

}  // namespace vorn
