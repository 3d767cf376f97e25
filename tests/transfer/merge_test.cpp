// Data Merge: each input record's key is looked up through the index and the fields of the
// order overwrite that record's; a key not in the index, an empty or malformed key and a key
// that only matches as a pattern leave every record as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_check.h"
#include "transfer/load_records.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;

// ITEMS with Bolt, Nut and Washer added through a load that updated the index; then a merge
// of `data` with the order QTY, NOTE answered by `keys`.
struct Merge {
  Merge(const std::string& keys, const std::string& data, testing::RigOptions options = {})
      : rig("y<Space>" + keys, items_file({}), options) {
    Session& s = rig.s();
    rig.dir().write("ADD.ASC", "Bolt,1,a,2\nNut,2,b,4\n\"Bolt two\",3,c,6\n");
    s.transfer.transfer_mode = TRANSFER_IN;
    s.transfer.all_fields = true;
    s.transfer.transfer_path = "C:\\ADD.ASC";
    added = rig.run([](Session& s) { return load_records(s); }) && rig.result == 1;
    rig.dir().write("MERGE.ASC", data);
    s.transfer.all_fields = false;
    s.transfer.merge = true;
    s.transfer.columns.column_field[0] = testing::QTY;
    s.transfer.columns.column_field[1] = testing::NOTE;
    s.transfer.transfer_path = "C:\\MERGE.ASC";
  }
  bool run() {
    return rig.run([](Session& s) { return load_records(s); });
  }
  // The last row 24 that began with `start` (the merge's, not the add's before it).
  std::string said(const std::string& start) {
    for (auto it = rig.bottom_lines.rbegin(); it != rig.bottom_lines.rend(); ++it) {
      if (it->rfind(start, 0) == 0) return *it;
    }
    return "";
  }
  TransferRig rig;
  bool added = false;
};

const std::string kAdded = items_file(
    {item("Bolt", "1", "a", "2"), item("Nut", "2", "b", "4"), item("Bolt two", "3", "c", "6")});

TEST(DataMerge, FieldsOfTheOrderOverwriteTheRecordWithTheKey) {
  Merge merge("<Space>", "\"Bolt two\",30,\"new\"\n\"Nope\",1,\"x\"\n\"nut\",5,\n");
  ASSERT_TRUE(merge.added);
  ASSERT_TRUE(merge.run());
  EXPECT_EQ(merge.rig.result, 1);
  EXPECT_EQ(merge.rig.fil(), items_file({item("Bolt", "1", "a", "2"), item("Nut", "5", "", "4"),
                                         item("Bolt two", "30", "new", "6")}));
  // The key not in the index is read and ignored, and not counted.
  EXPECT_EQ(merge.said("Records loaded:"),
            "Records loaded:     2, File records:     3.  Press space bar.");
  EXPECT_TRUE(check_index(merge.rig.s(), true).ok());
}

TEST(DataMerge, AShortRecordLeavesTheRestUnchanged) {
  Merge merge("<Space>", "Nut,7\nBolt\n\"Bolt two\"");
  ASSERT_TRUE(merge.run());
  EXPECT_EQ(merge.rig.fil(), items_file({item("Bolt", "1", "a", "2"), item("Nut", "7", "b", "4"),
                                         item("Bolt two", "3", "c", "6")}));
}

TEST(DataMerge, AKeyThatMatchesOnlyAsAPatternMergesNothing) {
  for (const char* key : {"B*", "Bolt ???", "*olt", "@Bolt"}) {
    Merge merge("<Space>", std::string(key) + ",99,\"x\"\n");
    ASSERT_TRUE(merge.run()) << key;
    EXPECT_EQ(merge.rig.fil(), kAdded) << key;
    EXPECT_EQ(merge.said("Records loaded:"),
              "Records loaded:     0, File records:     3.  Press space bar.")
        << key;
  }
}

TEST(DataMerge, AnIndexOnTheLeadingCharactersFindsTheWholeKey) {
  testing::RigOptions options;
  options.index_key_length = 4;
  Merge merge("<Space>", "\"Bolt two\",30,\"new\"\nBolt,10,\"old\"\n", options);
  ASSERT_TRUE(merge.added);
  ASSERT_TRUE(merge.run());
  EXPECT_EQ(merge.rig.fil(), items_file({item("Bolt", "10", "old", "2"), item("Nut", "2", "b", "4"),
                                         item("Bolt two", "30", "new", "6")}));
}

TEST(DataMerge, AnEmptyKeyAsksWhetherToGoOn) {
  {
    Merge skip("y<Space>", ",9,\"x\"\nNut,5,\"y\"\n");
    ASSERT_TRUE(skip.run());
    EXPECT_EQ(skip.said("Bad index"), "Bad index in merge file.  Continue merge (Y/N) <N>");
    EXPECT_EQ(skip.rig.fil(), items_file({item("Bolt", "1", "a", "2"), item("Nut", "5", "y", "4"),
                                          item("Bolt two", "3", "c", "6")}));
  }
  {
    Merge stop("x<Space>", ",9,\"x\"\nNut,5,\"y\"\n");
    ASSERT_TRUE(stop.run());
    EXPECT_EQ(stop.rig.result, 1);
    EXPECT_EQ(stop.rig.fil(), kAdded);
  }
}

TEST(DataMerge, AMalformedKeyOrFieldEndsTheMerge) {
  {
    Merge key("<Space><Space>", "Nut,5,\"y\"\n\"Bolt\"x,1,\"z\"\n");
    ASSERT_TRUE(key.run());
    EXPECT_EQ(key.said("Problem"), "Problem with data file format.  Press space bar.");
    EXPECT_EQ(key.rig.result, 1);
    EXPECT_EQ(key.rig.fil(), items_file({item("Bolt", "1", "a", "2"), item("Nut", "5", "y", "4"),
                                         item("Bolt two", "3", "c", "6")}));
  }
  {
    Merge field("<Space><Space>", "Nut,5,\"y\"\nBolt,1,\"z\"q\n");
    ASSERT_TRUE(field.run());
    EXPECT_EQ(field.said("ERROR"), "ERROR [Bad transfer format. :5-58]   Press space bar.");
    EXPECT_EQ(field.rig.result, 1);
    // The bad record's fields read so far were written into it in memory, not to the file.
    EXPECT_EQ(field.rig.fil(), items_file({item("Bolt", "1", "a", "2"), item("Nut", "5", "y", "4"),
                                           item("Bolt two", "3", "c", "6")}));
  }
}

}  // namespace
}  // namespace vorn
