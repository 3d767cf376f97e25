// Record selection: the criteria of the dialogue against a small file, the partial search, the
// index walk and when it is not used, Esc during a scan, the fetch by number and the checks of
// what is typed.
#include "view/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/record_file.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::Person;
using testing::ViewRig;

std::vector<Person> people() {
  return {
      {"Smith", "London", "15"},
      {"Smithson", "Leeds", "10"},
      {"Johnson", "Paris", "20"},
      {"Sonny", "Rome", "25"},
      {"Adams", "Athens", "30"},
      {"Baker", "Bonn", "5"},
      {"Smithy", "Lyon", "12", "", "", true},
      {"Brown", "", "12"},
      {"Abel", "Berlin", ""},
  };
}

struct Case {
  const char* what;
  const char* keys;
  std::vector<int> found;
};

// Runs one dialogue over the keys and returns the records handed on, in the order found.
std::vector<int> select_with(const std::string& keys, int index_field = 0, int k = 4) {
  ViewRig rig(keys);
  EXPECT_EQ(rig.load(people(), 0, index_field, k), 1);
  rig.collect();
  EXPECT_TRUE(testing::runs_to_end([&] { EXPECT_EQ(select_records(rig.s()), 1); })) << keys;
  return rig.delivered;
}

TEST(Selection, CriteriaFindWhatTheyShould) {
  const Case cases[] = {
      {"an empty form: every live record", "<F10>", {1, 2, 3, 4, 5, 6, 8, 9}},
      {"EQ Smith is not Smithson", "Smith<Ret><Ret><F10>", {1}},
      {"a trailing star", "Smi*<Ret><Ret><F10>", {1, 2}},
      {"a leading star: anywhere in the field", "*son<Ret><Ret><F10>", {2, 3, 4}},
      {"BT excludes both limits", "<Ret><Ret>10<Ret>620<Ret><F10>", {1, 8}},
      {"BE includes both limits", "<Ret><Ret>10<Ret>720<Ret><F10>", {1, 2, 3, 8}},
      {"GT on a number", "<Ret><Ret>20<Ret>2<F10>", {4, 5}},
      {"LE on a number", "<Ret><Ret>10<Ret>5<F10>", {2, 6, 9}},
      {"OR of two patterns", "A*<Ret>9B*<Ret><F10>", {5, 6, 8, 9}},
      {"AND of two patterns", "S*<Ret>8*son<Ret><F10>", {2, 4}},
      {"NE with a lone star: the empty fields", "<Ret>*<Ret>0<F10>", {8}},
      {"two fields must both match", "Smi*<Ret><Ret>L*<Ret><Ret><F10>", {1, 2}},
      {"sounds like: the first letters of the value", "@Smyth<Ret><Ret><F10>", {1, 2}},
      {"sounds like", "@Jonsen<Ret><Ret><F10>", {3}},
      {"one of two after F8 and Match 1", "Smith<Ret><Ret>Rome<Ret><Ret><F8>1<Ret>ynn", {1, 4}},
      {"both of two after F8 and Match 2", "Smi*<Ret><Ret>L*<Ret><Ret><F8>2<Ret>ynn", {1, 2}},
      {"a criterion code kept with Ret, page 2 reached with F4", "<F4>A*<Ret><Ret><F10>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(select_with(c.keys), c.found) << c.what;
}

TEST(Selection, TheIndexWalksInKeyOrderFilteredByTheOtherCriteria) {
  // A lone "*" on the indexed field walks the whole index, filtered by CITY.
  EXPECT_EQ(select_with("*<Ret><Ret>*o*<Ret><Ret><F10>", testing::NAME, 8),
            (std::vector<int>{6, 1, 4}));
  EXPECT_EQ(select_with("Smi*<Ret><Ret><F10>", testing::NAME, 8), (std::vector<int>{1, 2}));
  EXPECT_EQ(select_with("B<Ret>3<F10>", testing::NAME, 8), (std::vector<int>{6, 8, 3, 1, 2, 4}));
  // NE cannot use the index: the scan finds them in record order (Smithson, which begins
  // with the value, is neither equal nor unequal to it).
  EXPECT_EQ(select_with("Smith<Ret>0<F10>", testing::NAME, 8),
            (std::vector<int>{3, 4, 5, 6, 8, 9}));
}

TEST(Selection, AnIndexThatIsNotCurrentIsNotWalked) {
  ViewRig rig("*<Ret><Ret><F10>");
  ASSERT_EQ(rig.load(people(), 0, testing::NAME, 8), 1);
  mark_index_not_current(rig.s());
  rig.collect();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_EQ(rig.delivered, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9}));
  EXPECT_FALSE(rig.said("Searching index..."));
}

TEST(Selection, EscDuringAScanStopsAtTheNextMultipleOf32) {
  std::vector<Person> many(100, Person{"Same"});
  ViewRig rig("<F10><Ahead><Esc>");
  ASSERT_EQ(rig.load(many, 0, testing::NAME), 1);
  rig.collect();
  rig.s().view.output_mode = 1;  // the end waits for the space bar: the screen can be read
  ASSERT_FALSE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_EQ(rig.delivered.size(), 32u);
  EXPECT_EQ(testing::trimmed(testing::row_text(rig.screen(), 24)),
            "Records retrieved: 32.   Press space bar.");
}

TEST(Selection, NonNumbersInANumericCriterionAreRefused) {
  // "abc" in AGE is refused and the field edited again; "1x" also; "12" is taken.
  ViewRig rig("<Ret><Ret>abc<Ret> <F6>1x<Ret> <F6>12<Ret><Ret><F10>");
  ASSERT_EQ(rig.load(people()), 1);
  rig.collect();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_TRUE(rig.said("Enter a number, or * for any, in a numeric field."));
  EXPECT_EQ(rig.delivered, (std::vector<int>{8}));
  // The same for a second value.
  ViewRig upper("<Ret><Ret>10<Ret>6ten<Ret> 20<Ret><F10>");
  ASSERT_EQ(upper.load(people()), 1);
  upper.collect();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(upper.s()); }));
  EXPECT_TRUE(upper.said("Enter a number, or * for any, in a numeric field."));
  EXPECT_EQ(upper.delivered, (std::vector<int>{1, 8}));
}

TEST(Selection, KeepPreviousDataShowsTheValuesAgain) {
  ViewRig rig("Smith<Ret><Ret><F8>1<Ret>yny<F10>");
  ASSERT_EQ(rig.load(people()), 1);
  rig.collect();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  // The second search runs on the kept value, as a plain search.
  EXPECT_EQ(rig.delivered, (std::vector<int>{1, 1}));
}

TEST(Selection, PlusFillsTheFormWithARecord) {
  // "+" and record 2: the form holds Smithson, Leeds, 10; F10 finds exactly it.
  ViewRig rig("+<Ret>2<Ret><F10>");
  ASSERT_EQ(rig.load(people()), 1);
  rig.collect();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_EQ(rig.delivered, (std::vector<int>{2}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(search_values(rig.s())) + 2), "Smithson");
}

TEST(Selection, RecordNumbersBeyondTheLastAreNamed) {
  ViewRig rig("=<Ret>99<Ret> ");
  ASSERT_EQ(rig.load(people()), 1);
  ASSERT_TRUE(testing::runs_to_end([&] { EXPECT_EQ(select_records(rig.s()), 1); }));
  EXPECT_EQ(rig.top_lines.back(), "Last record is 9");
  EXPECT_EQ(rig.bottom_lines.back(), "Records retrieved: 0.   Press space bar.");
}

TEST(Selection, ANegativeNumberWithoutDeletedRecordsSaysSo) {
  ViewRig rig("=<Ret>-9999<Ret> ");
  ASSERT_EQ(rig.load(people()), 1);
  ASSERT_TRUE(testing::runs_to_end([&] { EXPECT_EQ(select_records(rig.s()), 1); }));
  EXPECT_TRUE(rig.said("No deleted records."));
}

TEST(Selection, TheTableCollectsTheWholeDeletedChainWhenTheLastRecordHeadsIt) {
  // The last record was deleted last: the chain runs 9 -> 7. Walked for the table, both come.
  std::vector<Person> records = people();
  records[8].deleted = true;
  records[8].link = 7;
  ViewRig rig("=<Ret>-1<Ret><F10> ");
  ASSERT_EQ(rig.load(records, 9), 1);
  Session& s = rig.s();
  s.loop.table_mode = true;
  s.view.columns = {};
  s.view.columns[0] = {testing::NAME, 8};
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(s); }));
  EXPECT_EQ(s.view.table_count, 2);
  EXPECT_EQ(s.areas.record_table[0], 9);
  EXPECT_EQ(s.areas.record_table[1], 7);
  EXPECT_TRUE(rig.said("Records retrieved: 2."));
}

TEST(Selection, AMergeLooksUpOneKeyThroughTheIndex) {
  ViewRig rig;
  ASSERT_EQ(rig.load(people(), 0, testing::NAME, 8), 1);
  Session& s = rig.s();
  s.view.merge_mode = true;
  uint8_t* values = search_values(s);
  std::fill(values, values + 2 * (testing::PEOPLE_RECORD + 2), 0);
  set_criterion(s, testing::NAME, CODE_EQ);
  std::memcpy(values + 2, "Sonny", 5);
  EXPECT_EQ(search_records(s, values), 1);
  EXPECT_EQ(s.view.merge_found_number, 4);
  std::memcpy(values + 2, "Nobody", 6);
  EXPECT_EQ(search_records(s, values), 0);
  // Without an index to look through, nothing is found.
  mark_index_not_current(s);
  std::memcpy(values + 2, "Sonny\0", 6);
  EXPECT_EQ(search_records(s, values), 0);
}

TEST(Selection, NumericCriterionText) {
  const std::pair<const char*, bool> cases[] = {{"12", true}, {" -1.5", true}, {"$1,200", true},
                                                {"*", true},  {"abc", false},  {"1x", false},
                                                {"?", false}, {"@12", false},  {"-", false}};
  for (auto [text, ok] : cases) {
    EXPECT_EQ(numeric_criterion_ok(reinterpret_cast<const uint8_t*>(text),
                                   static_cast<int>(std::strlen(text))),
              ok)
        << text;
  }
}

}  // namespace
}  // namespace vorn
