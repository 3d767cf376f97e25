// Adding the records of a data file: where they go (deleted slots first, in chain order), the
// index, the header, and every way the input can be wrong: a malformed, binary, missing or cut
// file, lines with too many or too few fields, texts longer than their field, a full file,
// and Esc. What was loaded is kept or dropped as the user answers, and nothing else changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_check.h"
#include "index/index_update.h"
#include "transfer/load_records.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;

// A load of DATA.ASC with every field of ITEMS; `keys` answer the questions.
struct Load {
  Load(const std::string& keys, const std::string& data, const std::string& fil = items_file({}),
       BreakChars breaks = {})
      : rig(keys, fil) {
    rig.dir().write("DATA.ASC", data);
    Session& s = rig.s();
    s.transfer.breaks = breaks;
    s.transfer.transfer_mode = TRANSFER_IN;
    s.transfer.all_fields = true;
    s.transfer.transfer_path = "C:\\DATA.ASC";
  }
  bool run() {
    return rig.run([](Session& s) { return load_records(s); });
  }
  std::string records() { return rig.fil().substr(testing::kItemSize); }
  bool index_current() { return index_is_current(rig.s()); }
  std::string said(const std::string& start) {
    for (const std::string& line : rig.bottom_lines) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return "";
  }
  TransferRig rig;
};

TEST(LoadAdd, RecordsGoToTheEndWithTheIndexUpdated) {
  Load load("y<Space>", "\"Bolt\",12,\"zinc\",24\n\"Anchor\",3,\"\",6\n");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 1);
  EXPECT_EQ(load.rig.fil(),
            items_file({item("Bolt", "12", "zinc", "24"), item("Anchor", "3", "", "6")}));
  EXPECT_EQ(load.said("Records loaded:"),
            "Records loaded:     2, File records:     2.  Press space bar.");
  EXPECT_TRUE(load.index_current());
  EXPECT_TRUE(check_index(load.rig.s(), true).ok());
}

TEST(LoadAdd, DeletedSlotsAreFilledFirstInChainOrder) {
  // Chain 3 -> 1; record 2 is live.
  const std::string fil = items_file(
      {item("Old1", "1", "", "", 0x8000), item("Live", "2"), item("Old3", "3", "", "", 0x8001)}, 3);
  Load load("n<Space>", "A\nB\nC\n", fil);
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.fil(),
            items_file({item("B", ""), item("Live", "2"), item("A", ""), item("C", "")}, 0));
}

TEST(LoadAdd, ADeletedSlotLeavesTheChainOnlyWhenARecordFillsIt) {
  // Chain 3 -> 1: one record fills slot 3; the end of the file leaves slot 1 chained.
  const std::string fil = items_file(
      {item("Old1", "1", "", "", 0x8000), item("Live", "2"), item("Old3", "3", "", "", 0x8001)}, 3);
  Load load("n<Space>", "A", fil);
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.fil(),
            items_file({item("Old1", "1", "", "", 0x8000), item("Live", "2"), item("A", "")}, 1));
}

TEST(LoadAdd, ADamagedChainHeadIsDroppedAndTheRecordsAppended) {
  // Each header names a chain head that is no deleted record: a live one, none of the file's
  // (beyond the count, the highest number, or a word with the deleted bit set), or a deleted
  // slot whose link leads to a live record. What is stored stays; the rest goes to the end.
  struct Case {
    const char* what;
    std::vector<std::string> stored;
    int head;
    std::vector<std::string> after;  // the records once A and B are loaded
  };
  const std::string live1 = item("Live1", "1", "one", "2");
  const std::string live2 = item("Live2", "2", "two", "4");
  const std::string gone = item("Gone", "3", "", "", 0x8000);
  const std::vector<Case> cases = {
      {"a live head", {live1, live2}, 2, {live1, live2, item("A", "5"), item("B", "")}},
      {"a head past the count", {live1, live2}, 3, {live1, live2, item("A", "5"), item("B", "")}},
      {"the highest number", {live1, live2}, 0x7FFF, {live1, live2, item("A", "5"), item("B", "")}},
      {"the deleted bit", {live1, live2}, 0x8001, {live1, live2, item("A", "5"), item("B", "")}},
      // Record 2 is deleted but not on the chain: it stays as it is.
      {"a live head before a deleted slot",
       {live1, gone},
       1,
       {live1, gone, item("A", "5"), item("B", "")}},
      {"a link to a live record",
       {live1, item("Gone", "3", "", "", 0x8001)},
       2,
       {live1, item("A", "5"), item("B", "")}},
  };
  for (const Case& c : cases) {
    Load load("n<Space>", "A,5\nB\n", items_file(c.stored, c.head));
    ASSERT_TRUE(load.run()) << c.what;
    EXPECT_EQ(load.rig.result, 1) << c.what;
    // The header counts every record and names no chain any more.
    EXPECT_EQ(load.rig.fil(), items_file(c.after, 0)) << c.what;
    EXPECT_EQ(load.said("Records loaded:"),
              "Records loaded:     2, File records:     " + std::to_string(c.after.size()) +
                  ".  Press space bar.")
        << c.what;
  }
}

TEST(LoadAdd, WithoutTheIndexUpdateTheIndexIsMarkedForRebuilding) {
  Load load("n<Space>", "A\n");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(testing::trimmed_row(load.rig.screen(), 1), "Remember to create new index [ITEMS].");
  EXPECT_FALSE(load.index_current());
  EXPECT_EQ(load.rig.ndx()[7], '*');
}

TEST(LoadAdd, EscAtTheIndexQuestionLoadsNothing) {
  Load load("<Esc>", "A\n");
  const std::string before = load.rig.fil();
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 0);
  EXPECT_EQ(load.rig.fil(), before);
}

TEST(LoadAdd, TextFilesFromOtherSystemsLoadAlike) {
  const std::string expected =
      items_file({item("Bolt", "12", "say \"hi\"", "24"), item("Nut", "3", "a\nb", "6")});
  for (const char* data : {
           "\"Bolt\",12,\"say \"\"hi\"\"\",24\n\"Nut\",3,\"a\nb\",6\n",
           "\"Bolt\",12,\"say \"\"hi\"\"\",24\r\n\"Nut\",3,\"a\nb\",6\r\n",
           "Bolt,12,\"say \"\"hi\"\"\",24\r\nNut,3,\"a\nb\",6",
           "Bolt,12,\"say \"\"hi\"\"\",24\nNut,3,\"a\nb\",\"6\"",
       }) {
    Load load("n<Space>", data);
    ASSERT_TRUE(load.run()) << data;
    EXPECT_EQ(load.rig.fil(), expected) << data;
  }
}

TEST(LoadAdd, FixedLengthRecordsKeepTheirPositions) {
  const std::string r = std::string("Bolt\0\0\0\0\0\0\0\0", 12) + std::string("12\0\0\0\0", 6) +
                        std::string("zinc\0\0\0\0\0\0", 10) + std::string("24\0\0\0\0\0\0", 8);
  struct Case {
    BreakChars breaks;
    std::string data;
  };
  for (const Case& c : {Case{{0, 0, 0}, r + r}, Case{{0, 0, 10}, r + "\n" + r + "\r\n"},
                        Case{{0, 0, 10}, r + "\n" + r}}) {
    Load load("n<Space>", c.data, items_file({}), c.breaks);
    ASSERT_TRUE(load.run());
    EXPECT_EQ(load.rig.fil(),
              items_file({item("Bolt", "12", "zinc", "24"), item("Bolt", "12", "zinc", "24")}));
  }
}

TEST(LoadAdd, LinesThatDoNotFitTheOrderAreLoadedAndReported) {
  Load load("n<Space>", "A,1,\"n\",2,extra,\"x\ny\"\nB,2\n\"Much too long a name\",3\nC\n");
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.fil(), items_file({item("A", "1", "n", "2"), item("B", "2"),
                                        item("Much too lon", "3"), item("C", "")}));
  const Screen& screen = load.rig.screen();
  EXPECT_EQ(testing::trimmed_row(screen, 4),
            "Input records with extra fields (skipped): 1; the first is record 1.");
  EXPECT_EQ(testing::trimmed_row(screen, 5),
            "Input records with missing fields (left empty): 3; the first is record 2.");
  EXPECT_EQ(testing::trimmed_row(screen, 6),
            "Texts longer than their field (cut): 1; the first in record 3.");
}

TEST(LoadAdd, AMalformedRecordAsksWhetherToKeepTheRecordsBefore) {
  const std::string fil = items_file({item("Old1", "1", "", "", 0x8000), item("Live", "2")}, 1);
  const std::string data = "A\nB\n\"C\"x\nD\n";
  {
    Load keep("y<Space>y<Space>", data, fil);
    ASSERT_TRUE(keep.run());
    EXPECT_EQ(keep.rig.result, 1);
    EXPECT_EQ(keep.said("ERROR"), "ERROR [Bad transfer format. :5-58]   Press space bar.");
    EXPECT_EQ(keep.said("Save"), "Save the 2 loaded records (Y/N) <Y>");
    EXPECT_EQ(keep.rig.top_lines[1], "Format error in record 3 of the data file.");
    EXPECT_EQ(keep.rig.fil(), items_file({item("A", ""), item("Live", "2"), item("B", "")}, 0));
    EXPECT_TRUE(keep.index_current());
  }
  {
    Load drop("y<Space>n", data, fil);
    const std::string ndx = drop.rig.ndx();
    ASSERT_TRUE(drop.run());
    EXPECT_EQ(drop.rig.result, 0);
    // The header is not written: its count and chain are as they were, and the slot taken off
    // the chain holds its deleted record again. No key of the dropped records is in the index.
    EXPECT_EQ(drop.rig.fil().substr(0, fil.size()), fil);
    EXPECT_EQ(drop.rig.s().file.record_count, 2);
    EXPECT_EQ(drop.rig.ndx(), ndx);
    EXPECT_TRUE(drop.index_current());
  }
}

TEST(LoadAdd, BadInputLoadsNothing) {
  struct Case {
    const char* what;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"a malformed first record", "\"A\"x\n"},
      {"a binary file", std::string("\x01\x02\0\x7F\xFF\n", 6)},
      {"a file cut inside a text", "\"Bo"},
  };
  for (const Case& c : cases) {
    Load load("n<Space>", c.data);
    const std::string before = load.rig.fil();
    ASSERT_TRUE(load.run()) << c.what;
    EXPECT_EQ(load.rig.result, 0) << c.what;
    EXPECT_EQ(load.said("ERROR"), "ERROR [Bad transfer format. :5-58]   Press space bar.")
        << c.what;
    EXPECT_EQ(load.rig.fil(), before) << c.what;
  }
}

TEST(LoadAdd, ACutFixedLengthFileKeepsTheWholeRecordsIfTheUserSaysSo) {
  const std::string r = std::string("Bolt\0\0\0\0\0\0\0\0", 12) + std::string(24, '\0');
  Load load("n<Space><Ret><Space>", r + r.substr(0, 20), items_file({}), BreakChars{0, 0, 0});
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.said("Save"), "Save the 1 loaded records (Y/N) <Y>");
  EXPECT_EQ(load.rig.fil(), items_file({item("Bolt", "")}));
}

TEST(LoadAdd, AMissingFile) {
  Load load("<Space>", "");
  load.rig.s().transfer.transfer_path = "C:\\NONE.ASC";
  const std::string before = load.rig.fil();
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 0);
  EXPECT_EQ(load.said("ERROR"), "ERROR [Can't open transfer file.:5-50]   Press space bar.");
  EXPECT_EQ(load.rig.fil(), before);
}

TEST(LoadAdd, EscStopsTheLoadAndTheUserKeepsOrDropsWhatCame) {
  std::string data;
  for (int i = 0; i < 50; ++i) data += "R" + std::to_string(i) + "\n";
  {
    Load keep("y<Ahead><Esc>y<Ret><Space>", data);
    ASSERT_TRUE(keep.run());
    EXPECT_EQ(keep.rig.result, 1);
    EXPECT_EQ(keep.rig.fil(), items_file({item("R0", "")}));
    EXPECT_TRUE(check_index(keep.rig.s(), true).ok());
  }
  {
    Load drop("y<Ahead><Esc>yn", data);
    const std::string before = drop.rig.fil();
    ASSERT_TRUE(drop.run());
    EXPECT_EQ(drop.rig.result, 0);
    EXPECT_EQ(drop.rig.fil().substr(0, before.size()), before);
    EXPECT_EQ(drop.rig.s().file.record_count, 0);
  }
  {
    Load go_on("y<Ahead><Esc>n<Space>", data);
    ASSERT_TRUE(go_on.run());
    EXPECT_EQ(go_on.rig.s().file.record_count, 50);
  }
}

TEST(LoadAdd, AFullFileEndsTheLoad) {
  Load load("n<Space><Space>", "A\nB\nC\n", items_file({item("Old", "")}));
  load.rig.s().params.max_records = 2;
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.said("File is full."), "File is full.  Press space bar.");
  EXPECT_EQ(load.rig.fil(), items_file({item("Old", ""), item("A", "")}));
}

// The disk holds `budget` more bytes; once the load says it is full, the user makes room.
void disk_fills_then_room(Load& load, long budget) {
  load.rig.s().dos.faults.write_budget = budget;
  load.rig.at_wait = [](Session& s, const Screen& screen) {
    if (testing::trimmed_row(screen, 24).rfind("ERROR [No space", 0) == 0) {
      s.dos.faults.write_budget = -1;
    }
  };
}

TEST(LoadAdd, AFailedRecordWriteEndsTheLoadWithoutSummary) {
  Load load("n<Space><Space>", "A\nB\n");
  // The index's not-current mark (18 bytes) and record A reach the disk, B does not; then the
  // user makes room.
  disk_fills_then_room(load, 18 + testing::kItemSize + 5);
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 0);
  EXPECT_EQ(load.said("ERROR"), "ERROR [No space on disk. :5-27]   Press space bar.");
  EXPECT_EQ(load.said("Records loaded:"), "");
}

TEST(LoadAdd, AfterAFailedWriteTheRecordsKeptHaveTheirKeys) {
  Load load("y<Space><Space>", "A\nB\n");
  // The index's mark and record A fit on the disk, B does not; then the user makes room.
  disk_fills_then_room(load, 18 + testing::kItemSize);
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 0);
  EXPECT_EQ(load.rig.fil().substr(0, 2 * testing::kItemSize), items_file({item("A", "")}));
  EXPECT_TRUE(load.index_current());
  EXPECT_TRUE(check_index(load.rig.s(), true).ok());
}

TEST(LoadAdd, AFailedWriteWithoutTheIndexUpdateLeavesTheIndexMarkedForRebuilding) {
  // Record A is stored, B finds the disk full; the user makes room. A is kept, but the index
  // has not got its key: it must not pass for current.
  Load load("n<Space><Space>", "A\nB\n");
  disk_fills_then_room(load, 18 + testing::kItemSize + 5);
  ASSERT_TRUE(load.run());
  EXPECT_EQ(load.rig.result, 0);
  EXPECT_EQ(load.rig.fil().substr(0, 2 * testing::kItemSize), items_file({item("A", "")}));
  EXPECT_FALSE(load.index_current());
  EXPECT_EQ(load.rig.ndx()[7], '*');
}

}  // namespace
}  // namespace vorn
