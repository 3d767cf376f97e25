// Picking a field with the cursor keys.
#include "view/pick_field.h"

#include <gtest/gtest.h>

#include "session.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

// Feeds scripted keys to pick_field and checks the number it returns: Up raises it from 1, Down
// lowers it but not below 1, and Esc gives 0.
TEST(PickField, TheKeysMoveOverTheFields) {
  const std::pair<const char*, int> cases[] = {
      {"<Ret>", 1},       {"<Up><Up><Ret>", 3},        {"<End><Ret>", 6}, {"<End><Down><Ret>", 5},
      {"<Down><Ret>", 1}, {"<End><Up><Home><Ret>", 1}, {"<Up><Esc>", 0},
  };
  for (auto [keys, field] : cases) {
    testing::ViewRig rig(keys);
    ASSERT_EQ(rig.load({testing::Person{"A"}}), 1);
    // Starts at -1 because 0 is a real result, the one for Esc.
    int picked = -1;
    ASSERT_TRUE(testing::runs_to_end([&] { picked = pick_field(rig.s()); })) << keys;
    EXPECT_EQ(picked, field) << keys;
  }
  testing::ViewRig shown("<Up><Up><Ret>");
  ASSERT_EQ(shown.load({testing::Person{"A"}}), 1);
  testing::runs_to_end([&] { pick_field(shown.s()); });
  // Two Ups go 1, 2, 3, and the last top line follows.
  EXPECT_EQ(shown.top_lines.back(), "  3. AGE");
}

}  // namespace
}  // namespace vorn
