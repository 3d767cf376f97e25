// Transfer Out from the menu: the set-up, the record selection handing each found record to the
// export, the data file named by the user, and a file that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "transfer/transfer_menu.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;
using testing::trimmed_row;

const std::string kFile =
    items_file({item("Bolt", "1,200", "zinc", "2400"), item("Gone", "1", "", "", 0x8000),
                item("Nut", "3", "a \"b\"", "6")});

// Break characters OK, the current path, the name OUT, no form, all fields, no form saved,
// proceed; then the selection: F10 on the empty form takes every record.
constexpr const char* kOut = "<Ret><Ret>OUT<Ret><Ret>0<Ret><Ret><Ret><F10><Space>";

bool run_out(TransferRig& rig) {
  return rig.run([](Session& s) { return transfer_menu(s, '1'); });
}

TEST(TransferOut, EveryLiveRecordSelectedIsSaved) {
  TransferRig rig(kOut, kFile);
  ASSERT_TRUE(run_out(rig));
  EXPECT_EQ(rig.result, 1);
  EXPECT_EQ(rig.dir().read("OUT.ASC"),
            "\"Bolt\",1200,\"zinc\",2400\n\"Nut\",3,\"a \"\"b\"\"\",6\n");
  EXPECT_NE(rig.wait_showing(24, "Records retrieved: 2."), nullptr);
  const Screen* review = rig.wait_showing(24, "Proceed");
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(trimmed_row(*review, 1), "Field data will be transferred in this order");
  EXPECT_EQ(trimmed_row(*review, 3), "   Field name No.    Pos");
  EXPECT_EQ(trimmed_row(*review, 4), "         NAME   1 *>   1");
  EXPECT_EQ(testing::text_at(*review, 0, 31, 15), " TRANSFER: OUT ");
  // Table mode is off for the export's selection and back afterwards.
  EXPECT_FALSE(rig.s().loop.table_mode);
}

TEST(TransferOut, EscStopsTheExportAfterTheRecordInHand) {
  for (const char* answer : {"y", "n"}) {
    TransferRig rig(std::string("<Ret><Ret>OUT<Ret><Ret>0<Ret><Ret><Ret><F10><Ahead><Esc>") +
                        answer + "<Space>",
                    kFile);
    ASSERT_TRUE(run_out(rig)) << answer;
    const std::string data = rig.dir().read("OUT.ASC");
    EXPECT_EQ(data.size(), answer[0] == 'y' ? 24u : 44u) << answer;
    EXPECT_NE(rig.wait_showing(24, "Stop function (Y/N):"), nullptr);
  }
}

TEST(TransferOut, TableModeIsRestored) {
  TransferRig rig(kOut, kFile);
  rig.s().loop.table_mode = true;
  ASSERT_TRUE(run_out(rig));
  EXPECT_TRUE(rig.s().loop.table_mode);
  EXPECT_EQ(rig.dir().read("OUT.ASC").size(), 44u);
}

TEST(TransferOut, AnExistingFileIsReplacedOnlyWhenConfirmed) {
  {
    TransferRig rig("<Ret><Ret>OUT<Ret>n", kFile);
    rig.dir().write("OUT.ASC", "keep");
    ASSERT_TRUE(run_out(rig));
    EXPECT_EQ(rig.result, 0);
    EXPECT_NE(rig.wait_showing(1, "WARNING: The existing file will be destroyed. O.K. (Y/N) <N>"),
              nullptr);
    EXPECT_EQ(rig.dir().read("OUT.ASC"), "keep");
  }
  {
    TransferRig rig("<Ret><Ret>OUT<Ret>y<Ret>0<Ret><Ret><Ret><F10><Space>", kFile);
    rig.dir().write("OUT.ASC", "keep");
    ASSERT_TRUE(run_out(rig));
    EXPECT_EQ(rig.dir().read("OUT.ASC").size(), 44u);
  }
}

TEST(TransferOut, AFileThatCannotBeMade) {
  TransferRig rig("<Ret><Ret>OUT<Ret>y<Ret>0<Ret><Ret><Ret><Space>", kFile);
  std::filesystem::create_directory(rig.dir().path() + "/OUT.ASC");
  ASSERT_TRUE(run_out(rig));
  EXPECT_EQ(rig.result, 0);
  EXPECT_NE(rig.wait_showing(24, "ERROR [Can't open transfer file:5-49]"), nullptr);
}

TEST(TransferOut, TheDataFileGoesToTheChosenDirectoryAndTheFileStaysWhereItIs) {
  TransferRig rig("<Ret>\\EXPORT<Ret>OUT<Ret><Ret>0<Ret><Ret><Ret><F10><Space>", kFile);
  std::filesystem::create_directory(rig.dir().path() + "/EXPORT");
  ASSERT_TRUE(run_out(rig));
  EXPECT_EQ(rig.result, 1);
  EXPECT_EQ(rig.dir().read("EXPORT/OUT.ASC").size(), 44u);
  EXPECT_EQ(rig.s().dos.current_dir('C'), "\\");
  EXPECT_EQ(rig.s().transfer.transfer_path, "C:\\EXPORT\\OUT.asc");
}

}  // namespace
}  // namespace vorn
