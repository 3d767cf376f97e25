// Building an index from the records, in memory and by the external sort, and the CREATE INDEX
// dialogue with its prompts and checks.
#include "index/index_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "design/create_index.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_rig.h"
#include "index/index_update.h"
#include "session.h"

namespace vorn {
namespace {

using testing::IndexRig;
using testing::IndexRigSizes;
using testing::ndx_block;
using testing::ndx_header;
using testing::NdxEntry;
using testing::Rec;

TEST(IndexLimits, TheRecordLimitGivesTheEntriesPerBlock) {
  const std::pair<int, int> cases[] = {{1, 10},    {50, 10},   {51, 12},     {72, 12},    {73, 14},
                                       {1800, 60}, {1801, 62}, {32700, 256}, {32768, 256}};
  for (auto [limit, n] : cases) EXPECT_EQ(entries_for_limit(limit), n) << limit;
  EXPECT_EQ(key_limit(8000, 60), 41);
  EXPECT_EQ(key_limit(20000, 10), 661);
}

std::vector<Rec> numbered(int count) {
  std::vector<Rec> records;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i);
    records.push_back({name});
  }
  return records;
}

TEST(IndexBuild, TwentyKeysInBlocksOfTenEndWithAnEmptyBlock) {
  IndexRig rig;
  ASSERT_EQ(rig.load(numbered(20)), 1);
  rig.empty_index(testing::NAME_FIELD, 3, 10);
  Session& s = rig.s();
  ASSERT_EQ(build_index(s), 1);
  std::vector<NdxEntry> first, second;
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i);
    (i <= 10 ? first : second).push_back({name, static_cast<unsigned>(i)});
  }
  EXPECT_EQ(rig.dir().read("SALES.NDX"),
            ndx_header("SALES", 1, 3, 10, 3, 20) +
                ndx_block({{"N10", 1}, {"N20", 2}, {"N20", 3}}, 3, 10) + ndx_block(first, 3, 10) +
                ndx_block(second, 3, 10) + ndx_block({}, 3, 10));
  EXPECT_TRUE(check_index(s, true).ok());
  // The empty last block takes the next key greater than all.
  std::vector<uint8_t> record(testing::RECORD_SIZE, 0);
  record[testing::NAME_OFFSET] = 'Z';
  ASSERT_EQ(index_insert(s, 21, record.data()), 1);
  EXPECT_EQ(testing::index_entries(s).back().record, 21u);
}

// A file of `count` records with names drawn from a few, some of them deleted.
std::vector<Rec> random_records(int count, unsigned seed) {
  std::mt19937 rng(seed);
  const char* names[] = {"ADAMS", "baker", "BAKER", "clark", "",     "DAVIS", "EVANS", "FROST",
                         "GREEN", "HILL",  "IVES",  "JONES", "KING", "LEE",   "MOORE", "NASH"};
  std::vector<Rec> records;
  for (int i = 0; i < count; ++i) {
    Rec r{names[rng() % std::size(names)]};
    r.name += std::to_string(rng() % 7);
    if (rng() % 5 == 0) r.deleted = true;
    records.push_back(r);
  }
  return records;
}

// An empty index of n entries per block on NAME: a file loads with the record limit it allows.
std::string empty_ndx(unsigned k, unsigned n) {
  return ndx_header("SALES", 1, k, n, 1, 0) + std::string(2 * n * (k + 2), '\0');
}

std::vector<NdxEntry> build_with(const std::vector<Rec>& records, int index_ram, IndexRig& rig) {
  EXPECT_EQ(rig.load(records, empty_ndx(4, 36)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 36);
  EXPECT_EQ(build_index(rig.s()), 1);
  IndexReport report =
      rig.s().file.index_name.empty() ? IndexReport{{"no index"}} : check_index(rig.s(), true);
  EXPECT_TRUE(report.ok()) << index_ram << ": " << report.problems.front();
  return testing::index_entries(rig.s());
}

// Keys that compare equal: letters without regard to case.
bool same_key(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Equal keys in record order, so that two builds can be compared whatever order they gave
// equal keys.
std::vector<NdxEntry> equal_keys_by_record(std::vector<NdxEntry> v) {
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j < v.size() && same_key(v[j].key, v[i].key)) ++j;
    std::sort(v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(j),
              [](const NdxEntry& a, const NdxEntry& b) { return a.record < b.record; });
    i = j;
  }
  return v;
}

TEST(IndexBuild, TheExternalBuildGivesTheKeysOfTheInMemoryBuild) {
  // B = 36 * 6 = 216; 1200 bytes of index RAM hold a window of 3 blocks (108 keys): the
  // files below need 2, 3, 5 and 6 runs.
  for (int count : {120, 250, 500, 640}) {
    std::vector<Rec> records = random_records(count, static_cast<unsigned>(count));
    IndexRig memory_rig;
    std::vector<NdxEntry> in_memory = build_with(records, 20000, memory_rig);
    IndexRigSizes small;
    small.index_ram_size = 1200;
    IndexRig external_rig("", small);
    std::vector<NdxEntry> external = build_with(records, 1200, external_rig);
    long live =
        std::count_if(records.begin(), records.end(), [](const Rec& r) { return !r.deleted; });
    ASSERT_EQ(static_cast<long>(in_memory.size()), live) << count;
    ASSERT_EQ(external.size(), in_memory.size()) << count;
    std::vector<NdxEntry> a = equal_keys_by_record(external), b = equal_keys_by_record(in_memory);
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_TRUE(same_key(a[i].key, b[i].key)) << count << " entry " << i;
      ASSERT_EQ(a[i].record, b[i].record) << count << " entry " << i;
    }
    EXPECT_EQ(index_entry_count(external_rig.s()), live);
    // No run file is left behind.
    EXPECT_TRUE(external_rig.s().dos.find_files("C:XT*").empty()) << count;
  }
}

// Keys sharing long prefixes, in both cases, some behind blanks and some equal, and keys of
// bytes on either side of a-z and A-Z and above 127: the build orders them as the key order
// does (blanks in front skipped, a-z as A-Z and nothing else changed, a shorter key before a
// longer one it begins), equal keys in record order.
TEST(IndexBuild, KeysComeInKeyOrder) {
  std::mt19937 rng(20241225);
  const std::vector<std::string> stems = {"BOLT HEX",  "bolt hex", " Bolt he", "BOLT",
                                          "BOLT HEXA", "bo",       "NUT",      ""};
  const std::string bytes = "`az{@AZ[ aBzZ\x7f\x80\xe1\xfa\xc1\xff~";
  auto stem_name = [&] {
    std::string name = stems[rng() % stems.size()];
    if (rng() % 3 != 0) name += std::to_string(rng() % 40);
    return name;
  };
  auto byte_name = [&] {
    std::string name(1 + rng() % 10, ' ');
    for (char& c : name) c = bytes[rng() % bytes.size()];
    return name;
  };
  auto key_form = [](std::string name) {
    size_t first = name.find_first_not_of(' ');
    name.erase(0, first == std::string::npos ? name.size() : first);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  };
  for (bool from_bytes : {false, true}) {
    std::vector<Rec> records;
    for (int i = 0; i < 600; ++i) {
      Rec r{from_bytes ? byte_name() : stem_name()};
      r.name.resize(std::min<size_t>(r.name.size(), 10));
      r.deleted = rng() % 7 == 0;
      records.push_back(r);
    }
    IndexRig rig;
    ASSERT_EQ(rig.load(records, empty_ndx(10, 36)), 1);
    rig.empty_index(testing::NAME_FIELD, 10, 36);
    ASSERT_EQ(build_index(rig.s()), 1);
    ASSERT_TRUE(check_index(rig.s(), true).ok()) << from_bytes;

    std::vector<std::pair<std::string, unsigned>> expected;
    for (size_t i = 0; i < records.size(); ++i) {
      if (!records[i].deleted) expected.push_back({key_form(records[i].name), unsigned(i + 1)});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NdxEntry> built = testing::index_entries(rig.s());
    ASSERT_EQ(built.size(), expected.size()) << from_bytes;
    for (size_t i = 0; i < built.size(); ++i) {
      ASSERT_EQ(built[i].record, expected[i].second)
          << from_bytes << " entry " << i << ": " << expected[i].first;
    }
  }
}

// The order of equal keys an external build gives: runs of 108 records in file order, each
// sorted with equal keys in record order, merged two by two as run files once were (runs j
// and j + 1 into the next new run, j = 1, 3, 5, ..., the first of the two taken on equal
// keys), so that an odd number of runs puts a later run's equal keys first.
std::vector<unsigned> cascade_order(const std::vector<Rec>& records, size_t per_run) {
  auto key = [](const std::string& name) {
    std::string k = name.substr(0, 4);
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
  };
  std::vector<std::vector<std::pair<std::string, unsigned>>> runs;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].deleted) continue;
    if (runs.empty() || runs.back().size() == per_run) runs.emplace_back();
    runs.back().push_back({key(records[i].name), static_cast<unsigned>(i + 1)});
  }
  for (auto& run : runs) {
    std::stable_sort(run.begin(), run.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  size_t last = runs.size();
  for (size_t j = 0; j + 1 < last; j += 2) {
    std::vector<std::pair<std::string, unsigned>> merged;
    const auto &a = runs[j], &b = runs[j + 1];
    size_t x = 0, y = 0;
    while (x < a.size() || y < b.size()) {
      if (x < a.size() && (y == b.size() || a[x].first <= b[y].first)) {
        merged.push_back(a[x++]);
      } else {
        merged.push_back(b[y++]);
      }
    }
    runs.push_back(merged);
    ++last;
  }
  std::vector<unsigned> order;
  for (const auto& entry : runs.back()) order.push_back(entry.second);
  return order;
}

TEST(IndexBuild, EqualKeysOfAnExternalBuildComeInTheOrderOfTheMergedRuns) {
  // 1200 bytes of index RAM: runs of 108 keys; 3, 4, 5 and 6 runs, few distinct keys in
  // mixed case, so that equal keys meet in every merge.
  static const char* const kNames[] = {"AB", "ab", "Ab", "CD", "cd", "EF"};
  for (int count : {300, 420, 520, 600}) {
    std::vector<Rec> records;
    for (int i = 0; i < count; ++i) {
      records.push_back({kNames[(i * 7 + i / 5) % 6]});
      if (i % 11 == 0) records.back().deleted = true;
    }
    IndexRigSizes small;
    small.index_ram_size = 1200;
    IndexRig rig("", small);
    std::vector<NdxEntry> entries = build_with(records, 1200, rig);
    std::vector<unsigned> numbers;
    for (const NdxEntry& e : entries) numbers.push_back(e.record);
    EXPECT_EQ(numbers, cascade_order(records, 108)) << count;
  }
}

TEST(IndexBuild, AnExternalBuildEndsItsRunsAtATailOfDeletedRecords) {
  std::vector<Rec> records = numbered(250);
  for (int i = 120; i < 250; ++i) records[static_cast<size_t>(i)].deleted = true;
  IndexRigSizes small;
  small.index_ram_size = 1200;
  IndexRig rig("", small);
  std::vector<NdxEntry> entries = build_with(records, 1200, rig);
  EXPECT_EQ(entries.size(), 120u);
}

TEST(IndexBuild, AFullDiskDuringTheRunsFailsTheBuildAndLeavesNoRunFiles) {
  IndexRigSizes small;
  small.index_ram_size = 1200;
  IndexRig rig("  ", small);
  ASSERT_EQ(rig.load(numbered(300), empty_ndx(4, 36)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 36);
  Session& s = rig.s();
  std::string before = rig.dir().read("SALES.NDX");
  s.dos.faults.write_budget = 1000;  // the first run (648 bytes) fits, the second does not
  EXPECT_EQ(build_index(s), 0);
  s.dos.faults.write_budget = -1;
  EXPECT_EQ(rig.bottom_lines.back(), "ERROR [Bad index creation:0-63]   Press space bar.");
  EXPECT_EQ(index_entry_count(s), 0);
  EXPECT_TRUE(s.dos.find_files("C:XT*").empty());
  EXPECT_EQ(rig.dir().read("SALES.NDX"), before);
}

TEST(IndexBuild, ABuildCutShortLeavesTheIndexThatWasThere) {
  IndexRig rig("  ");
  ASSERT_EQ(rig.load(numbered(40)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  Session& s = rig.s();
  const std::string before = rig.dir().read("SALES.NDX");
  s.dos.faults.write_budget = 200;  // header, root and part of block 1
  // The disk has room again once the user has seen "Disk space error.".
  rig.at_wait = [](Session& session) { session.dos.faults.write_budget = -1; };
  EXPECT_EQ(build_index(s), 0);
  s.dos.faults.write_budget = -1;
  EXPECT_EQ(rig.dir().read("SALES.NDX"), before);
  // RAM no longer describes the file: nothing takes it for a current index until a reload.
  EXPECT_FALSE(index_is_current(s));
  EXPECT_EQ(load_index(s), 1);
  EXPECT_TRUE(check_index(s, false).ok());
}

// The first screen the program waited on with `prefix` at the start of `row`.
const Screen* first_wait_with(const IndexRig& rig, int row, const std::string& prefix) {
  for (const Screen& screen : rig.waits) {
    if (testing::text_at(screen, row, 0, static_cast<int>(prefix.size())) == prefix) {
      return &screen;
    }
  }
  return nullptr;
}

const char* kDefineNames = "NAMES<Ret><Ret>name<Ret>4<Ret>Y";

TEST(CreateIndex, TheDialogueDefinesWritesAndBuildsTheIndex) {
  IndexRig rig(kDefineNames);
  ASSERT_EQ(rig.load(numbered(3)), 1);
  Session& s = rig.s();
  s.file.index_name.clear();
  ASSERT_EQ(create_index(s, ""), 1);
  EXPECT_EQ(s.file.index_name, "NAMES");
  EXPECT_TRUE(s.file.header_changed);
  EXPECT_EQ(s.params.max_records, 50);
  EXPECT_EQ(rig.dir().read("NAMES.NDX"),
            ndx_header("SALES", 1, 4, 10, 1, 3) + ndx_block({{"N03", 1}}, 4, 10) +
                ndx_block({{"N01", 1}, {"N02", 2}, {"N03", 3}}, 4, 10));
  ASSERT_GE(rig.waits.size(), 5u);
  EXPECT_EQ(testing::text_at(rig.waits[0], 0, 31, 15), " CREATE INDEX  ");
  EXPECT_EQ(testing::text_at(rig.waits[0], 1, 0, 21), "Enter name:[        ]");
  const Screen* limit = first_wait_with(rig, 1, "Enter maximum records (50-32700) <50>: ");
  ASSERT_NE(limit, nullptr);
  // The field list: headers and one line per field.
  EXPECT_EQ(testing::text_at(*limit, 3, 0, 24), " #   Field name     Size");
  EXPECT_EQ(testing::trimmed(testing::row_text(*limit, 4)), "  1. NAME             12");
  EXPECT_EQ(testing::trimmed(testing::row_text(*limit, 7)), "  4. CODE              4");
  EXPECT_NE(first_wait_with(rig, 1, "Enter field for index: "), nullptr);
  EXPECT_NE(first_wait_with(rig, 1, "Enter # characters to use (1-12): "), nullptr);
  const Screen& confirm = rig.waits.back();
  EXPECT_EQ(testing::trimmed(testing::row_text(confirm, 1)),
            "Index: Name=NAMES  Field=1  Characters=4  Max. records=50");
  EXPECT_EQ(testing::trimmed(testing::row_text(confirm, 24)), "Is the above correct (Y/N/Esc)?");
}

TEST(CreateIndex, TextLeftInTheEditBufferIsNotOfferedAsNames) {
  // The field editor works in the same buffer a file list is kept in.
  IndexRig rig(kDefineNames);
  ASSERT_EQ(rig.load(numbered(3)), 1);
  Session& s = rig.s();
  std::fill(s.areas.edit_buffer.begin(), s.areas.edit_buffer.end(), 'X');
  s.file.index_name.clear();
  ASSERT_EQ(create_index(s, ""), 1);
  EXPECT_EQ(s.file.index_name, "NAMES");
  ASSERT_FALSE(rig.waits.empty());
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(testing::row_text(rig.waits[0], row).find("XXXX"), std::string::npos) << row;
  }
}

TEST(CreateIndex, EveryAnswerIsCheckedAndAskedAgain) {
  // A limit below the records, a calculated field, a field that does not exist, a size too
  // big, Ret and N at the confirmation (N goes back to the limit), then a numeric field.
  IndexRig rig(
      "NUM<Ret>10<Ret>54<Ret>60<Ret>total<Ret> 9<Ret> name<Ret>13<Ret> 2<Ret><Ret>N"
      "70<Ret>amount<Ret>Y");
  ASSERT_EQ(rig.load(numbered(55), empty_ndx(4, 12)), 1);
  Session& s = rig.s();
  ASSERT_EQ(create_index(s, ""), 1);
  auto shown = [&](const std::string& text) {
    return std::find(rig.bottom_lines.begin(), rig.bottom_lines.end(), text) !=
           rig.bottom_lines.end();
  };
  EXPECT_TRUE(shown("Please stay within above limits."));
  EXPECT_TRUE(shown("Can't use a calculated field.  Press space bar."));
  EXPECT_TRUE(shown("Not a valid field.  Press space bar."));
  EXPECT_TRUE(shown("Not a valid size.   Press space bar."));
  // 70 records give 12 entries per block; the numeric field needs no length.
  std::string ndx = rig.dir().read("NUM.NDX");
  ASSERT_GE(ndx.size(), 18u);
  EXPECT_EQ(ndx.substr(0, 18), ndx_header("SALES", 2, 4, 12, 5, 55));
  EXPECT_EQ(s.params.max_records, 70);
  EXPECT_TRUE(check_index(s, true).ok());
}

TEST(CreateIndex, EscAtTheConfirmationEndsWithoutAReload) {
  IndexRig rig("NAMES<Ret><Ret>name<Ret>4<Ret><Esc>");
  ASSERT_EQ(rig.load(numbered(3)), 1);
  Session& s = rig.s();
  EXPECT_EQ(create_index(s, ""), 0);
  EXPECT_FALSE(s.file.header_changed);
  EXPECT_FALSE(rig.dir().exists("NAMES.NDX"));
}

TEST(CreateIndex, TheSameNameWithoutModificationsRebuildsTheIndex) {
  IndexRig rig("<Ret>N");
  ASSERT_EQ(rig.load(numbered(3)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  Session& s = rig.s();
  mark_index_not_current(s);
  ASSERT_EQ(create_index(s, ""), 1);
  EXPECT_EQ(rig.bottom_lines[1], "Any modifications (Y/N) <N>");
  EXPECT_TRUE(index_is_current(s));
  EXPECT_EQ(rig.dir().read("SALES.NDX"),
            ndx_header("SALES", 1, 4, 10, 1, 3) + ndx_block({{"N03", 1}}, 4, 10) +
                ndx_block({{"N01", 1}, {"N02", 2}, {"N03", 3}}, 4, 10));
}

TEST(CreateIndex, AFileWithoutLiveRecordsEndsWithBadIndexCreation) {
  std::vector<Rec> records = numbered(2);
  for (Rec& r : records) r.deleted = true;
  IndexRig rig(std::string(kDefineNames) + " ");
  ASSERT_EQ(rig.load(records), 1);
  Session& s = rig.s();
  EXPECT_EQ(create_index(s, ""), 0);
  EXPECT_EQ(rig.bottom_lines.back(), "ERROR [Bad index creation:0-63]   Press space bar.");
  EXPECT_EQ(index_entry_count(s), 0);
  // The empty index written before the build stays.
  EXPECT_EQ(rig.dir().read("NAMES.NDX"),
            ndx_header("SALES", 1, 4, 10, 1, 0) + std::string(2 * 60, '\0'));
}

TEST(CreateIndex, ANewFileOnlyGetsItsHeader) {
  IndexRig rig("<Ret>code<Ret>3<Ret>Y");
  ASSERT_EQ(rig.load({}), 1);
  Session& s = rig.s();
  s.file.header_changed = true;  // no reload of a file that is not on the disk yet
  ASSERT_EQ(create_index(s, s.file.index_file_path), 1);
  EXPECT_EQ(std::string(s.areas.index_ram.begin(), s.areas.index_ram.begin() + 18),
            ndx_header("SALES", 4, 3, 10, 1, 0));
  EXPECT_FALSE(rig.dir().exists("SALES.NDX"));
  // The file the new file's save writes first: one empty block, marked not current.
  std::vector<uint8_t> image;
  ASSERT_EQ(empty_index_image(s, &image), 1);
  EXPECT_EQ(std::string(image.begin(), image.end()),
            ndx_header(std::string("SALES\0\0*", 8), 4, 3, 10, 1, 0) + std::string(2 * 50, '\0'));
}

TEST(CreateIndex, RefusalsBeforeAndAfterTheQuestions) {
  {
    IndexRig rig(" ");
    Session& s = rig.s();
    s.file.file_name.clear();
    EXPECT_EQ(create_index(s, ""), 0);
    EXPECT_EQ(rig.bottom_lines.back(),
              "ERROR [A file must be active first. :0-40]   Press space bar.");
  }
  {
    // 200 bytes of index RAM cannot hold three blocks of ten 4-byte keys.
    IndexRigSizes tiny;
    tiny.index_ram_size = 200;
    IndexRig rig("<Ret>amount<Ret>Y ", tiny);
    ASSERT_EQ(rig.load({}), 1);
    Session& s = rig.s();
    EXPECT_EQ(create_index(s, s.file.index_file_path), 0);
    EXPECT_EQ(rig.bottom_lines.back(), "ERROR [Max index RAM too small:0-56]   Press space bar.");
  }
  {
    IndexRig rig("<Esc>");
    ASSERT_EQ(rig.load({}), 1);
    EXPECT_EQ(create_index(rig.s(), ""), 0);
  }
}

}  // namespace
}  // namespace vorn
