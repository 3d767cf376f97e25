/*
 * Resolves typed text to a field number by trying a number first, then the field names, then the
 * words for all and skip.
 */
#include "form/find_field.h"

#include "console/dialogue.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

constexpr int kNameCompared = 13;

bool starts_with_nocase(const std::string& text, const char* word) {
  size_t n = std::char_traits<char>::length(word);
  return text.size() >= n && compare_nocase(text.substr(0, n), word, static_cast<int>(n)) == 0;
}

}  // namespace

int find_field(const Session& s, const std::string& text) {
  // Nothing typed names no field (a hidden field's empty name must not match it).
  if (text.empty()) return FIELD_NONE;
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
    // Returned without a range check; callers must test it against the field count.
    return static_cast<int>(decimal_value(text));
  }
  for (int n = 1; n < field_count(s); ++n) {
    if (compare_nocase(text, field_def(s, n).name, kNameCompared) == 0) return n;
  }
  // Tried after the names, so a field called "All" wins over the keyword.
  if (starts_with_nocase(text, "ALL")) return FIELD_ALL;
  if (starts_with_nocase(text, "SKIP")) return FIELD_SKIP;
  return FIELD_NONE;
}

}  // namespace vorn
