// Writing selected records to the data file: the bytes of each layout, the numeric clean-up,
// delimiters inside texts, the field order, the hand-over to the reports when no transfer
// runs, a full disk, and the stop check between records.
#include "transfer/export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::TransferRig;

// Exports `records` (ITEMS records) with the breaks and order given; the data file's bytes.
std::string exported(TransferRig& rig, const std::vector<std::string>& records) {
  Session& s = rig.s();
  s.transfer.transfer_mode = TRANSFER_OUT;
  s.transfer.transfer_path = "C:\\OUT.ASC";
  DosFile file(s.dos, s.dos.create("C:\\OUT.ASC"));
  begin_export(s, file.get());
  int position = 0;
  // Each record is copied, since export_record takes a pointer to writable bytes and kRecords is
  // const and shared by the tests.
  for (std::string r : records) {
    EXPECT_EQ(export_record(s, position + 1, reinterpret_cast<uint8_t*>(r.data()), position + 1),
              1);
    ++position;
  }
  EXPECT_EQ(finish_export(s), 1);
  // The file is closed before its bytes are read back from the directory.
  file.reset();
  return rig.dir().read("OUT.ASC");
}

// The first record has quotes and a comma inside texts and a sign and a comma inside a number. The
// second has just a name, so it shows how empty fields are written.
const std::vector<std::string> kRecords = {item("Bolt \"M6\"", "+1,234", "a,b", "2468"),
                                           item("Nut", "", "", "")};

void all_fields(Session& s) {
  s.transfer.all_fields = true;
}

TEST(Export, EachLayoutByteForByte) {
  struct Case {
    const char* what;
    BreakChars breaks;
    std::string expected;
  };
  // The lengths are given because a string built from a bare literal would end at its first NUL.
  // The fields are 12, 6, 10 and 8 bytes wide, so each record takes 36 bytes, and "+1,234" becomes
  // "1234" and two NULs.
  const std::string r1 = std::string("Bolt \"M6\"\0\0\0", 12) + std::string("1234\0\0", 6) +
                         std::string("a,b\0\0\0\0\0\0\0", 10) + std::string("2468\0\0\0\0", 8);
  const std::string r2 = std::string("Nut", 3) + std::string(9, '\0') + std::string(24, '\0');
  // With a delimiter, texts are enclosed and a quote inside them is doubled, while numbers stay
  // bare: an empty text gives "" and an empty number gives nothing. Without a delimiter the quotes
  // in the name go out undoubled. With no field break the fields are padded with NULs to their
  // full width.
  const std::vector<Case> cases = {
      {"delimited", BreakChars{}, "\"Bolt \"\"M6\"\"\",1234,\"a,b\",2468\n\"Nut\",,\"\",\n"},
      {"another record break, no delimiter", BreakChars{';', 0, '|'},
       "Bolt \"M6\";1234;a,b;2468|Nut;;;|"},
      {"fixed length", BreakChars{0, 0, 0}, r1 + r2},
      {"fixed length with a record terminator", BreakChars{0, 0, 10}, r1 + "\n" + r2 + "\n"},
  };
  for (const Case& c : cases) {
    TransferRig rig("", testing::items_file({}));
    rig.s().transfer.breaks = c.breaks;
    all_fields(rig.s());
    EXPECT_EQ(exported(rig, kRecords), c.expected) << c.what;
  }
}

TEST(Export, TheTypedOrderWithARepeatedField) {
  TransferRig rig("", testing::items_file({}));
  Session& s = rig.s();
  // The order comes from column_field here, as all_fields is not set. NOTE is named twice and so
  // is written twice on each line.
  s.transfer.columns.column_field[0] = testing::NOTE;
  s.transfer.columns.column_field[1] = testing::NAME;
  s.transfer.columns.column_field[2] = testing::NOTE;
  EXPECT_EQ(exported(rig, kRecords), "\"a,b\",\"Bolt \"\"M6\"\"\",\"a,b\"\n\"\",\"Nut\",\"\"\n");
}

TEST(Export, NumericFieldsKeepOnlyDigitsPointAndMinus) {
  TransferRig rig("", testing::items_file({}));
  rig.s().transfer.columns.column_field[0] = testing::QTY;
  // The clean-up drops characters and does not check that a number is left: "$-7 e" gives -7, but
  // "12-34" keeps its minus in the middle.
  EXPECT_EQ(exported(rig, {item("", "1,2.50"), item("", "$-7 e"), item("", "12-34")}),
            "12.50\n-7\n12-34\n");
}

TEST(Export, TheFirstRecordShowsWhereTheRecordsGo) {
  TransferRig rig("", testing::items_file({}));
  all_fields(rig.s());
  exported(rig, kRecords);
  EXPECT_EQ(testing::trimmed_row(rig.screen(), 24), "Saving records to [C:\\OUT.ASC]...");
}

TEST(Export, WithoutATransferTheRecordGoesToTheReport) {
  TransferRig rig("", testing::items_file({}));
  Session& s = rig.s();
  std::vector<int> seen;
  // record[2] is the first byte of NAME, which follows the two bytes at the start of a record. The
  // hook's 7 must come back from export_record unchanged.
  s.hooks.print_line_record = [&](Session&, int n, uint8_t* record, int position) {
    seen = {n, record[2], position};
    return 7;
  };
  std::string r = item("Q", "1");
  // The number 5 and the position 3 differ so that swapped arguments would show.
  EXPECT_EQ(export_record(s, 5, reinterpret_cast<uint8_t*>(r.data()), 3), 7);
  EXPECT_EQ(seen, (std::vector<int>{5, 'Q', 3}));
}

TEST(Export, AFullDiskStopsTheSelectionWithItsMessage) {
  TransferRig rig("<Space><Space>", testing::items_file({}));
  Session& s = rig.s();
  all_fields(s);
  s.transfer.transfer_mode = TRANSFER_OUT;
  s.transfer.transfer_path = "C:\\OUT.ASC";
  const std::string before = rig.fil();
  DosFile file(s.dos, s.dos.create("C:\\OUT.ASC"));
  begin_export(s, file.get());
  // The limit is set after the file is created and begin_export has run, so the failure falls
  // among the records. Each line is 30 bytes, so 1000 bytes run out within the 34th. The loop
  // allows far more records because output can be held back before it reaches the disk.
  s.dos.faults.write_budget = 1000;
  std::string r = kRecords[0];
  int n = 0, result = 1;
  for (; n < 5000 && result == 1; ++n) {
    result = export_record(s, n + 1, reinterpret_cast<uint8_t*>(r.data()), n + 1);
  }
  EXPECT_EQ(result, 0);
  EXPECT_LT(n, 5000);
  EXPECT_EQ(testing::trimmed_row(rig.screen(), 24),
            "ERROR [Bad save - check disk space.:5-64]   Press space bar.");
  // Once reported, the failure is not shown again, and the rest is not written.
  EXPECT_EQ(export_record(s, 1, reinterpret_cast<uint8_t*>(r.data()), n + 1), 0);
  EXPECT_EQ(finish_export(s), 0);
  file.reset();
  // The part that fitted stays in the file: exactly the 1000 bytes allowed.
  EXPECT_EQ(rig.dir().read("OUT.ASC").size(), 1000u);
  EXPECT_EQ(rig.fil(), before);
}

TEST(Export, AFailureAtTheLastWriteIsReported) {
  TransferRig rig("<Space>", testing::items_file({}));
  Session& s = rig.s();
  all_fields(s);
  s.transfer.transfer_mode = TRANSFER_OUT;
  DosFile file(s.dos, s.dos.create("C:\\OUT.ASC"));
  begin_export(s, file.get());
  std::string r = kRecords[0];
  EXPECT_EQ(export_record(s, 1, reinterpret_cast<uint8_t*>(r.data()), 1), 1);
  // The record was accepted with room on the disk. Finishing can fail at 5 bytes because part of
  // the 30-byte line is still waiting to be written.
  s.dos.faults.write_budget = 5;
  EXPECT_EQ(finish_export(s), 0);
  EXPECT_EQ(testing::trimmed_row(rig.screen(), 24),
            "ERROR [Bad save - check disk space.:5-64]   Press space bar.");
}

TEST(CheckStopRequest, OnlyALoneEscAndYesStop) {
  struct Case {
    const char* keys;
    int result;
    int beeps;
  };
  // Without a key typed ahead the check returns 1 at once. Esc with another key right behind it,
  // as in "<Ahead><Esc><Ahead><F1>", does not stop the function. At the question <Ret> and <Esc>
  // are no answers: each beeps, and the y after them stops with result 0.
  const std::vector<Case> cases = {
      {"", 1, 0},
      {"<Ahead>x", 1, 0},
      {"<Ahead><F1>", 1, 0},
      {"<Ahead><Esc>y", 0, 0},
      {"<Ahead><Esc>n", 1, 0},
      {"<Ahead><Esc><Ret><Esc>y", 0, 2},
      {"<Ahead><Esc><Ahead><F1>", 1, 0},
  };
  for (const Case& c : cases) {
    TransferRig rig(c.keys, testing::items_file({}));
    EXPECT_EQ(check_stop_request(rig.s()), c.result) << c.keys;
    EXPECT_EQ(rig.terminal().beeps(), c.beeps) << c.keys;
    // Keys that do not stop the function are read as well, so a typed-ahead x or F1 is not left
    // for whatever reads the keyboard next.
    EXPECT_TRUE(rig.terminal().script_done()) << c.keys;
  }
}

TEST(CheckStopRequest, TheQuestion) {
  TransferRig rig("<Ahead><Esc><Snap>n", testing::items_file({}));
  std::string asked;
  // The question has to be caught while the check waits for its answer, because row 24 is blank
  // again once n is typed.
  rig.terminal().on_wait = [&](const Screen& screen) { asked = testing::trimmed_row(screen, 24); };
  EXPECT_EQ(check_stop_request(rig.s()), 1);
  EXPECT_EQ(asked, "Stop function (Y/N):");
  EXPECT_EQ(testing::trimmed_row(rig.screen(), 24), "");
}

}  // namespace
}  // namespace vorn
