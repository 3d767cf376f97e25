// The recalculation of a record's calculated fields over the active form.
#include "form/recalc.h"

#include <gtest/gtest.h>

#include "console/dialogue.h"
#include "entry/form_fixture.h"
#include "session.h"

namespace vorn {
namespace {

using testing::FieldLayout;
using testing::FormRig;
using testing::text_at;
using testing::zero_padded;

// PRICE, QTY, SUM = PRICE * QTY, RATIO = PRICE / QTY, and a calculated field of size 0.
std::vector<FieldLayout> form() {
  return {
      {1, "PRICE", 'N', 4, 0, 4, 10, 5, ""},      {1, "QTY", 'N', 5, 0, 5, 10, 3, ""},
      {1, "SUM", 'C', 6, 0, 6, 10, 8, "[1]*[2]"}, {1, "RATIO", 'C', 7, 0, 7, 10, 6, "[1]/[2]%2"},
      {1, "SHOWN", 'C', 8, 0, 8, 10, 0, "[3]+1"},
  };
}

TEST(RecalcRecord, StoresTheResultsOfTheFormsFormulas) {
  FormRig f("", form());
  f.set(1, "7.5");
  f.set(2, "4");
  f.set(4, "stale!");
  EXPECT_EQ(recalc_record(f.s(), f.record.data(), false), 2);
  EXPECT_EQ(f.bytes(3), zero_padded("30", 8));
  EXPECT_EQ(f.bytes(4), zero_padded("1.88", 6));
  EXPECT_EQ(text_at(f.screen(), 6, 10, 4), "    ");  // not redisplayed
}

TEST(RecalcRecord, BlankErrorsFollowTheSessionSwitch) {
  for (bool blank : {false, true}) {
    FormRig f("", form());
    f.set(1, "3");
    f.set(2, "0");
    f.s().entry.blank_errors = blank;
    recalc_record(f.s(), f.record.data(), false);
    EXPECT_EQ(f.bytes(4), zero_padded(blank ? "" : "!/0 ", 6)) << blank;
  }
}

TEST(RecalcRecord, RedisplaysThePageWhenSomethingWasComputed) {
  FormRig f("", form());
  f.set(1, "2");
  f.set(2, "3");
  draw_frame(f.s());
  recalc_record(f.s(), f.record.data(), true);
  EXPECT_EQ(text_at(f.screen(), 6, 10, 10), "[6       ]");
  // The field of size 0 is only shown: the first 12 characters of its result.
  EXPECT_EQ(text_at(f.screen(), 8, 10, 14), "[7           ]");

  FormRig none("", {{1, "A", 'A', 4, 0, 4, 10, 3, ""}});
  draw_frame(none.s());
  EXPECT_EQ(recalc_record(none.s(), none.record.data(), true), 0);
  EXPECT_EQ(text_at(none.screen(), 4, 0, 4), "    ");
}

}  // namespace
}  // namespace vorn
