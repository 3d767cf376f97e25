// The index file byte for byte, its load with every check, the RAM window and the block access.
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "index/compare.h"
#include "index/index_build.h"
#include "index/index_check.h"
#include "index/index_hooks.h"
#include "index/index_rig.h"
#include "index/index_search.h"
#include "index/index_update.h"
#include "session.h"

namespace vorn {
namespace {

using testing::float_le;
using testing::IndexRig;
using testing::IndexRigSizes;
using testing::le16;
using testing::ndx_block;
using testing::ndx_header;
using testing::NdxEntry;
using testing::Rec;
using testing::zero_padded;

// The position is the record number, counted from 1: BOB is record 1 and the empty name record 3.
// Record 4 is deleted, so the indexes built below count three keys and not four.
const std::vector<Rec> kFour = {
    {"BOB", "5", "X"}, {"al", "1.5", "Y"}, {"", "-2", "Z"}, {"ZED", "9", "W", true}};

// The expected file is the header, then the root, then the one data block. The header arguments
// give key field 1, key length 4, 10 entries a block, last block 1 and 3 keys. The root entry
// repeats the highest key of its block, here BOB, with the block number where a data entry has the
// record number.
TEST(IndexFormat, BuiltTextIndexIsStoredByteForByte) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kFour), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  ASSERT_EQ(build_index(rig.s()), 1);
  // Keys: the first 4 bytes of NAME, an empty field with a blank first; deleted records none.
  // Sorted without regard to case: the blank first, then "al", then "BOB".
  std::string expected = ndx_header("SALES", 1, 4, 10, 1, 3) + ndx_block({{"BOB", 1}}, 4, 10) +
                         ndx_block({{" ", 3}, {"al", 2}, {"BOB", 1}}, 4, 10);
  EXPECT_EQ(rig.dir().read("SALES.NDX"), expected);
}

// The keys of a text index are ordered as the search walk's comparison sees them, so that a
// walk positioned by compare_value never passes over a key it should find.
TEST(KeyOrderTest, TextKeysSortAsTheComparisonSeesThem) {
  KeyOrder order;
  order.length = 4;
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // A key of four letters such as " ZED" fills the buffer, so no zero ends it and only
  // order.length stops the comparison. Shorter texts end at the zeros the buffers start with.
  const Case cases[] = {
      {" ZED", "ABC", 1},  // leading blanks are passed over
      {"abc", "ABC", 0},   // a-z count as A-Z
      {"{", "[", 1},       // every other byte by its value
      {"\xC0", "A", 1},    // bytes above 127 too
      {"AB", "ABC", -1},   // the end of a text comes first
      {"AB  ", "AB", 1},   // trailing blanks are text
      {"   ", "", 0},      // an all-blank key is the empty text
  };
  for (const Case& c : cases) {
    uint8_t a[4] = {}, b[4] = {};
    std::string x = c.a, y = c.b;
    std::memcpy(a, x.data(), std::min<size_t>(x.size(), 4));
    std::memcpy(b, y.data(), std::min<size_t>(y.size(), 4));
    int r = order(a, b);
    // Only the sign of the result is promised, so it is brought down to -1, 0 or 1 before it is
    // compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

// Short keys, and long ones sharing a prefix of any length (the comparison passes equal bytes
// eight at a time, and a key may end anywhere inside those eight).
TEST(KeyOrderTest, AgreesWithCompareValueOnRandomKeys) {
  // The fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // The bytes sit on the edges of the case folding: '[' comes right after 'Z' and '{' right after
  // 'z', and the last two are above 127, where a signed char would sort wrongly.
  const std::string alphabet = " aAbBzZ[{~\x80\xE9";
  // Length 5 never fills a step of eight bytes. Length 21 takes two whole steps and leaves a rest
  // of five.
  for (int length : {5, 21}) {
    KeyOrder order;
    order.length = length;
    for (int round = 0; round < 20000; ++round) {
      std::vector<uint8_t> a(static_cast<size_t>(length)), b(a.size());
      // The shared part runs from 0 to the whole length. At the whole length both keys are the
      // same bytes, which makes sure that equal keys come up too.
      const int shared = static_cast<int>(rng() % static_cast<unsigned>(length + 1));
      for (int i = 0; i < shared; ++i) {
        a[i] = b[i] = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
      }
      for (auto* k : {&a, &b}) {
        // The text ends anywhere from the shared part to the full length: with length 5 and 3
        // shared bytes, at 3, 4 or 5. At 5 no zero follows it. Otherwise the byte at len stays
        // zero and the filler 'q' starts one behind it, so it must not change the order.
        int len = shared + static_cast<int>(rng() % static_cast<unsigned>(length - shared + 1));
        for (int i = shared; i < len; ++i) {
          (*k)[i] = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
        }
        // Bytes behind the zero that ends a text are no part of it.
        for (int i = len + 1; i < length && rng() % 2 == 0; ++i) (*k)[i] = 'q';
      }
      int r = order(a.data(), b.data());
      // compare_value is the measure here: where it says less or greater the sign must follow, and
      // a result of zero must mean equal in both directions. A KeyOrder that differs would sort
      // the blocks in another order than the search expects.
      if (compare_value(a.data(), b.data(), MODE_LESS, length, 'A', false)) {
        EXPECT_LT(r, 0) << length;
      }
      if (compare_value(a.data(), b.data(), MODE_GREATER, length, 'A', false)) {
        EXPECT_GT(r, 0) << length;
      }
      EXPECT_EQ(r == 0, compare_value(a.data(), b.data(), MODE_EQUAL, length, 'A', false))
          << length;
    }
  }
}

// The entries must be sorted by value and not by their stored bytes. Compared byte by byte, 5 (00
// 00 A0 40) would come before 1.5 (00 00 C0 3F), because A0 is below C0.
TEST(IndexFormat, NumericKeysAreLittleEndianFloats) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kFour), 1);
  rig.empty_index(testing::AMOUNT_FIELD, 4, 10);
  ASSERT_EQ(build_index(rig.s()), 1);
  // 5 is 0x40A00000, 1.5 is 0x3FC00000, -2 is 0xC0000000.
  const std::string five = std::string("\x00\x00\xA0\x40", 4);
  // The length 4 has to be given, because a plain C string would end at the first zero byte.
  const std::string one_half = std::string("\x00\x00\xC0\x3F", 4);
  const std::string minus_two = std::string("\x00\x00\x00\xC0", 4);
  // Ties the rig's own float helper to the bytes written out by hand, so that a fault in the
  // helper is not taken for one in the index.
  ASSERT_EQ(float_le(5.0f), five);
  std::string expected = ndx_header("SALES", 2, 4, 10, 1, 3) + ndx_block({{five, 1}}, 4, 10) +
                         ndx_block({{minus_two, 3}, {one_half, 2}, {five, 1}}, 4, 10);
  EXPECT_EQ(rig.dir().read("SALES.NDX"), expected);
}

TEST(IndexFormat, TheNotCurrentMarkIsByteSevenAndABuildPutsTheNameBack) {
  IndexRig rig;
  ASSERT_EQ(rig.load(kFour), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  Session& s = rig.s();
  mark_index_not_current(s);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 8), std::string("SALES\0\0*", 8));
  EXPECT_FALSE(index_is_current(s));
  // A marked index takes no insert and answers 0. The record handed over is record 1, which lies
  // one record size into the file RAM because the header is kept there as record 0.
  EXPECT_EQ(index_insert(s, 1, s.areas.file_ram.data() + testing::RECORD_SIZE), 0);

  // An eighth letter of the file name is what a build writes there again.
  s.file.file_name = "SALESMAN";
  // Of SALESMAN only the N, at position 7, reaches the file. Bytes 5 and 6 stay zero although the
  // new name has M and A there, so the build replaces the mark and leaves the rest of the stored
  // name as it was.
  ASSERT_EQ(build_index(s), 1);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(0, 8), std::string("SALES\0\0N", 8));
  EXPECT_TRUE(index_is_current(s));
}

// With 12 entries of 3 + 2 bytes a block is 60 bytes, so the file is the header and 120 zero
// bytes: an empty root and block 1. The last block is 1 even though the key count is 0.
TEST(IndexFormat, AnEmptyIndexIsOneEmptyDataBlock) {
  IndexRig rig;
  ASSERT_EQ(rig.load({}), 1);
  rig.empty_index(testing::CODE_FIELD, 3, 12);
  EXPECT_EQ(rig.dir().read("SALES.NDX"),
            ndx_header("SALES", 4, 3, 12, 1, 0) + std::string(2 * 12 * 5, '\0'));
}

// A hand-made index of two blocks: the walk follows the root, not the block numbers.
std::string two_block_index() {
  // The root lists block 2 (AL, BOB) before block 1 (TOM, ZED), so reading the blocks by number
  // would give TOM first. The owner is in small letters, which the load has to accept for SALES.
  return ndx_header("sales", 1, 3, 10, 2, 4) + ndx_block({{"BOB", 2}, {"ZED", 1}}, 3, 10) +
         ndx_block({{"TOM", 4}, {"ZED", 3}}, 3, 10) + ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10);
}

TEST(IndexLoad, AFixtureLoadsAndIsWalkedInRootOrder) {
  IndexRig rig;
  ASSERT_EQ(rig.load({{"ZED"}, {"BOB"}, {"ZED"}, {"TOM"}}, two_block_index()), 1);
  Session& s = rig.s();
  EXPECT_EQ(s.file.index_name, "SALES");
  EXPECT_EQ(index_entry_count(s), 4);
  std::vector<NdxEntry> got = testing::index_entries(s);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].key, std::string("AL\0", 3));
  EXPECT_EQ(got[1].record, 2u);
  EXPECT_EQ(got[2].key, "TOM");
  EXPECT_EQ(got[3].record, 3u);
  // The check is made with false because the fixture does not match its records: it files record 1
  // under AL while that record holds ZED. Only the structure of the index is sound here.
  IndexReport report = check_index(s, false);
  EXPECT_TRUE(report.ok()) << report.problems.front();
}

TEST(IndexLoad, TheOwnerIsComparedOverSevenCharactersWithoutCase) {
  IndexRig rig;
  std::string ndx = two_block_index();
  // Mixed case and a different eighth byte must both be accepted. Byte 7 is where the not-current
  // mark goes, so it cannot take part in the comparison of owners.
  ndx.replace(0, 8, std::string("SaLeS\0\0Q", 8));
  ASSERT_EQ(rig.load({{"ZED"}, {"BOB"}, {"ZED"}, {"TOM"}}, ndx), 1);
  EXPECT_EQ(rig.s().file.index_name, "SALES");
}

struct BadIndex {
  const char* what;
  std::string bytes;
  const char* message;  // on row 24 while the program waits; "" for none
};

// The arguments follow the header: key field, key length, entries a block, last block, key count.
// The owner is fixed to SALES so that a case is refused for its numbers and not for its name.
std::string header_with(unsigned field, unsigned k, unsigned n, unsigned e, unsigned count) {
  return ndx_header("SALES", field, k, n, e, count);
}

std::vector<BadIndex> bad_indexes() {
  const std::string block = ndx_block({{"AL", 1}}, 3, 10);
  const std::string root = ndx_block({{"AL", 1}}, 3, 10);
  const char* improper = "Improper index. Press space bar.";
  // A header with good values and nothing behind it is dropped without a word, but one with key
  // length 13 or 0 brings the message, so the values are judged before the missing root is. Among
  // the block sizes 8 is refused while 10 loads elsewhere in these tests, which makes 10 the
  // smallest even size.
  return {
      {"empty file", "", ""},
      {"shorter than its header", header_with(1, 3, 10, 1, 1).substr(0, 11), improper},
      {"header only", header_with(1, 3, 10, 1, 1), ""},
      {"another file's", ndx_header("OTHER", 1, 3, 10, 1, 1) + root + block, improper},
      {"odd block_entries", header_with(1, 3, 11, 1, 1) + root + block, improper},
      {"block_entries 0", header_with(1, 3, 0, 1, 1) + root + block, improper},
      {"block_entries 8", header_with(1, 3, 8, 1, 1) + root + block, improper},
      {"block_entries 258", header_with(1, 3, 258, 1, 1) + root + block, improper},
      {"key longer than its field", header_with(1, 13, 10, 1, 1), improper},
      {"key length 0", header_with(1, 0, 10, 1, 1), improper},
      {"numeric key not 4 bytes", header_with(2, 3, 10, 1, 1) + root + block, improper},
      {"calculated key field", header_with(3, 3, 10, 1, 1) + root + block, improper},
      {"key field 0", header_with(0, 3, 10, 1, 1) + root + block, improper},
      {"key field past the form", header_with(5, 3, 10, 1, 1) + root + block, improper},
      {"last_block beyond the root", header_with(1, 3, 10, 11, 1) + root + block, improper},
      {"root entry without block",
       header_with(1, 3, 10, 1, 1) + ndx_block({{"AL", 0}}, 3, 10) + block, improper},
      {"block named twice",
       header_with(1, 3, 10, 2, 2) + ndx_block({{"AL", 1}, {"BOB", 1}}, 3, 10) + block + block,
       improper},
      {"block beyond last_block",
       header_with(1, 3, 10, 2, 2) + ndx_block({{"AL", 1}, {"BOB", 3}}, 3, 10) + block + block,
       improper},
      {"blocks missing from the file", header_with(1, 3, 10, 9, 40) + root, improper},
  };
}

// A refused index must not cost the user the file: the load still answers 1, and the session goes
// on as one without an index. The blank given to the rig is the key press that the message waits
// for.
TEST(IndexLoad, DamagedIndexesAreRefusedAndTheFileLoadsWithout) {
  for (const BadIndex& c : bad_indexes()) {
    IndexRig rig(" ");
    EXPECT_EQ(rig.load({{"AL"}}, c.bytes), 1) << c.what;
    Session& s = rig.s();
    EXPECT_EQ(s.file.index_name, "") << c.what;
    // The values of the damaged header must not stay behind. After the case with 258 entries a
    // block, for instance, the session is back at 10, with no key length, blocks or entries.
    EXPECT_EQ(index_block_entries(s), 10) << c.what;
    EXPECT_EQ(index_key_length(s), 0) << c.what;
    EXPECT_EQ(index_last_block(s), 0) << c.what;
    EXPECT_EQ(index_entry_count(s), 0) << c.what;
    // Two of the cases show no message, and front() on an empty vector is undefined, so an empty
    // list is turned into an empty text first.
    std::string shown = rig.bottom_lines.empty() ? "" : rig.bottom_lines.front();
    EXPECT_EQ(shown, c.message) << c.what;
  }
}

TEST(IndexLoad, AnIndexTooBigForIndexRamIsRefused) {
  // B = 10 * 5 = 50; (160 - 22) / 50 = 2 blocks, fewer than header, root and one block need.
  IndexRigSizes sizes;
  // The index file itself is only 18 + 2 * 50 = 118 bytes and would fit into 160. What is lacking
  // is room for the window: by the formula used in the window test, (160 - 22) / 50 - 2 leaves 0
  // blocks.
  sizes.index_ram_size = 160;
  IndexRig rig(" ", sizes);
  std::string ndx =
      header_with(1, 3, 10, 1, 1) + ndx_block({{"AL", 1}}, 3, 10) + ndx_block({{"AL", 1}}, 3, 10);
  EXPECT_EQ(rig.load({{"AL"}}, ndx), 1);
  EXPECT_EQ(rig.s().file.index_name, "");
  ASSERT_FALSE(rig.bottom_lines.empty());
  EXPECT_EQ(rig.bottom_lines.front(), "ERROR [Index RAM too small.:0-57]   Press space bar.");
}

// An index of e blocks (of 20 entries) of one key each ("K01", "K02", ...), in block order.
std::string one_key_blocks(int e) {
  // An entry is 3 + 2 bytes and a block has 20 of them, so a block is 100 bytes and block b starts
  // at 18 + b * 100, behind the header and the root. The tests below compute their offsets from
  // this. The root is one block, so e must not be above 20.
  std::vector<NdxEntry> root;
  std::string blocks;
  for (int b = 1; b <= e; ++b) {
    char key[16];
    std::snprintf(key, sizeof key, "K%02d", b);
    root.push_back({key, static_cast<unsigned>(b)});
    blocks += ndx_block({{key, static_cast<unsigned>(b)}}, 3, 20);
  }
  return header_with(1, 3, 20, static_cast<unsigned>(e), static_cast<unsigned>(e)) +
         ndx_block(root, 3, 20) + blocks;
}

// Record i gets the key that one_key_blocks files under record i, so the two together pass a check
// against the records. The two digits keep text order and number order the same: without them K10
// would sort before K9.
std::vector<Rec> named_records(int count) {
  std::vector<Rec> records;
  for (int i = 1; i <= count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%02d", i);
    records.push_back({key});
  }
  return records;
}

// Damage that leaves the index readable but wrong: it loads, frozen until it is rebuilt.
TEST(IndexLoad, DamageFoundAsTheIndexLoadsMarksItNotCurrent) {
  struct Case {
    const char* what;
    std::string ndx;
  };
  const std::string al = ndx_block({{"AL", 1}}, 3, 10);
  const std::string bob = ndx_block({{"BOB", 2}}, 3, 10);
  // Most cases are off in a single point. In the first, the root keys fit their blocks and only
  // their order is wrong. The block cut in the middle loses 10 bytes, which are just two empty
  // entries of five bytes, and is still marked. Eleven keys are one more than a single block of 10
  // can hold.
  const Case cases[] = {
      {"root out of order",
       header_with(1, 3, 10, 2, 2) + ndx_block({{"BOB", 1}, {"AL", 2}}, 3, 10) + bob + al},
      {"a file cut short behind its root",
       header_with(1, 3, 10, 2, 2) + ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10) + al},
      {"a last block cut in the middle",
       (header_with(1, 3, 10, 2, 2) + ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10) + al + bob)
           .substr(0, 18 + 3 * 50 - 10)},
      {"more keys than the blocks hold",
       header_with(1, 3, 10, 1, 11) + ndx_block({{"AL", 1}}, 3, 10) + al},
      {"keys out of order in a block", header_with(1, 3, 10, 1, 2) + ndx_block({{"AL", 1}}, 3, 10) +
                                           ndx_block({{"BOB", 2}, {"AL", 1}}, 3, 10)},
      {"keys out of order across blocks", header_with(1, 3, 10, 2, 3) +
                                              ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10) + al +
                                              ndx_block({{"AB", 1}, {"BOB", 2}}, 3, 10)},
      {"a gap in a block", header_with(1, 3, 10, 1, 2) + ndx_block({{"BOB", 1}}, 3, 10) +
                               ndx_block({{"AL", 1}, {"", 0}, {"BOB", 2}}, 3, 10)},
      {"a key count other than the entries", header_with(1, 3, 10, 1, 1) +
                                                 ndx_block({{"BOB", 1}}, 3, 10) +
                                                 ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10)},
      {"a root key that is not its block's highest", header_with(1, 3, 10, 1, 2) +
                                                         ndx_block({{"ZED", 1}}, 3, 10) +
                                                         ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10)},
      {"an empty index whose first block holds an entry",
       header_with(1, 3, 10, 1, 0) + ndx_block({}, 3, 10) +
           ndx_block({{"", 0}, {"", 0}, {"AL", 1}}, 3, 10)},
      {"an entry naming a record the file has not", header_with(1, 3, 10, 1, 2) +
                                                        ndx_block({{"BOB", 1}}, 3, 10) +
                                                        ndx_block({{"AL", 1}, {"BOB", 9}}, 3, 10)},
  };
  for (const Case& c : cases) {
    IndexRig rig(" ");
    ASSERT_EQ(rig.load({{"AL"}, {"BOB"}}, c.ndx), 1) << c.what;
    Session& s = rig.s();
    // Unlike a refused index, a damaged one stays attached under its name and is only frozen by
    // the mark.
    EXPECT_EQ(s.file.index_name, "SALES") << c.what;
    EXPECT_FALSE(index_is_current(s)) << c.what;
    ASSERT_FALSE(rig.bottom_lines.empty()) << c.what;
    EXPECT_EQ(rig.bottom_lines.front(), "Index damaged - marked not current.  Press space bar.")
        << c.what;
    // The mark has to be in the file as well as in the session, or the next start would have to
    // find the damage again.
    EXPECT_EQ(rig.dir().read("SALES.NDX")[7], '*') << c.what;
  }
  // A sound index loads without a word.
  IndexRig sound;
  ASSERT_EQ(
      sound.load({{"AL"}, {"BOB"}}, header_with(1, 3, 10, 1, 2) + ndx_block({{"BOB", 1}}, 3, 10) +
                                        ndx_block({{"AL", 1}, {"BOB", 2}}, 3, 10)),
      1);
  EXPECT_TRUE(index_is_current(sound.s()));
  EXPECT_TRUE(sound.bottom_lines.empty());
}

TEST(IndexLoad, AnIndexLargerThanTheWindowGetsOnlyTheCheapChecks) {
  // 20 blocks of 100 bytes do not fit 2000 bytes of index RAM whole: a gap inside block 19
  // is not looked for at the load (the checker finds it), a key count no blocks can hold is.
  IndexRigSizes sizes;
  // The whole index would need 18 + 21 * 100 = 2118 bytes, more than the index RAM has.
  sizes.index_ram_size = 2000;
  std::string ndx = one_key_blocks(20);
  std::string gap = ndx_block({{"K19", 19}, {"", 0}, {"K19", 19}}, 3, 20);
  // The new block is exactly 100 bytes, so the blocks behind it keep their places. It holds two
  // entries with an empty one between them, which makes 21 entries in the file, and the key count
  // at byte 16 is set to match. The gap is then the fault that the count cannot give away.
  ndx.replace(18 + 19 * 100, 100, gap);
  ndx.replace(16, 2, testing::le16(21));
  IndexRig rig("", sizes);
  ASSERT_EQ(rig.load(named_records(20), ndx), 1);
  EXPECT_TRUE(index_is_current(rig.s()));
  EXPECT_FALSE(check_index(rig.s(), true).ok());

  // 20 blocks of 20 entries hold 400 keys at most, so 401 is the smallest count that is
  // impossible. It can be told from the header alone, without reading a data block.
  ndx.replace(16, 2, testing::le16(20 * 20 + 1));
  IndexRig counted(" ", sizes);
  ASSERT_EQ(counted.load(named_records(20), ndx), 1);
  EXPECT_FALSE(index_is_current(counted.s()));
}

TEST(IndexWindow, AMissReadsOnlyTheBlockAskedForIntoTheSlotUsedLeastRecently) {
  // B = 100: W = (2000 - 22) / 100 - 2 = 17 blocks; a file of 20 blocks does not fit whole.
  IndexRigSizes sizes;
  sizes.index_ram_size = 2000;
  IndexRig rig("", sizes);
  ASSERT_EQ(rig.load(named_records(10), one_key_blocks(10)), 1);
  Session& s = rig.s();
  // 10 blocks fit whole: 18 + 11 * 100 <= 2000 - 20 - 100.
  EXPECT_EQ(s.index.index_window_blocks, 17);
  EXPECT_EQ(index_blocks_held(s), 10);
  EXPECT_TRUE(window_in_file_order(s));

  IndexRig big("", sizes);
  ASSERT_EQ(big.load(named_records(20), one_key_blocks(20)), 1);
  Session& t = big.s();
  EXPECT_EQ(index_blocks_held(t), 17);  // the load reads blocks 1 to 17
  // The load filled the 17 slots with blocks 1 to 17, so block 19 is a miss and needs a slot that
  // is already in use.
  const uint8_t* b19 = get_index_block(t, 19);
  ASSERT_NE(b19, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b19), 3), "K19");
  // Block 19 took the slot of block 1, the one used least recently; the others stay.
  EXPECT_EQ(index_blocks_held(t), 17);
  EXPECT_EQ(window_block(t, 1), nullptr);
  EXPECT_FALSE(window_in_file_order(t));
  // Blocks held are served without a read; a block not held is read.
  t.dos.faults.fail_reads = true;
  t.dos.critical_error = [](bool) {};
  for (int b : {2, 17, 19}) {
    const uint8_t* held = get_index_block(t, b);
    ASSERT_NE(held, nullptr) << b;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held), 3),
              (b < 10 ? "K0" : "K") + std::to_string(b))
        << b;
  }
  // With reads failing, a null result shows that block 20 really had to come from the disk, and
  // that the three blocks before it did not.
  EXPECT_EQ(get_index_block(t, 20), nullptr);
  t.dos.faults.fail_reads = false;
  const uint8_t* b1 = get_index_block(t, 1);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b1), 3), "K01");
  // The spare block of a split lies behind the whole window and inside index RAM.
  EXPECT_EQ(t.index.split_offset, 18 + 18 * 100 + 2);
  // The spare block starts at 18 + 1800 + 2 = 1820 and ends at 1920, inside the 2000 bytes.
  EXPECT_LE(t.index.split_offset + 100, static_cast<long>(t.areas.index_ram.size()));
  // Only blocks 1 to the last one, here 20, are given out. Number 0 would be the place of the
  // root, which is not a data block.
  EXPECT_EQ(get_index_block(t, 21), nullptr);
  EXPECT_EQ(get_index_block(t, 0), nullptr);
  // The window is out of file order by now, and the checker must still come to the right result
  // through it.
  IndexReport report = check_index(t, true);
  EXPECT_TRUE(report.ok()) << report.problems.front();
}

TEST(IndexWindow, AChangedBlockReachesTheFileWhenItsSlotIsTakenOrAtTheEnd) {
  IndexRigSizes sizes;
  sizes.index_ram_size = 2000;
  IndexRig rig("", sizes);
  ASSERT_EQ(rig.load(named_records(20), one_key_blocks(20)), 1);
  Session& s = rig.s();
  const std::string before = rig.dir().read("SALES.NDX");
  // The two pointers come from separate calls and must point into the same buffer. They do,
  // because block 1 is held since the load and nothing between the calls moves it.
  std::vector<uint8_t> changed(get_index_block(s, 1), get_index_block(s, 1) + 100);
  changed[2] = 'X';
  // Storing changes only the window. The file must stay as it was until the slot is needed or the
  // changes are written, so a caller that needs the block on the disk has to see to that itself.
  ASSERT_EQ(store_index_block(s, 1, changed.data()), 1);
  EXPECT_TRUE(index_blocks_changed(s));
  EXPECT_EQ(rig.dir().read("SALES.NDX"), before);
  // Blocks 2 to 17 used after it: block 1 is now the one used least recently, and the miss
  // on block 18 writes it before its slot is taken.
  for (int b = 2; b <= 17; ++b) ASSERT_NE(get_index_block(s, b), nullptr);
  ASSERT_NE(get_index_block(s, 18), nullptr);
  EXPECT_EQ(window_block(s, 1), nullptr);
  EXPECT_FALSE(index_blocks_changed(s));
  // Block 1 lies behind the 18 bytes of the header and the 100 of the root. Without the write
  // before the slot was reused, the change would be lost, since no other copy is in the window.
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(18 + 100, 100),
            std::string(changed.begin(), changed.end()));
  // A change kept in the window goes with the others at the end.
  changed[2] = 'Y';
  // The bytes are those of block 1 stored as block 18, so the index makes no sense as such. The
  // test only follows where the bytes go.
  ASSERT_EQ(store_index_block(s, 18, changed.data()), 1);
  ASSERT_EQ(write_changed_blocks(s), 1);
  EXPECT_EQ(rig.dir().read("SALES.NDX").substr(18 + 18 * 100, 100),
            std::string(changed.begin(), changed.end()));
}

TEST(IndexWindow, SavingABlockBeyondTheNextOneIsRefused) {
  IndexRig rig;
  ASSERT_EQ(rig.load(named_records(2), one_key_blocks(2)), 1);
  Session& s = rig.s();
  std::vector<uint8_t> block(100, 0);
  // The file ends behind block 2, at byte 318, and block 4 would start at 418, leaving a hole of
  // 100 bytes where block 3 belongs.
  EXPECT_EQ(save_index_block(s, block.data(), 4), 0);
  EXPECT_EQ(save_index_block(s, block.data(), 3), 1);  // e + 1: the block a split adds
}

TEST(IndexLoad, DisorderInsideDataBlocksLoadsAndTheCheckerFindsIt) {
  IndexRig rig(" ");
  std::string ndx = header_with(1, 3, 10, 1, 3) + ndx_block({{"TOM", 1}}, 3, 10) +
                    ndx_block({{"TOM", 3}, {"AL", 1}, {"BOB", 2}}, 3, 10);
  ASSERT_EQ(rig.load({{"AL"}, {"BOB"}, {"TOM"}}, ndx), 1);
  Session& s = rig.s();
  // The checker counts entries from 0: TOM is entry 0, and AL, entry 1, is below it. The root key
  // TOM is the highest of the block, so the root gives no hint of the disorder.
  IndexReport report = check_index(s, true);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(std::find(report.problems.begin(), report.problems.end(),
                      "block 1 entry 1 is below the key before it"),
            report.problems.end());
  // A walk over it still ends.
  std::vector<uint8_t> values(2 * (testing::RECORD_SIZE + 2), 0);
  values[testing::NAME_OFFSET] = '*';
  IndexSearch q;
  q.search_values = values.data();
  q.code = -1;
  int delivered = 0;
  // The comma counts the call and then answers 1, which lets the walk go on to the next record.
  q.deliver = [&](int, uint8_t*, int) { return ++delivered, 1; };
  EXPECT_EQ(index_search(s, q), 1);
  // Three deliveries for three entries: the disorder neither ends the walk early nor makes it go
  // round again.
  EXPECT_EQ(delivered, 3);
}

TEST(IndexCheck, TheCheckerNamesEachKindOfFault) {
  struct Case {
    const char* what;
    std::string ndx;
    std::vector<Rec> records;
    const char* problem;
  };
  const std::vector<Rec> three = {{"AL"}, {"BOB"}, {"TOM"}};
  // The first three faults lie in the index itself. The last three indexes are sound as files and
  // are wrong only beside the records, which is why the check below is made with true. Blocks and
  // records are counted from 1, root and data entries from 0, so the gap at entry 1 is reported
  // before entry 2.
  const Case cases[] = {
      {"a key count that is off",
       header_with(1, 3, 10, 1, 2) + ndx_block({{"TOM", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"BOB", 2}, {"TOM", 3}}, 3, 10),
       three, "key_count 2 but 3 entries present"},
      {"a root key that is not the highest",
       header_with(1, 3, 10, 1, 3) + ndx_block({{"ZZZ", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"BOB", 2}, {"TOM", 3}}, 3, 10),
       three, "root entry 0 is not the highest key of block 1"},
      {"a gap",
       header_with(1, 3, 10, 1, 2) + ndx_block({{"TOM", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"", 0}, {"TOM", 3}}, 3, 10),
       three, "block 1 has a gap before entry 2"},
      {"a live record without entry",
       header_with(1, 3, 10, 1, 2) + ndx_block({{"TOM", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"TOM", 3}}, 3, 10),
       three, "live record 2 has 0 entries"},
      {"a deleted record with an entry",
       header_with(1, 3, 10, 1, 3) + ndx_block({{"TOM", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"BOB", 2}, {"TOM", 3}}, 3, 10),
       {{"AL"}, {"BOB", "", "", true}, {"TOM"}},
       "deleted record 2 has 1 entries"},
      {"an entry with another key",
       header_with(1, 3, 10, 1, 3) + ndx_block({{"TOM", 1}}, 3, 10) +
           ndx_block({{"AL", 1}, {"BOB", 3}, {"TOM", 2}}, 3, 10),
       three, "the entry of record 2 does not hold its key"},
  };
  for (const Case& c : cases) {
    IndexRig rig(" ");
    ASSERT_EQ(rig.load(c.records, c.ndx), 1) << c.what;
    IndexReport report = check_index(rig.s(), true);
    // The wanted line may stand anywhere in the report, as one fault can show up more than once:
    // with records 2 and 3 exchanged, neither entry holds its record's key.
    EXPECT_NE(std::find(report.problems.begin(), report.problems.end(), c.problem),
              report.problems.end())
        << c.what << ": " << (report.ok() ? "no problem" : report.problems.front());
  }
}

TEST(IndexLoad, TheProgramLoadsTheIndexWithItsFileAndCountsItsEntries) {
  testing::ScriptedSession session;
  session.dir().write("SALES.SCN", testing::sales_form_file());
  session.dir().write("SALES.FIL", testing::record_file({{"ZED"}, {"BOB"}, {"ZED"}, {"TOM"}}));
  session.dir().write("SALES.NDX", two_block_index());
  testing::RunResult r = session.run("q<Snap>y", {"-fSALES"});
  EXPECT_EQ(r.status, 0);
  bool counted = false;
  for (const Screen& screen : r.waits) {
    // The first number counts the records of the file and the second the entries of the index.
    // They are compared by number only, so it does not matter that the fixture files record 1
    // under AL.
    if (testing::text_at(screen, 1, 0, 26) == "Records (File/Index): 4/4.") counted = true;
  }
  EXPECT_TRUE(counted);
}

}  // namespace
}  // namespace vorn
