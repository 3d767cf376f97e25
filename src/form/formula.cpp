// Formula evaluation for calculated fields and report columns, and the recalculation of a
// record's stored calculated fields.
#include "form/formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "index/compare.h"

namespace vorn {

namespace {

// A number in a formula is read from at most this many characters of its run.
constexpr std::size_t MAX_NUMBER_CHARS = 19;
// A help text holds at most 58 characters, so no real formula nests deeper than this; the bound
// keeps a hostile or damaged text from exhausting the stack.
constexpr int MAX_GROUP_DEPTH = 64;
// A group hands its value to the enclosing formula as text with this many places.
constexpr int NESTED_DECIMALS = 9;
constexpr int DEFAULT_COLUMN_DECIMALS = 6;
// No text longer than the result can be kept anyway, so more places are never asked for.
constexpr int MAX_DECIMALS = FORMULA_RESULT_MAX;
// Largest field number worth accumulating; anything above names no field.
constexpr int FIELD_NUMBER_CAP = 1 << 20;

enum class FormulaError { none, malformed, not_available, divide_by_zero };

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The longest leading part of a run of digits and dots that is a decimal number; "." is 0.
double parse_decimal(std::string_view run) {
  double value = 0.0;
  std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  return value;
}

// "%.*f" without the locale: the terminal program sets one, and it must not turn the decimal
// point into a comma in stored fields.
std::string format_fixed(double value, int decimals) {
  char buf[512];
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return {};
  return std::string(buf, result.ptr);
}

struct Context {
  const FormulaEnv& env;
  const uint8_t* record;
  int slot;
};

// The value of field n, or nothing when it is empty or names no readable field.
bool field_value(const Context& ctx, long n, double& value) {
  const std::vector<FormulaField>* fields = ctx.env.fields;
  if (fields == nullptr || ctx.record == nullptr || n < 1 ||
      n >= static_cast<long>(fields->size())) {
    return false;
  }
  const FormulaField& f = (*fields)[static_cast<std::size_t>(n)];
  if (f.size <= 0 || f.offset < 0 ||
      static_cast<long long>(f.offset) + f.size > static_cast<long long>(ctx.env.record_size)) {
    return false;
  }
  const uint8_t* text = ctx.record + f.offset;
  if (text[0] == 0) return false;
  value = text_to_number(text, f.size);
  return true;
}

// Where the group opened just before `from` closes, counting nested pairs; npos if never.
std::size_t closing_parenthesis(std::string_view text, std::size_t from) {
  int depth = 0;
  for (std::size_t k = from; k < text.size(); ++k) {
    if (text[k] == '(') {
      ++depth;
    } else if (text[k] == ')') {
      if (depth == 0) return k;
      --depth;
    }
  }
  return std::string_view::npos;
}

struct Outcome {
  FormulaError error = FormulaError::none;
  double value = 0.0;
  int decimals = 0;
};

Outcome evaluate_level(const Context& ctx, std::string_view text, bool nested, int depth);

// The value of the group whose text starts at `inner`, as the enclosing formula sees it. The
// group's result passes as a text of NESTED_DECIMALS places, so it is rounded to them; an N/A
// or /0 shown as blank is an empty text, which counts as 0.
bool group_value(const Context& ctx, std::string_view inner, int depth, double& value) {
  const Outcome group = evaluate_level(ctx, inner, true, depth + 1);
  if (group.error != FormulaError::none) {
    value = 0.0;
    return group.error != FormulaError::malformed && ctx.env.blank_errors;
  }
  value = group.value;
  if (std::isfinite(value)) {
    const std::string text = format_fixed(value, NESTED_DECIMALS);
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  }
  return true;
}

struct Level {
  double left = 0.0;
  double right = 0.0;
  bool has_left = false;
  bool has_right = false;
  char pending = 0;
  bool negate = false;
  int decimals = 0;
  FormulaError error = FormulaError::none;

  void store(double value) {
    if (negate) {
      value = -value;
      negate = false;
    }
    if (!has_left) {
      left = value;
      has_left = true;
    } else {
      right = value;
      has_right = true;
    }
  }

  void apply_pending() {
    if (pending == 0 || !has_left || !has_right) return;
    switch (pending) {
      case '+':
        left += right;
        break;
      case '-':
        left -= right;
        break;
      case '*':
        left *= right;
        break;
      case '/':
        if (right == 0.0) {
          error = FormulaError::divide_by_zero;
          return;
        }
        left /= right;
        break;
      case '^':
        left = std::pow(left, right);
        break;
    }
    pending = 0;
    has_right = false;
    right = 0.0;
  }
};

// Reads one element starting at text[i]; returns the index of its last character.
std::size_t read_element(const Context& ctx, std::string_view text, std::size_t i, int depth,
                         Level& level) {
  const std::size_t n = text.size();
  const char c = text[i];
  if (is_digit(c) || c == '.') {
    std::size_t j = i;
    while (j < n && (is_digit(text[j]) || text[j] == '.')) ++j;
    // The whole run is one number: digits past the limit must not turn into a second operand.
    level.store(parse_decimal(text.substr(i, std::min(j - i, MAX_NUMBER_CHARS))));
    return j - 1;
  }
  if (c == '[') {
    std::size_t j = i + 1;
    long number = 0;
    for (; j < n && is_digit(text[j]); ++j) {
      number = std::min<long>(number * 10 + (text[j] - '0'), FIELD_NUMBER_CAP);
    }
    // The one character after the digits (normally "]") belongs to the reference.
    const std::size_t last = j < n ? j : j - 1;
    double value = 0.0;
    if (!field_value(ctx, number, value)) {
      level.error = FormulaError::not_available;
      return last;
    }
    level.store(value);
    return last;
  }
  if (c == '(') {
    double value = 0.0;
    if (depth >= MAX_GROUP_DEPTH || !group_value(ctx, text.substr(i + 1), depth, value)) {
      level.error = FormulaError::malformed;
      return i;
    }
    level.store(value);
    const std::size_t close = closing_parenthesis(text, i + 1);
    if (close == std::string_view::npos) {
      level.error = FormulaError::malformed;
      return n - 1;
    }
    return close;
  }
  if ((c == '-' || c == '+') && level.pending != 0) {
    if (c == '-') level.negate = true;
    return i;
  }
  if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
    level.pending = c;
    return i;
  }
  if (c == '%') {
    if (i + 1 >= n) {
      level.decimals = 0;
      return i;
    }
    level.decimals = is_digit(text[i + 1]) ? text[i + 1] - '0' : 0;
    return i + 1;
  }
  return i;  // blanks, letters, "]" and the like carry no meaning
}

int result_decimals(const Context& ctx, bool nested, int from_formula) {
  if (nested) return NESTED_DECIMALS;
  const std::vector<int>* columns = ctx.env.column_decimals;
  if (ctx.env.output_mode && ctx.slot >= 0 && columns != nullptr &&
      static_cast<std::size_t>(ctx.slot) < columns->size()) {
    const int places = (*columns)[static_cast<std::size_t>(ctx.slot)] - 1;
    return places < 0 ? DEFAULT_COLUMN_DECIMALS : std::min(places, MAX_DECIMALS);
  }
  return from_formula;
}

// One level of a formula: the text runs to its end, a zero byte or a ")" of this level.
Outcome evaluate_level(const Context& ctx, std::string_view text, bool nested, int depth) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  const std::size_t n = text.size();
  Level level;
  std::size_t i = 0;
  if (i < n && text[i] == '-') {
    level.negate = true;
    ++i;
  }
  if (i < n && text[i] == '+') ++i;
  // A ")" ends the level wherever it stands, the first position included, so that an empty
  // group "()" is 0 and does not swallow the rest of the enclosing formula.
  for (; i < n && text[i] != ')'; ++i) {
    i = read_element(ctx, text, i, depth, level);
    if (level.error != FormulaError::none) break;
    level.apply_pending();
    if (level.error != FormulaError::none) break;
  }
  return Outcome{level.error, level.left, result_decimals(ctx, nested, level.decimals)};
}

}  // namespace

std::string evaluate_formula(const FormulaEnv& env, int slot, std::string_view formula,
                             const uint8_t* record, bool nested) {
  const Context ctx{env, record, slot};
  const Outcome outcome = evaluate_level(ctx, formula, nested, 0);
  switch (outcome.error) {
    case FormulaError::none:
      break;
    case FormulaError::malformed:
      return "!Error";
    case FormulaError::not_available:
      return env.blank_errors ? "" : "!N/A";
    case FormulaError::divide_by_zero:
      return env.blank_errors ? "" : "!/0 ";
  }
  // A number too long for the result gives up decimal places first, rounded again; its
  // whole-number part is never cut, since the cut-off text would read as another number.
  constexpr std::size_t fits = FORMULA_RESULT_MAX;
  for (int places = outcome.decimals; places >= 0; --places) {
    std::string text = format_fixed(outcome.value, places);
    if (!text.empty() && text.size() <= fits) return text;
  }
  return "!Error";
}

int recalc_fields(const FormulaEnv& env, const std::function<std::string_view(int)>& formula_of,
                  uint8_t* record) {
  if (env.fields == nullptr || record == nullptr) return 0;
  const std::vector<FormulaField>& fields = *env.fields;
  int computed = 0;
  for (std::size_t n = 1; n < fields.size(); ++n) {
    const FormulaField& f = fields[n];
    if (f.type != 'C' || f.size <= 0) continue;
    if (f.offset < 0 || static_cast<long long>(f.offset) + f.size > env.record_size) continue;
    const int number = static_cast<int>(n);
    const std::string result = evaluate_formula(env, number, formula_of(number), record, false);
    const int count = std::min(f.size, CALC_STORED_MAX);
    for (int k = 0; k < count; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      record[f.offset + k] = at < result.size() ? static_cast<uint8_t>(result[at]) : 0;
    }
    ++computed;
  }
  return computed;
}

}  // namespace vorn
