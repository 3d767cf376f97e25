// The walk through the index in key order for every criterion code, OR's second walk, the
// consumer's answers and the stop when the consumer changed the entry just used.
#include "index/index_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "index/index_build.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_rig.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/record_file.h"

namespace vorn {
namespace {

using testing::IndexRig;
using testing::IndexRigSizes;
using testing::ndx_block;
using testing::ndx_header;
using testing::Rec;

// Root block and one data block, both zero: with k = 3 and n = 10 that is 2 * 50 bytes behind the
// header. Tests either search it as it is or let build_index fill it.
std::string empty_ndx(unsigned field, unsigned k, unsigned n) {
  return ndx_header("SALES", field, k, n, 1, 0) + std::string(2 * n * (k + 2), '\0');
}

// Search values as the selection lays them out: the first values at the fields' offsets, the
// second values record_size + 2 bytes further on.
struct Values {
  // Two areas of 34 + 2 = 36 bytes: NAME's first value starts at 2 and its second at 38. The zero
  // fill ends the texts, so start from a fresh Values for new ones.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * (testing::RECORD_SIZE + 2), 0);
  Values& set(int offset, const std::string& first, const std::string& second = "") {
    std::copy(first.begin(), first.end(), bytes.begin() + offset);
    std::copy(second.begin(), second.end(), bytes.begin() + offset + testing::RECORD_SIZE + 2);
    return *this;
  }
};

struct Found {
  std::vector<std::string> names;
  std::vector<int> positions;
  // Stays -1 when end_search is never called, which a count of 0 could not show.
  int end_count = -1;
};

Found search(Session& s, int code, const Values& v, int field_offset = testing::NAME_OFFSET) {
  Found f;
  IndexSearch q;
  q.search_values = v.bytes.data();
  q.code = code;
  q.deliver = [&](int, uint8_t* record, int position) {
    // A text that fills its field has no zero byte behind it and would run on into the next field,
    // so it is cut at the field's width: 12 for NAME, 8 for AMOUNT.
    f.names.push_back(std::string(reinterpret_cast<const char*>(record + field_offset))
                          .substr(0, field_offset == testing::NAME_OFFSET ? 12 : 8));
    f.positions.push_back(position);
    return 1;
  };
  q.end_search = [&](int count) { return f.end_count = count, 1; };
  // The search returns 1 even when nothing matches or a block can't be read; those cases show in
  // the names and the count.
  EXPECT_EQ(index_search(s, q), 1);
  return f;
}

// 40 records named N01 to N30 in shuffled record order, with N07 eleven times, so that the
// equal keys run over a block boundary (10 entries a block).
std::vector<Rec> shuffled_names() {
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i);
    names.push_back(name);
  }
  for (int i = 0; i < 10; ++i) names.push_back("N07");
  std::mt19937 rng(7);
  std::shuffle(names.begin(), names.end(), rng);
  std::vector<Rec> records;
  // N13 alone carries a CODE, for the test of the other criteria.
  for (const std::string& n : names) records.push_back({n, "", n == "N13" ? "X" : ""});
  return records;
}

// The names expected for a span of numbers, in key order, with N07 repeated as in shuffled_names:
// range(6, 8) gives N06, eleven N07 and N08, 13 names.
std::vector<std::string> range(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i);
    out.push_back(name);
    if (i == 7)
      for (int k = 0; k < 10; ++k) out.push_back("N07");
  }
  return out;
}

class SearchWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.load(shuffled_names(), empty_ndx(1, 3, 10)), 1);
    ASSERT_EQ(build_index(rig.s()), 1);
    // 40 entries at 10 a block need at least 4 blocks, and eleven equal N07 keys can't fit in one,
    // so their run crosses a boundary however the blocks are filled.
    ASSERT_GE(index_last_block(rig.s()), 4);
  }
  IndexRig rig;
};

TEST_F(SearchWalk, EveryCodeFindsItsKeysInKeyOrder) {
  struct Case {
    const char* what;
    int code;
    const char* first;
    const char* second;
    std::vector<std::string> expected;
  };
  // The bounds differ by code: between N05 and N09, code 6 leaves both ends out and code 7 takes
  // them in. With OR, N15 matches both N1* and N15 but must be delivered once.
  const std::vector<Case> cases = {
      {"EQ", 1, "N05", "", {"N05"}},
      {"EQ over a block boundary", 1, "n07", "", range(7, 7)},
      {"EQ with a trailing star", 1, "N1*", "", range(10, 19)},
      {"EQ with a question mark", 1, "N2?", "", range(20, 29)},
      {"EQ of a missing key", 1, "N99", "", {}},
      {"GT", 2, "N25", "", range(26, 30)},
      {"GE", 3, "N25", "", range(25, 30)},
      {"LT", 4, "N03", "", range(1, 2)},
      {"LE", 5, "N08", "", range(1, 8)},
      {"LT below every key", 4, "A", "", {}},
      {"BT", 6, "N05", "N09", range(6, 8)},
      {"BE", 7, "N05", "N09", range(5, 9)},
      {"OR", 9, "N02", "N24", {"N02", "N24"}},
      {"OR of overlapping values", 9, "N1*", "N15", range(10, 19)},
      {"OR whose first value is missing", 9, "N99", "N30", {"N30"}},
      {"any key", -1, "*", "", range(1, 30)},
  };
  for (const Case& c : cases) {
    Values v;
    v.set(testing::NAME_OFFSET, c.first, c.second);
    Found f = search(rig.s(), c.code, v);
    EXPECT_EQ(f.names, c.expected) << c.what;
    EXPECT_EQ(f.end_count, static_cast<int>(c.expected.size())) << c.what;
    // Positions count from 1 without a gap, also across OR's two walks: N24 comes as number 2.
    for (size_t i = 0; i < f.positions.size(); ++i) {
      EXPECT_EQ(f.positions[i], static_cast<int>(i) + 1) << c.what;
    }
  }
}

TEST_F(SearchWalk, TheOtherCriteriaFilterTheRecords) {
  Values v;
  v.set(testing::NAME_OFFSET, "N1*");
  IndexSearch q;
  q.search_values = v.bytes.data();
  q.code = 1;
  // N1* selects ten records by key; this test on the record itself leaves N13.
  q.other_criteria = [](const uint8_t* record) { return record[testing::CODE_OFFSET] == 'X'; };
  std::vector<int> found;
  q.deliver = [&](int number, uint8_t*, int) { return found.push_back(number), 1; };
  EXPECT_EQ(index_search(rig.s(), q), 1);
  ASSERT_EQ(found.size(), 1u);
  const uint8_t* record = read_record(rig.s(), found[0], false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + testing::NAME_OFFSET)), "N13");
}

TEST_F(SearchWalk, AConsumerThatStopsEndsTheSearchWithoutItsEnd) {
  Values v;
  v.set(testing::NAME_OFFSET, "*");
  IndexSearch q;
  q.search_values = v.bytes.data();
  q.code = -1;
  int delivered = 0;
  bool ended = false;
  // The third call returns 0, which stops the walk; the search still returns 1, but end_search is
  // not called.
  q.deliver = [&](int, uint8_t*, int) { return ++delivered < 3 ? 1 : 0; };
  q.end_search = [&](int) { return ended = true, 1; };
  EXPECT_EQ(index_search(rig.s(), q), 1);
  EXPECT_EQ(delivered, 3);
  EXPECT_FALSE(ended);
}

TEST_F(SearchWalk, TheWalkStopsWhenTheConsumerDeletedTheRecord) {
  Values v;
  v.set(testing::NAME_OFFSET, "N07");
  IndexSearch q;
  q.search_values = v.bytes.data();
  q.code = 1;
  Session& s = rig.s();
  int delivered = 0;
  q.deliver = [&](int number, uint8_t* record, int) {
    ++delivered;
    // Deleting the record also takes its key out of the index the walk stands in. The walk stops
    // after one delivery although ten more N07 remain, and the count falls from 40 to 39.
    EXPECT_EQ(delete_record(s, number, record), 1);
    return 1;
  };
  EXPECT_EQ(index_search(s, q), 1);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(index_entry_count(s), 39);
  EXPECT_TRUE(check_index(s, true).ok());
}

TEST_F(SearchWalk, ASingleLookupHandsBackTheFirstRecordFound) {
  Session& s = rig.s();
  Values v;
  v.set(testing::NAME_OFFSET, "N2*");
  IndexSearch q;
  q.search_values = v.bytes.data();
  q.code = 1;
  q.single_lookup = true;
  q.deliver = [](int, uint8_t*, int) -> int {
    ADD_FAILURE() << "no delivery in a lookup";
    return 1;
  };
  ASSERT_EQ(index_search(s, q), 1);
  ASSERT_NE(q.found_record, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.found_record + testing::NAME_OFFSET)),
            "N20");
  const uint8_t* record = read_record(s, q.found_number, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + testing::NAME_OFFSET)), "N20");
  Values none;
  none.set(testing::NAME_OFFSET, "Q");
  // The same query is used again, so the pointer left by the first lookup would show if a failed
  // one did not clear it.
  q.search_values = none.bytes.data();
  EXPECT_EQ(index_search(s, q), 0);
  EXPECT_EQ(q.found_record, nullptr);
}

TEST(IndexSearch, NumericKeysCompareByValue) {
  std::vector<Rec> records;
  // The records go in from 30 down to 1, so neither record order nor text order, which puts 10
  // before 9, gives the expected results.
  for (int i = 30; i >= 1; --i) records.push_back({"", std::to_string(i)});
  records.push_back({"", "15.0"});
  IndexRig rig;
  ASSERT_EQ(rig.load(records, empty_ndx(2, 4, 10)), 1);
  ASSERT_EQ(build_index(rig.s()), 1);
  auto amounts = [&](int code, const char* first, const char* second) {
    Values v;
    v.set(testing::AMOUNT_OFFSET, first, second);
    return search(rig.s(), code, v, testing::AMOUNT_OFFSET).names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(amounts(6, "10", "14"), (V{"11", "12", "13"}));
  EXPECT_EQ(amounts(7, "9.5", "12"), (V{"10", "11", "12"}));
  V fifteen = amounts(1, "15", "");
  std::sort(fifteen.begin(), fifteen.end());
  EXPECT_EQ(fifteen, (V{"15", "15.0"}));
  EXPECT_EQ(amounts(4, "3", ""), (V{"1", "2"}));
  // The currency sign is passed over and the value read as 28.5, so 29 is the first number above
  // it.
  EXPECT_EQ(amounts(2, "$28.50", ""), (V{"29", "30"}));
  EXPECT_EQ(amounts(-1, "*", "").size(), 31u);
}

TEST(IndexSearch, TheSecondValueOfANumericIndexIsANumberToo) {
  // AMOUNT of 2 characters: its search values are shorter than a key. The second value is
  // converted with the first, whatever it begins with.
  IndexRig rig;
  // The files are written here because IndexRig::load would write the form with its 8-byte AMOUNT.
  rig.dir().write("SALES.SCN", testing::sales_form_file("SALES", 2));
  std::vector<Rec> records;
  for (int i = 5; i >= 1; --i) records.push_back({"", std::to_string(i)});
  rig.dir().write("SALES.FIL", testing::record_file(records));
  rig.dir().write("SALES.NDX", empty_ndx(2, 4, 10));
  ASSERT_EQ(load_active_file(rig.s()), 1);
  ASSERT_EQ(build_index(rig.s()), 1);
  auto amounts = [&](int code, const char* first, const char* second) {
    Values v;
    v.set(testing::AMOUNT_OFFSET, first, second);
    return search(rig.s(), code, v, testing::AMOUNT_OFFSET).names;
  };
  using V = std::vector<std::string>;
  // As text, *4 would be a pattern; here it has to count as 4 for the upper bound to lie there.
  EXPECT_EQ(amounts(7, "2", "*4"), (V{"2", "3", "4"}));
  EXPECT_EQ(amounts(9, "2", "*4"), (V{"2", "4"}));
  EXPECT_EQ(amounts(-1, "*", "").size(), 5u);
}

TEST(IndexSearch, AShortKeyDoesNotStandForTheWholeField) {
  // Keys of 4 characters: SMIT, SMIT, SMIT, SMYT. The records must still match as a whole.
  IndexRig rig;
  ASSERT_EQ(rig.load({{"SMITHSON"}, {"SMITH"}, {"SMITHERS"}, {"SMYTHE"}}, empty_ndx(1, 4, 10)), 1);
  ASSERT_EQ(build_index(rig.s()), 1);
  auto names = [&](int code, const char* first, const char* second) {
    Values v;
    v.set(testing::NAME_OFFSET, first, second);
    return search(rig.s(), code, v).names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(1, "smith", ""), (V{"SMITH"}));
  EXPECT_EQ(names(1, "SMITHS*", ""), (V{"SMITHSON"}));
  // SMITHERS shares its key SMIT with SMITHSON and SMITH, so the whole field must decide: SMITHSON
  // is above it, SMITH below.
  EXPECT_EQ(names(2, "SMITHERS", ""), (V{"SMITHSON", "SMYTHE"}));
  EXPECT_EQ(names(4, "SMITHS", ""), (V{"SMITH", "SMITHERS"}));
  // SMITH lies below SMITHA, and SMYTHE equals the open upper end. Names with equal keys come in
  // record order, so SMITHSON, record 1, precedes SMITHERS, record 3.
  EXPECT_EQ(names(6, "SMITHA", "SMYTHE"), (V{"SMITHSON", "SMITHERS"}));
  EXPECT_EQ(names(9, "SMITH", "SMITHSON"), (V{"SMITH", "SMITHSON"}));
}

TEST(IndexSearch, ADeletedRecordNamedByAStaleIndexIsNotFound) {
  IndexRig rig;
  std::string ndx = ndx_header("SALES", 1, 3, 10, 1, 3) + ndx_block({{"CY", 1}}, 3, 10) +
                    ndx_block({{"AL", 1}, {"BOB", 2}, {"CY", 3}}, 3, 10);
  // Byte 7 marks the index as not current. Its second entry still names BOB, so the search has to
  // see the deletion in the record itself.
  ndx[7] = '*';
  ASSERT_EQ(rig.load({{"AL"}, {"BOB", "", "", true}, {"CY"}}, ndx), 1);
  Values v;
  v.set(testing::NAME_OFFSET, "*");
  EXPECT_EQ(search(rig.s(), -1, v).names, (std::vector<std::string>{"AL", "CY"}));
}

TEST(IndexSearch, ABlockThatCannotBeReadEndsTheSearch) {
  // B = 14 * 5 = 70: 500 bytes of index RAM hold a window of 4 blocks; the search needs block 7.
  IndexRigSizes sizes;
  sizes.index_ram_size = 500;
  IndexRig rig(" ", sizes);
  std::vector<Rec> records;
  for (int i = 1; i <= 95; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "K%02d", i);
    records.push_back({name});
  }
  ASSERT_EQ(rig.load(records, empty_ndx(1, 3, 14)), 1);
  ASSERT_EQ(build_index(rig.s()), 1);
  Session& s = rig.s();
  ASSERT_EQ(load_index(s), 1);
  ASSERT_EQ(index_blocks_held(s), 4);
  // Loading and building need reads, so the fault is set after them.
  s.dos.faults.fail_reads = true;
  s.dos.critical_error = [](bool) {};
  Values v;
  v.set(testing::NAME_OFFSET, "K94");
  Found f = search(s, 3, v);
  // Without the fault K94 and K95 would match; with it end_search still runs, with a count of 0.
  EXPECT_TRUE(f.names.empty());
  EXPECT_EQ(f.end_count, 0);
  EXPECT_EQ(rig.bottom_lines.back(), "ERROR [Index search error. :0-33]   Press space bar.");
}

TEST(IndexSearch, AnEmptyIndexFindsNothingWithoutAnError) {
  // An index made with its file, or emptied by deletions: one data block and no keys, its
  // root entry still without a block number.
  for (int code : {1, 3, 4, -1}) {
    IndexRig rig(" ");
    ASSERT_EQ(rig.load({{"AL", "", "", true}}, empty_ndx(1, 3, 10)), 1);
    Values v;
    v.set(testing::NAME_OFFSET, code == -1 ? "*" : "AL");
    Found f = search(rig.s(), code, v);
    EXPECT_TRUE(f.names.empty()) << code;
    EXPECT_EQ(f.end_count, 0) << code;
    // front() is evaluated when the check fails, and then the list is not empty.
    EXPECT_TRUE(rig.bottom_lines.empty()) << code << ": " << rig.bottom_lines.front();
  }
}

}  // namespace
}  // namespace vorn
