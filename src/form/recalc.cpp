// Recalculation of a record's calculated fields over the active form.
#include "form/recalc.h"

#include <cstring>

#include "form/form_page.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

// Builds a fresh field table from the form buffer for each call, pairs it with formulas viewed in
// the help texts, and hands both to the evaluator, either for one result text or to rewrite the
// record.
FormulaEnv form_formula_env(const Session& s, std::vector<FormulaField>& fields) {
  fields.clear();
  const int count = s.file.field_count;
  for (int n = 0; n < count; ++n) {
    const FieldDef d = field_def(s, n);
    // Entry 0 is exempt so that indexes stay equal to field numbers; if entry 5 has page 0, the
    // table ends at 4 and "[5]" is not available.
    if (n > 0 && d.page == 0) break;  // the table ends early in a damaged form
    fields.push_back({d.size, d.offset, static_cast<char>(d.type)});
  }
  FormulaEnv env;
  env.fields = &fields;
  env.record_size = s.file.record_size;
  env.blank_errors = s.entry.blank_errors;
  return env;
}

std::string_view field_formula(const Session& s, int n) {
  const char* text = reinterpret_cast<const char*>(help_text(s, n));
  // The bound ends a text that fills all HELP_TEXT_SIZE bytes without a zero byte.
  return std::string_view(text, strnlen(text, HELP_TEXT_SIZE));
}

std::string field_result(const Session& s, int n, const uint8_t* record) {
  std::vector<FormulaField> fields;
  const FormulaEnv env = form_formula_env(s, fields);
  return evaluate_formula(env, n, field_formula(s, n), record, false);
}

int recalc_record(Session& s, uint8_t* record, bool redisplay) {
  std::vector<FormulaField> fields;
  const FormulaEnv env = form_formula_env(s, fields);
  const int computed = recalc_fields(
      env, [&s](int n) { return field_formula(s, n); }, record);
  // Must follow recalc_fields, since show_page draws stored results from the record's bytes.
  if (computed > 0 && redisplay) show_page(s, true, record);
  return computed;
}

}  // namespace vorn
