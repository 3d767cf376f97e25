// Keeping the index in step: inserts with splits, deletes with block removal, the batch update,
// the end-of-task save and the not-current mark; above all the invariants under long random
// sequences of changes.
#include "index/index_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_rig.h"
#include "session.h"

namespace vorn {
namespace {

using testing::float_le;
using testing::IndexRig;
using testing::ndx_block;
using testing::ndx_header;
using testing::NdxEntry;
using testing::Rec;
using testing::zero_padded;

// A header as a task's changes leave it on the disk until the task ends: marked not current.
std::string marked(std::string header) {
  header[7] = '*';
  return header;
}

std::vector<uint8_t> record_of(const Rec& r) {
  std::string bytes = testing::record_bytes(r);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The key order, written from its rule: numbers by value; texts byte by byte with bytes above
// 0x60 counted AND 0x5F, up to a pair of zero bytes.
int model_order(const std::string& a, const std::string& b, bool numeric) {
  if (numeric) {
    float x, y;
    std::memcpy(&x, a.data(), 4);
    std::memcpy(&y, b.data(), 4);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  for (size_t i = 0; i < a.size(); ++i) {
    int x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x > 0x60) x &= 0x5F;
    if (y > 0x60) y &= 0x5F;
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

// Entries sorted by key, equal keys by record number: the order of equal keys is not fixed.
std::vector<NdxEntry> canonical(std::vector<NdxEntry> entries, bool numeric) {
  std::stable_sort(entries.begin(), entries.end(), [&](const NdxEntry& a, const NdxEntry& b) {
    int c = model_order(a.key, b.key, numeric);
    return c != 0 ? c < 0 : a.record < b.record;
  });
  return entries;
}

bool keys_ascend(const std::vector<NdxEntry>& entries, bool numeric) {
  for (size_t i = 1; i < entries.size(); ++i) {
    if (model_order(entries[i - 1].key, entries[i].key, numeric) > 0) return false;
  }
  return true;
}

std::string text_key(const std::string& name, size_t k) {
  std::string key = zero_padded(name, k);
  if (key[0] == '\0') key[0] = ' ';
  return key;
}

struct Model {
  bool numeric;
  std::vector<NdxEntry> entries;
  std::map<int, Rec> records;
};

void expect_index_matches(Session& s, const Model& m, const std::string& where) {
  IndexReport report = check_index(s, false);
  ASSERT_TRUE(report.ok()) << where << ": " << report.problems.front();
  std::vector<NdxEntry> got = testing::index_entries(s);
  ASSERT_TRUE(keys_ascend(got, m.numeric)) << where;
  std::vector<NdxEntry> a = canonical(got, m.numeric), b = canonical(m.entries, m.numeric);
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].key, b[i].key) << where << " entry " << i;
    ASSERT_EQ(a[i].record, b[i].record) << where << " entry " << i;
  }
  ASSERT_EQ(index_entry_count(s), static_cast<int>(m.entries.size())) << where;
}

// Random inserts and deletes against the model until the root is full: then the insert fails
// and the index is marked not current, with nothing lost.
void run_random_changes(bool numeric, unsigned seed, int index_ram_size = 20000) {
  testing::IndexRigSizes sizes;
  sizes.index_ram_size = index_ram_size;
  IndexRig rig("", sizes);
  ASSERT_EQ(rig.load({}), 1);
  Session& s = rig.s();
  if (numeric) {
    rig.empty_index(testing::AMOUNT_FIELD, 4, 10);
  } else {
    rig.empty_index(testing::NAME_FIELD, 3, 10);
  }
  std::mt19937 rng(seed);
  const char* names[] = {"", "A", "B", "b", "AB", "ab", "ABC", "C", "CA", "cab", "D", "DDD"};
  const char* amounts[] = {"-1", "0", "1.5", "2", "10", "100", "3.25", "-0.5", "7", "8"};
  Model m{numeric, {}, {}};
  int next_record = 1;
  std::string where;
  for (int step = 0; step < 5000; ++step) {
    where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
    // Waves of mostly deletes and mostly inserts, so that blocks empty and fill again.
    int wave = (step / 40) % 3;
    int delete_chance = wave == 1 ? 65 : 25;
    if (!m.entries.empty() && static_cast<int>(rng() % 100) < delete_chance) {
      size_t pick = rng() % m.entries.size();
      int number = static_cast<int>(m.entries[pick].record);
      std::vector<uint8_t> record = record_of(m.records[number]);
      ASSERT_EQ(index_delete(s, number, record.data()), 1) << where;
      m.entries.erase(m.entries.begin() + static_cast<long>(pick));
    } else {
      Rec r;
      if (numeric) {
        r.amount = amounts[rng() % std::size(amounts)];
      } else {
        r.name = names[rng() % std::size(names)];
      }
      int number = next_record++;
      std::vector<uint8_t> record = record_of(r);
      if (!index_insert(s, number, record.data())) {
        // Only a full root with a full target block refuses a key.
        EXPECT_EQ(index_last_block(s), 10) << where;
        EXPECT_FALSE(index_is_current(s)) << where;
        EXPECT_EQ(rig.dir().read("SALES.NDX")[7], '*') << where;
        expect_index_matches(s, m, where + " (refused)");
        std::vector<uint8_t> other = record_of(m.records.begin()->second);
        EXPECT_EQ(index_delete(s, m.records.begin()->first, other.data()), 0) << where;
        return;
      }
      m.records[number] = r;
      std::string key = numeric ? float_le(std::stof(r.amount)) : text_key(r.name, 3);
      m.entries.push_back({key, static_cast<unsigned>(number)});
    }
    expect_index_matches(s, m, where);
    if (::testing::Test::HasFatalFailure()) return;
    if (step % 37 == 0) {
      // What is on the disk after the end-of-task save is the same index.
      ASSERT_EQ(save_index_changes(s), 1);
      ASSERT_EQ(load_index(s), 1) << where;
      expect_index_matches(s, m, where + " (reloaded)");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  FAIL() << "the root never filled: seed " << seed;
}

TEST(IndexProperty, RandomTextInsertsAndDeletesKeepTheIndexSound) {
  for (unsigned seed = 1; seed <= 25; ++seed) {
    run_random_changes(false, seed);
    if (HasFatalFailure()) return;
  }
}

TEST(IndexProperty, RandomNumericInsertsAndDeletesKeepTheIndexSound) {
  for (unsigned seed = 101; seed <= 125; ++seed) {
    run_random_changes(true, seed);
    if (HasFatalFailure()) return;
  }
}

TEST(IndexProperty, AWindowSmallerThanTheIndexKeepsItSound) {
  // 400 bytes of index RAM hold 5 of the 10 data blocks of 50 bytes: blocks are read into the
  // window and the window moves while keys go in and out.
  for (unsigned seed = 201; seed <= 215; ++seed) {
    run_random_changes(seed % 2 == 0, seed, 400);
    if (HasFatalFailure()) return;
  }
}

// The root entries as (key, block).
std::vector<NdxEntry> root_entries(Session& s) {
  std::vector<NdxEntry> out;
  int k = index_key_length(s), es = k + 2;
  for (int i = 0; i < index_last_block(s); ++i) {
    const uint8_t* entry = entry_at(index_root(s), i, es);
    out.push_back({std::string(reinterpret_cast<const char*>(entry), static_cast<size_t>(k)),
                   static_cast<unsigned>(entry_record(entry, k))});
  }
  return out;
}

std::string block_bytes(IndexRig& rig, int b, int k, int n) {
  long B = static_cast<long>(n) * (k + 2);
  return rig.dir()
      .read("SALES.NDX")
      .substr(static_cast<size_t>(18 + b * B), static_cast<size_t>(B));
}

int insert_name(Session& s, int number, const std::string& name) {
  std::vector<uint8_t> record = record_of({name});
  return index_insert(s, number, record.data());
}

int delete_name(Session& s, int number, const std::string& name) {
  std::vector<uint8_t> record = record_of({name});
  return index_delete(s, number, record.data());
}

TEST(IndexInsert, TheFirstKeyGoesIntoBlockOne) {
  IndexRig rig;
  ASSERT_EQ(rig.load({}), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  ASSERT_EQ(insert_name(s, 7, "MAY"), 1);
  EXPECT_TRUE(s.file.index_dirty);
  std::vector<NdxEntry> root = root_entries(s);
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].key, "MAY");
  EXPECT_EQ(root[0].record, 1u);
  // The changed block stays in the window, and the root and the header in RAM, until the end
  // of the task; until then the disk says that the index is not current.
  EXPECT_EQ(block_bytes(rig, 1, 3, 10), std::string(50, '\0'));
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18), marked(ndx_header("SALES", 1, 3, 10, 1, 0)));
  after_task_index_update(s);
  EXPECT_FALSE(s.file.index_dirty);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18 + 50),
            ndx_header("SALES", 1, 3, 10, 1, 1) + ndx_block({{"MAY", 1}}, 3, 10));
}

TEST(IndexInsert, TheEleventhKeySplitsTheBlockInHalves) {
  IndexRig rig;
  ASSERT_EQ(rig.load({}), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  std::vector<NdxEntry> low, high;
  for (int i = 1; i <= 10; ++i) {
    std::string key = "K" + std::string(1, static_cast<char>('0' + i / 10)) +
                      std::string(1, static_cast<char>('0' + i % 10));
    ASSERT_EQ(insert_name(s, i, key), 1);
    (i <= 5 ? low : high).push_back({key, static_cast<unsigned>(i)});
  }
  EXPECT_EQ(index_last_block(s), 1);
  ASSERT_EQ(insert_name(s, 11, "K11"), 1);
  high.push_back({"K11", 11});
  EXPECT_EQ(index_last_block(s), 2);
  std::vector<NdxEntry> root = root_entries(s);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].key, "K05");
  EXPECT_EQ(root[0].record, 1u);
  EXPECT_EQ(root[1].key, "K11");
  EXPECT_EQ(root[1].record, 2u);
  EXPECT_TRUE(check_index(s, false).ok());
  // Both halves, the root and the header reach the disk at the end of the task.
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18), marked(ndx_header("SALES", 1, 3, 10, 1, 0)));
  after_task_index_update(s);
  EXPECT_EQ(block_bytes(rig, 1, 3, 10), ndx_block(low, 3, 10));
  EXPECT_EQ(block_bytes(rig, 2, 3, 10), ndx_block(high, 3, 10));
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18), ndx_header("SALES", 1, 3, 10, 2, 11));
  EXPECT_TRUE(check_index(s, false).ok());
}

TEST(IndexInsert, EqualKeysGoBehindTheOnesThere) {
  IndexRig rig;
  ASSERT_EQ(rig.load({}), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  ASSERT_EQ(insert_name(s, 1, "BOB"), 1);
  ASSERT_EQ(insert_name(s, 2, "AL"), 1);
  ASSERT_EQ(insert_name(s, 3, "bob"), 1);
  ASSERT_EQ(insert_name(s, 4, "Bob"), 1);
  after_task_index_update(s);
  EXPECT_EQ(block_bytes(rig, 1, 3, 10),
            ndx_block({{"AL", 2}, {"BOB", 1}, {"bob", 3}, {"Bob", 4}}, 3, 10));
}

TEST(IndexInsert, KeysArePlacedInTheOrderABuildSortsThemIn) {
  // "AB" is a prefix of "ABC", and a leading blank is passed over as the search's comparison
  // passes over it (" B" is kept as "B"): where a build puts a key, an insert puts it too, so
  // that built and maintained parts of an index agree.
  IndexRig rig;
  std::string ndx =
      ndx_header("SALES", 1, 3, 10, 2, 4) + ndx_block({{"AB", 1}, {"ABD", 2}}, 3, 10) +
      ndx_block({{"AA", 1}, {"AB", 2}}, 3, 10) + ndx_block({{"ABA", 3}, {"ABD", 4}}, 3, 10);
  ASSERT_EQ(rig.load({{"AA"}, {"AB"}, {"ABA"}, {"ABD"}, {"ABC"}, {" B"}}, ndx), 1);
  Session& s = rig.s();
  ASSERT_EQ(insert_name(s, 5, "ABC"), 1);
  ASSERT_EQ(insert_name(s, 6, " B"), 1);
  after_task_index_update(s);
  EXPECT_EQ(block_bytes(rig, 1, 3, 10), ndx_block({{"AA", 1}, {"AB", 2}}, 3, 10));
  EXPECT_EQ(block_bytes(rig, 2, 3, 10),
            ndx_block({{"ABA", 3}, {"ABC", 5}, {"ABD", 4}, {"B", 6}}, 3, 10));
  EXPECT_TRUE(check_index(s, true).ok());
  ASSERT_EQ(delete_name(s, 6, " B"), 1);
  ASSERT_EQ(delete_name(s, 5, "ABC"), 1);
  EXPECT_EQ(index_entry_count(s), 4);
}

// Root A, B and C over blocks 1, 2 and 3, with the entries given.
std::string three_blocks(const std::vector<NdxEntry>& b1, const std::vector<NdxEntry>& b2,
                         const std::vector<NdxEntry>& b3, unsigned count) {
  return ndx_header("SALES", 1, 3, 10, 3, count) +
         ndx_block({{b1.back().key, 1}, {b2.back().key, 2}, {b3.back().key, 3}}, 3, 10) +
         ndx_block(b1, 3, 10) + ndx_block(b2, 3, 10) + ndx_block(b3, 3, 10);
}

const std::vector<Rec> kSix = {{"A"}, {"B"}, {"B"}, {"C"}, {"C"}, {"C"}};

TEST(IndexDelete, TheOnlyKeyOfABlockBeforeTheLastMovesTheLastBlockIntoItsPlace) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kSix, three_blocks({{"A", 1}}, {{"B", 2}, {"B", 3}},
                                        {{"C", 4}, {"C", 5}, {"C", 6}}, 6)),
            1);
  Session& s = rig.s();
  ASSERT_EQ(delete_name(s, 1, "A"), 1);
  // The root loses entry 0; the entry that named block 3 names block 1, which holds block 3's
  // keys now. Block 3 stays on the disk as it was.
  after_task_index_update(s);
  std::string ndx = rig.dir().read("SALES.NDX");
  EXPECT_EQ(ndx.substr(0, 18 + 3 * 50), ndx_header("SALES", 1, 3, 10, 2, 5) +
                                            ndx_block({{"B", 2}, {"C", 1}}, 3, 10) +
                                            ndx_block({{"C", 4}, {"C", 5}, {"C", 6}}, 3, 10) +
                                            ndx_block({{"B", 2}, {"B", 3}}, 3, 10));
  EXPECT_TRUE(check_index(s, false).ok());
}

TEST(IndexDelete, TheOnlyKeyOfTheLastBlockDropsIt) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kSix, three_blocks({{"A", 1}}, {{"B", 2}, {"B", 3}}, {{"C", 4}}, 4)), 1);
  Session& s = rig.s();
  ASSERT_EQ(delete_name(s, 4, "C"), 1);
  EXPECT_EQ(index_last_block(s), 2);
  after_task_index_update(s);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18), ndx_header("SALES", 1, 3, 10, 2, 3));
  EXPECT_EQ(root_entries(s).size(), 2u);
  EXPECT_TRUE(check_index(s, false).ok());
}

TEST(IndexDelete, TheHighestKeyOfABlockLowersItsRootKey) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kSix, three_blocks({{"A", 1}}, {{"B", 2}, {"C", 5}}, {{"C", 4}, {"C", 6}}, 5)),
            1);
  Session& s = rig.s();
  ASSERT_EQ(delete_name(s, 5, "C"), 1);
  EXPECT_EQ(root_entries(s)[1].key, std::string("B\0\0", 3));
  EXPECT_TRUE(check_index(s, false).ok());
}

TEST(IndexDelete, EqualKeysAreFollowedIntoTheNextBlock) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kSix, three_blocks({{"A", 1}, {"C", 4}}, {{"C", 5}, {"C", 6}},
                                        {{"C", 2}, {"C", 3}}, 6)),
            1);
  Session& s = rig.s();
  ASSERT_EQ(delete_name(s, 3, "C"), 1);
  after_task_index_update(s);
  EXPECT_EQ(block_bytes(rig, 3, 3, 10), ndx_block({{"C", 2}}, 3, 10));
  EXPECT_EQ(block_bytes(rig, 1, 3, 10), ndx_block({{"A", 1}, {"C", 4}}, 3, 10));
  EXPECT_TRUE(check_index(s, false).ok());
}

TEST(IndexDelete, TheLastKeyLeavesAnEmptyIndexThatTakesKeysAgain) {
  IndexRig rig;
  ASSERT_EQ(rig.load({}), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  ASSERT_EQ(insert_name(s, 1, "ONE"), 1);
  ASSERT_EQ(delete_name(s, 1, "ONE"), 1);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 18), marked(ndx_header("SALES", 1, 3, 10, 1, 0)));
  after_task_index_update(s);
  EXPECT_EQ(rig.dir().read("SALES.NDX"),
            ndx_header("SALES", 1, 3, 10, 1, 0) + std::string(100, '\0'));
  ASSERT_EQ(insert_name(s, 2, "TWO"), 1);
  after_task_index_update(s);
  EXPECT_EQ(block_bytes(rig, 1, 3, 10), ndx_block({{"TWO", 2}}, 3, 10));
}

TEST(IndexDelete, AMissingKeyIsReportedAndMarksTheIndexNotCurrent) {
  struct Case {
    const char* what;
    int record;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"a key above every root key", 9, "ZZZ", "ERROR [ :0-34]   Press space bar."},
      {"no entry with the key", 9, "BA", "ERROR [ Index ptr. :0-37]   Press space bar."},
      {"the key of another record", 9, "B", "ERROR [ :0-38]   Press space bar."},
      {"the key behind its block", 9, "C", "ERROR [ :0-38]   Press space bar."},
  };
  for (const Case& c : cases) {
    IndexRig rig(" ");
    std::string ndx =
        three_blocks({{"A", 1}}, {{"B", 2}, {"B", 3}}, {{"C", 4}, {"C", 5}, {"C", 6}}, 6);
    ASSERT_EQ(rig.load(kSix, ndx), 1);
    Session& s = rig.s();
    s.startup.debug_mode = true;
    EXPECT_EQ(delete_name(s, c.record, c.name), 0) << c.what;
    ASSERT_FALSE(rig.bottom_lines.empty()) << c.what;
    EXPECT_EQ(rig.bottom_lines.back(), c.message) << c.what;
    // The record is gone from the file and its key could not leave the index: the index is
    // wrong from now on and says so; nothing else of it changed.
    EXPECT_FALSE(index_is_current(s)) << c.what;
    EXPECT_EQ(rig.dir().read("SALES.NDX"), marked(ndx.substr(0, 18)) + ndx.substr(18)) << c.what;
    EXPECT_EQ(index_entry_count(s), 6) << c.what;
  }
}

TEST(IndexFaults, AFailedWriteLeavesTheFileAsItWasAndTheIndexMarked) {
  struct Case {
    const char* what;
    bool insert;
    int record;
    const char* name;
  };
  const Case cases[] = {
      {"plain insert", true, 7, "BB"},
      {"insert that splits", true, 7, "CC"},
      {"plain delete", false, 5, "C"},
      {"delete that drops a block", false, 1, "A"},
  };
  for (const Case& c : cases) {
    IndexRig rig;
    std::vector<NdxEntry> full;
    for (int i = 0; i < 10; ++i) full.push_back({"C", 4});
    full[1].record = 5;
    std::string ndx = three_blocks({{"A", 1}}, {{"B", 2}, {"B", 3}},
                                   c.insert && std::string(c.name) == "CC"
                                       ? full
                                       : std::vector<NdxEntry>{{"C", 4}, {"C", 5}, {"C", 6}},
                                   c.insert && std::string(c.name) == "CC" ? 13 : 6);
    ASSERT_EQ(rig.load(kSix, ndx), 1) << c.what;
    Session& s = rig.s();
    std::vector<uint8_t> ram = s.areas.index_ram;
    s.dos.faults.fail_writes = true;
    s.dos.critical_error = [](bool) {};
    int result = c.insert ? insert_name(s, c.record, c.name) : delete_name(s, c.record, c.name);
    EXPECT_EQ(result, 0) << c.what;
    s.dos.faults.fail_writes = false;
    EXPECT_EQ(rig.dir().read("SALES.NDX"), ndx) << c.what;
    // The change did not reach the index, so the index is marked; the mark reaches the disk
    // with the next save that can be made.
    EXPECT_FALSE(index_is_current(s)) << c.what;
    EXPECT_TRUE(s.index.mark_unsaved) << c.what;
    ram[7] = '*';
    EXPECT_TRUE(std::equal(ram.begin(), ram.begin() + 18 + 50, s.areas.index_ram.begin()))
        << c.what;
    after_task_index_update(s);
    EXPECT_EQ(rig.dir().read("SALES.NDX"), marked(ndx.substr(0, 18)) + ndx.substr(18)) << c.what;
  }
}

TEST(IndexFaults, ASplitCutShortByAFullDiskFreezesTheIndex) {
  IndexRig rig("     ");
  std::vector<NdxEntry> full(10, NdxEntry{"C", 4});
  std::string ndx = three_blocks({{"A", 1}}, {{"B", 2}, {"B", 3}}, full, 13);
  ASSERT_EQ(rig.load(kSix, ndx), 1);
  Session& s = rig.s();
  s.dos.critical_error = [](bool) {};
  // The task's mark (18 bytes) and both halves reach the disk at the end of the task, the
  // root does not: the index is marked not current, and takes no more keys.
  s.dos.faults.write_budget = 18 + 100;
  EXPECT_EQ(insert_name(s, 7, "CC"), 1);
  after_task_index_update(s);
  EXPECT_FALSE(index_is_current(s));
  EXPECT_EQ(rig.dir().read("SALES.NDX")[7], '*');
  EXPECT_EQ(insert_name(s, 8, "A"), 0);
}

TEST(IndexBatch, WaitingRecordsGoIntoTheIndexAfterTheTask) {
  IndexRig rig;
  std::vector<Rec> records = {{"EVE"}, {"AL"}, {"BOB"}, {"", "", "", true}, {"CY"}};
  ASSERT_EQ(rig.load(records), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  s.index.waiting_records = {1, 2, 3, 5};
  after_task_index_update(s);
  EXPECT_TRUE(s.index.waiting_records.empty());
  EXPECT_FALSE(s.file.index_dirty);
  EXPECT_EQ(rig.dir().read("SALES.NDX"),
            ndx_header("SALES", 1, 3, 10, 1, 4) + ndx_block({{"EVE", 1}}, 3, 10) +
                ndx_block({{"AL", 2}, {"BOB", 3}, {"CY", 5}, {"EVE", 1}}, 3, 10));
  EXPECT_TRUE(check_index(s, false).ok());
}

// A batch whose blocks all take their keys without a split goes in a block at a time, and leaves
// the bytes that inserting the keys one by one in key order leaves: new keys between and before
// the ones there, equal keys (in any case) behind them, and a new highest key in the root.
TEST(IndexBatch, KeysMergedIntoTheirBlocksAsIfInsertedOneByOne) {
  auto key = [](const char* text) { return zero_padded(text, 3); };
  const std::string before = ndx_header("SALES", 1, 3, 10, 2, 5) +
                             ndx_block({{key("CY"), 1}, {key("EVE"), 2}}, 3, 10) +
                             ndx_block({{key("AL"), 1}, {key("BOB"), 2}, {key("CY"), 3}}, 3, 10) +
                             ndx_block({{key("DAN"), 4}, {key("EVE"), 5}}, 3, 10);
  IndexRig rig;
  std::vector<Rec> records = {{"AL"}, {"BOB"}, {"CY"},  {"DAN"}, {"EVE"},
                              {"BO"}, {"cy"},  {"ZED"}, {"DAN"}, {"AAA"}};
  ASSERT_EQ(rig.load(records, before), 1);
  Session& s = rig.s();
  ASSERT_TRUE(index_is_current(s));
  s.index.waiting_records = {6, 7, 8, 9, 10};
  after_task_index_update(s);
  EXPECT_EQ(
      rig.dir().read("SALES.NDX"),
      ndx_header("SALES", 1, 3, 10, 2, 10) + ndx_block({{key("cy"), 1}, {key("ZED"), 2}}, 3, 10) +
          ndx_block({{key("AAA"), 10},
                     {key("AL"), 1},
                     {key("BO"), 6},
                     {key("BOB"), 2},
                     {key("CY"), 3},
                     {key("cy"), 7}},
                    3, 10) +
          ndx_block({{key("DAN"), 4}, {key("DAN"), 9}, {key("EVE"), 5}, {key("ZED"), 8}}, 3, 10));
  EXPECT_TRUE(check_index(s, false).ok());
}

// Random batches against inserting the same keys one by one in key order (equal keys in the
// order of their records), byte for byte: blocks of 30 entries after 40 keys hold at most 25,
// so a batch of 5 always goes in without a split, a block at a time.
TEST(IndexBatch, RandomBatchesLeaveTheBytesOfOneByOneInsertsInKeyOrder) {
  const char* names[] = {"A", "a", "AB", "ab", "aB", "B", "b", "BA", "C", "c", "CAB", "Cab", "D"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<Rec> records(45);
    for (Rec& r : records) r.name = names[rng() % std::size(names)];
    std::string after[2];
    for (int one_by_one = 0; one_by_one < 2; ++one_by_one) {
      IndexRig rig;
      ASSERT_EQ(rig.load(records), 1);
      rig.empty_index(testing::NAME_FIELD, 3, 30);
      Session& s = rig.s();
      for (int n = 1; n <= 40; ++n) {
        std::vector<uint8_t> record = record_of(records[static_cast<size_t>(n - 1)]);
        ASSERT_EQ(index_insert(s, n, record.data()), 1);
      }
      std::vector<int> batch = {41, 42, 43, 44, 45};
      if (one_by_one) {
        std::stable_sort(batch.begin(), batch.end(), [&](int a, int b) {
          return model_order(text_key(records[static_cast<size_t>(a - 1)].name, 3),
                             text_key(records[static_cast<size_t>(b - 1)].name, 3), false) < 0;
        });
        for (int n : batch) {
          std::vector<uint8_t> record = record_of(records[static_cast<size_t>(n - 1)]);
          ASSERT_EQ(index_insert(s, n, record.data()), 1);
        }
      } else {
        s.index.waiting_records = batch;
      }
      after_task_index_update(s);
      ASSERT_TRUE(check_index(s, false).ok());
      after[one_by_one] = rig.dir().read("SALES.NDX");
    }
    EXPECT_EQ(after[0], after[1]);
  }
}

// A batch of which no record could be read has no key to put in: the index is left as it was,
// current and without the task's mark, and a disk that takes no writes does not matter to it.
TEST(IndexBatch, ABatchWithNoRecordReadLeavesTheIndexAlone) {
  for (bool writes_fail : {false, true}) {
    IndexRig rig(std::string(20, ' '));
    auto key = [](const char* text) { return zero_padded(text, 3); };
    const std::string ndx = ndx_header("SALES", 1, 3, 10, 1, 2) +
                            ndx_block({{key("BOB"), 1}}, 3, 10) +
                            ndx_block({{key("AL"), 1}, {key("BOB"), 2}}, 3, 10);
    ASSERT_EQ(rig.load({{"AL"}, {"BOB"}, {"CY"}}, ndx), 1);
    Session& s = rig.s();
    s.dos.critical_error = [](bool) {};
    // The record is not in the window: it is read from the disk, which fails.
    s.file.window_first = 1;
    s.file.window_last = 0;
    s.dos.faults.fail_reads = true;
    s.dos.faults.fail_writes = writes_fail;
    batch_update_index(s, {3});
    EXPECT_EQ(index_key_count(s), 2) << writes_fail;
    EXPECT_TRUE(index_is_current(s)) << writes_fail;
    EXPECT_FALSE(s.index.marked_on_disk) << writes_fail;
    EXPECT_FALSE(s.file.index_dirty) << writes_fail;
    EXPECT_EQ(rig.dir().read("SALES.NDX"), ndx) << writes_fail;
  }
}

TEST(IndexBatch, ANotCurrentIndexIsNotUpdated) {
  IndexRig rig(" ");
  ASSERT_EQ(rig.load({{"EVE"}}), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  mark_index_not_current(s);
  std::string before = rig.dir().read("SALES.NDX");
  batch_update_index(s, {1});
  EXPECT_EQ(rig.bottom_lines.back(), "Corrupt index - can't update.  Press space bar.");
  EXPECT_EQ(rig.dir().read("SALES.NDX"), before);
}

}  // namespace
}  // namespace vorn
