// The field lookup every "which field" prompt uses.
#include "form/find_field.h"

#include <gtest/gtest.h>

#include "entry/form_fixture.h"
#include "session.h"

namespace vorn {
namespace {

// Looks up texts in a three-field form. A leading number is returned without a check against the
// form, so 12abc gives 12. Otherwise case is ignored: words starting with ALL give 0, with SKIP
// -1, and text matching nothing gives 1000.
TEST(FindField, NumbersNamesAllSkipAndNone) {
  testing::FormRig rig("", {{1, "Customer", 'A', 4, 0, 4, 10, 8, ""},
                            {1, "", 'A', 5, 0, 5, 10, 4, ""},  // a hidden field
                            {1, "QTY", 'N', 6, 0, 6, 10, 4, ""}});
  Session& s = rig.s();
  struct Case {
    const char* text;
    int field;
  };
  const Case cases[] = {{"3", 3},        {"-1", -1},   {"12abc", 12},     {"customer", 1},
                        {"QtY", 3},      {"all", 0},   {"Allowance", 0},  {"skip", -1},
                        {"SKIPPED", -1}, {"AL", 1000}, {"Nothing", 1000}, {"", 1000}};
  for (const Case& c : cases) EXPECT_EQ(find_field(s, c.text), c.field) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vorn
