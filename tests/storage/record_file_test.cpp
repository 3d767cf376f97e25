// The record file: the record window, single records, writes, the deleted chain, the header and
// its password, the record check after failed reads, and the error report of the file layer.
#include "storage/record_file.h"

#include <gtest/gtest.h>

#include "storage/disk_error.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::header_bytes;
using testing::le16;
using testing::record_bytes;
using testing::record_file;
using testing::RigSizes;
using testing::StorageRig;
using testing::trimmed_row;

// File RAM that gives a window of `records` records of 14 bytes.
RigSizes window_of(int records) {
  RigSizes sizes;
  // With records = 20 this is 23 * 14 + 6 = 328 bytes, of which window_size must make exactly 20.
  // The first window test asserts that before it relies on any bounds.
  sizes.file_ram_size = (records + 3) * 14 + 6;
  return sizes;
}

// The active file as a load leaves it, for a record file already on the disk.
void open_records(Session& s, int record_size, int count) {
  // window_size gets nothing but the session, so the record size and the count are put in place
  // before it is called.
  s.file.record_size = record_size;
  s.file.record_count = count;
  s.file.window_size = window_size(s);
  // First above last means an empty window, so the first read of a record has to go to the disk.
  s.file.window_first = 1;
  s.file.window_last = 0;
  // Record 0 lives at the start of file RAM, so a header with the same size and count as the
  // stored one and an empty deleted chain is copied there.
  std::string header =
      header_bytes(static_cast<unsigned>(record_size), static_cast<unsigned>(count), 0);
  std::copy(header.begin(), header.end(), s.areas.file_ram.begin());
}

// Skips the two-byte status word and stops at the first zero byte, so the record must not be null
// and its text must end inside it. "R100" takes 4 of the 12 text bytes and leaves 8 zeros.
std::string text_of(const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record) + 2);
}

// Going forward the window begins at the wanted record, going backwards it ends there; then it is
// fitted between 1 and the count. A new rig for each case keeps one window from serving the next.
TEST(RecordWindow, AReadOutsideTheWindowLoadsTheRecordsAroundIt) {
  struct Case {
    int count, window, n;
    bool backwards;
    int first, last;
  };
  // Forward from 95, a window of 20 would run to 114; it is cut at 100 and moved down to begin at
  // 81, so it stays full. Backwards from 10 it would begin at -9; it is cut at 1 and holds only 10
  // records.
  const Case cases[] = {
      {3, 100, 2, false, 1, 3},       // a small file is read whole
      {100, 20, 95, false, 81, 100},  // the end is clamped to the count, the start follows
      {100, 20, 10, true, 1, 10},     // backwards: the start is clamped to 1, the end stays
      {100, 20, 30, false, 30, 49},  {100, 20, 50, true, 31, 50},
  };
  for (const Case& c : cases) {
    StorageRig rig("", window_of(c.window));
    rig.dir().write("SALES.FIL", record_file(14, static_cast<unsigned>(c.count)));
    Session& s = rig.s();
    open_records(s, 14, c.count);
    // The expected bounds hold only if file RAM takes just this many records, so a different size
    // ends the test here.
    ASSERT_EQ(s.file.window_size, c.window);
    s.file.read_backwards = c.backwards;
    uint8_t* r = read_record(s, c.n, false);
    ASSERT_NE(r, nullptr) << c.n;
    EXPECT_EQ(text_of(r), "R" + std::to_string(c.n));
    EXPECT_EQ(s.file.window_first, c.first) << c.n;
    EXPECT_EQ(s.file.window_last, c.last) << c.n;
    // Every record of the window is in place, and record 0 is the header whatever it holds.
    EXPECT_EQ(text_of(read_record(s, c.first, false)), "R" + std::to_string(c.first));
    // Both ends lie inside the window, so these reads leave it where it is and show what the one
    // disk read brought.
    EXPECT_EQ(text_of(read_record(s, c.last, false)), "R" + std::to_string(c.last));
    EXPECT_EQ(read_record(s, 0, false), s.areas.file_ram.data());
  }
}

TEST(RecordWindow, AReadInsideTheWindowDoesNotGoToTheDiskUnlessReloaded) {
  StorageRig rig("", window_of(10));
  rig.dir().write("SALES.FIL", record_file(14, 30));
  Session& s = rig.s();
  open_records(s, 14, 30);
  ASSERT_NE(read_record(s, 5, false), nullptr);
  // The records on the disk become 'x' while the header stays valid, so a read that goes to the
  // disk still succeeds but no longer gives R7.
  rig.dir().write("SALES.FIL", header_bytes(14, 30, 0) + std::string(30 * 14, 'x'));
  EXPECT_EQ(text_of(read_record(s, 7, false)), "R7");
  // Record 7 is still in the window, which began at 5. Only the true argument forces the disk
  // read, and that starts a new window at 7.
  const uint8_t* r = read_record(s, 7, true);
  ASSERT_NE(r, nullptr);
  // text_of would not do here: these records hold no zero byte at which the text could end.
  EXPECT_EQ(r[2], 'x');
  EXPECT_EQ(s.file.window_first, 7);
}

TEST(RecordWindow, SingleRecordModeReadsIntoTheRecordBufferAndKeepsTheWindow) {
  StorageRig rig("", window_of(10));
  rig.dir().write("SALES.FIL", record_file(14, 30));
  Session& s = rig.s();
  open_records(s, 14, 30);
  ASSERT_NE(read_record(s, 1, false), nullptr);
  s.file.single_record_mode = true;
  // Record 25 is outside the window 1 to 10. In this mode it is read alone, and the bounds of the
  // window stay as they were.
  uint8_t* r = read_record(s, 25, false);
  EXPECT_EQ(r, s.areas.record_buffer.data());
  EXPECT_EQ(text_of(r), "R25");
  EXPECT_EQ(s.file.window_first, 1);
  EXPECT_EQ(s.file.window_last, 10);
  // A record inside the window is still served from file RAM in this mode. Record 3 lies at byte
  // 42, behind the header and two records.
  EXPECT_EQ(read_record(s, 3, false), s.areas.file_ram.data() + 3 * 14);
}

// The bounds 1 to 90 still include record 80 after the size changes, so they alone cannot decide.
// At 500 bytes it would begin at 80 * 500 = 40000, while file RAM has 103 * 14 + 6 = 1448 bytes.
TEST(RecordWindow, AWindowReadForAnotherRecordSizeIsNotServed) {
  StorageRig rig("", window_of(100));
  rig.dir().write("SALES.FIL", record_file(14, 90));
  Session& s = rig.s();
  open_records(s, 14, 90);
  ASSERT_NE(read_record(s, 1, false), nullptr);
  s.file.record_size = 500;  // a new file being designed; record 80 would lie past file RAM
  EXPECT_EQ(read_record(s, 80, false), nullptr);
}

TEST(RecordWindow, ARecordAboveTheCountIsRefused) {
  // The one space acknowledges the debug-mode message; the two refusals before it must not wait
  // for a key.
  StorageRig rig("<Space>");
  rig.dir().write("SALES.FIL", record_file(14, 3));
  Session& s = rig.s();
  open_records(s, 14, 3);
  EXPECT_EQ(read_record(s, 4, false), nullptr);  // quiet outside debug mode
  EXPECT_EQ(read_record(s, -1, false), nullptr);
  s.startup.debug_mode = true;
  EXPECT_EQ(read_record(s, 4, false), nullptr);
  // The numbers in the message are the current task and the error code, here task 0 and code 18.
  EXPECT_EQ(rig.row(24), "ERROR [ record # too big. :0-18]   Press space bar.");
  // A refused number is not a failed disk read. Counting it as one would block later disk reads
  // until check_record_count has run.
  EXPECT_EQ(s.file.read_error_count, 0);
}

TEST(RecordWindow, AFileEndingEarlyFailsTheRecordsItLacks) {
  // The header counts 10 records; only 7 are there. A window of 4 from record 5 brings 5 to 7.
  StorageRig rig("", window_of(4));
  // The count is the word at byte 2 of the header; patching it leaves the 7 records as they are.
  rig.dir().write("SALES.FIL", record_file(14, 7).replace(2, 2, le16(10)));
  Session& s = rig.s();
  open_records(s, 14, 10);
  EXPECT_EQ(text_of(read_record(s, 5, false)), "R5");
  EXPECT_EQ(s.file.window_first, 5);
  EXPECT_EQ(s.file.window_last, 7);  // not 8: record 8 was never read
  // A short read is no failure as long as the wanted record came with it.
  EXPECT_EQ(s.file.read_error_count, 0);
  // Record 8 is within the count of 10, so it is not refused by its number; it fails at the disk,
  // and that raises the error count.
  EXPECT_EQ(read_record(s, 8, false), nullptr);
  EXPECT_EQ(s.file.read_error_count, 1);
  EXPECT_GT(s.file.window_first, s.file.window_last);  // the window is empty after a failure
}

TEST(RecordCheck, AfterAFailedReadEveryDiskReadFailsUntilTheCheckCountsTheRecords) {
  // Record 9 of 10 cannot be read: only 7 are in the file. Y makes 7 the count.
  StorageRig rig("<Space>y", window_of(3));
  rig.dir().write("SALES.FIL", record_file(14, 7).replace(2, 2, le16(10)));
  Session& s = rig.s();
  open_records(s, 14, 10);
  // Fills the window with records 1 to 3, so that the failure below has something to empty.
  ASSERT_NE(read_record(s, 1, false), nullptr);
  EXPECT_EQ(read_record(s, 9, false), nullptr);
  // Record 2 was in the window, but the failed read emptied it, so this read needs the disk and is
  // refused.
  EXPECT_EQ(read_record(s, 2, false), nullptr);  // on the disk and in the file, but after a failure
  EXPECT_EQ(read_record(s, 3, true), nullptr);

  s.menu.menu_drawn = true;
  check_record_count(s);
  // Both screens must have been recorded before they are indexed below.
  ASSERT_GE(rig.waits.size(), 2u);
  EXPECT_EQ(trimmed_row(rig.waits[0], 24),
            "ERROR: Only 7 records found in file.  Press space bar.");
  EXPECT_EQ(trimmed_row(rig.waits[1], 24), "Modify file header (Y/N) <N>");
  // The answer y corrects the count in memory and in the stored header alike, and clearing the
  // error count lets disk reads through again.
  EXPECT_EQ(s.file.record_count, 7);
  EXPECT_EQ(rig.dir().read("SALES.FIL").substr(0, 14), header_bytes(14, 7, 0));
  EXPECT_EQ(s.file.read_error_count, 0);
  EXPECT_FALSE(s.menu.menu_drawn);
  EXPECT_EQ(text_of(read_record(s, 2, false)), "R2");
}

TEST(RecordCheck, AnswerNKeepsTheCount) {
  // <Ret> takes the default N, after which neither the count in memory nor a byte of the file may
  // change.
  StorageRig rig("<Space><Ret>", window_of(3));
  std::string file = record_file(14, 7).replace(2, 2, le16(10));
  rig.dir().write("SALES.FIL", file);
  Session& s = rig.s();
  open_records(s, 14, 10);
  // Set by hand, this stands in for a failed read and gives the check a reason to run.
  s.file.read_error_count = 1;
  check_record_count(s);
  EXPECT_EQ(s.file.record_count, 10);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), file);
}

TEST(RecordCheck, AReadFailureOfTheDiskIsCheckedOnceTheDiskIsBack) {
  // The failing read goes through the critical-error handler (one space), then the check finds
  // every record and says nothing.
  StorageRig rig("<Space>", window_of(3));
  rig.dir().write("SALES.FIL", record_file(14, 8));
  Session& s = rig.s();
  open_records(s, 14, 8);
  s.dos.faults.fail_reads = true;
  EXPECT_EQ(read_record(s, 5, false), nullptr);
  ASSERT_EQ(rig.waits.size(), 1u);
  EXPECT_EQ(trimmed_row(rig.waits[0], 24), "Disk problem - fix and retry.  Press space bar.");
  s.dos.faults.fail_reads = false;
  // The disk works again, yet the read still fails: the error count stays until the check clears
  // it.
  EXPECT_EQ(read_record(s, 5, false), nullptr);
  check_record_count(s);
  EXPECT_EQ(s.file.read_error_count, 0);
  // All 8 records were found, so the count stands, and the check does not leave the file held.
  EXPECT_EQ(s.file.record_count, 8);
  EXPECT_FALSE(s.file.record_file_held);
  EXPECT_EQ(text_of(read_record(s, 5, false)), "R5");
}

TEST(WriteRecord, AppendsBehindTheLastRecordAndRefusesAGap) {
  StorageRig rig("<Space>");
  rig.dir().write("SALES.FIL", record_file(14, 2));
  Session& s = rig.s();
  open_records(s, 14, 2);
  std::string rec = record_bytes(14, 0, "NEW");
  const auto* bytes = reinterpret_cast<const uint8_t*>(rec.data());
  // The count is 2, so 3 is the one number above it that may be written. The record lands at 3 *
  // 14 = 42, the end of the file.
  EXPECT_EQ(write_record(s, 3, bytes), 1);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), record_file(14, 2) + rec);
  EXPECT_EQ(s.file.record_count, 2);  // the caller counts it
  s.startup.debug_mode = true;
  // The count in memory is still 2, so the limit stays at record 3 although the file now holds
  // three records.
  EXPECT_EQ(write_record(s, 4, bytes), 0);
  EXPECT_EQ(rig.row(24), "ERROR [ Record # too big. :0-25]   Press space bar.");
  // The header and three records make 56 bytes; the refused write added none.
  EXPECT_EQ(rig.dir().read("SALES.FIL").size(), 4u * 14);
}

TEST(WriteRecord, AFullDiskIsReportedAlways) {
  StorageRig rig("<Space>");
  rig.dir().write("SALES.FIL", record_file(14, 2));
  Session& s = rig.s();
  open_records(s, 14, 2);
  // The task number appears in the message as the 3 of :3-27. Debug mode is off, so the report
  // does not depend on it.
  s.loop.current_task = 3;
  // The record needs 14 bytes and the disk takes only 5, so the write stops partway.
  s.dos.faults.write_budget = 5;
  std::string rec = record_bytes(14, 0, "NEW");
  EXPECT_EQ(write_record(s, 3, reinterpret_cast<const uint8_t*>(rec.data())), 0);
  ASSERT_EQ(rig.waits.size(), 1u);
  EXPECT_EQ(trimmed_row(rig.waits[0], 24), "ERROR [No space on disk. :3-27]   Press space bar.");
}

TEST(WriteRecord, AHeldFileIsWrittenThroughItsHandle) {
  StorageRig rig;
  rig.dir().write("SALES.FIL", record_file(14, 2));
  Session& s = rig.s();
  open_records(s, 14, 2);
  ASSERT_EQ(hold_record_file(s, true), 1);
  EXPECT_TRUE(s.file.record_file_held);
  EXPECT_GE(s.file.record_handle, 0);
  std::string rec = record_bytes(14, 0, "HELD");
  EXPECT_EQ(write_record(s, 1, reinterpret_cast<const uint8_t*>(rec.data())), 1);
  // The reload forces a disk read while the file is held, so the new record must be readable
  // before the handle is closed.
  EXPECT_EQ(text_of(read_record(s, 1, true)), "HELD");
  EXPECT_EQ(hold_record_file(s, false), 1);
  EXPECT_FALSE(s.file.record_file_held);
  // Releasing the file also resets the handle, so a closed one cannot be taken for an open one.
  EXPECT_EQ(s.file.record_handle, NO_RECORD_HANDLE);
  EXPECT_EQ(rig.dir().read("SALES.FIL").substr(14, 14), rec);
}

// The directory holds no SALES.FIL, so the open fails, and the message appears although debug mode
// is off.
TEST(HoldRecordFile, AMissingFileIsReportedAndLeavesTheFileNotHeld) {
  StorageRig rig("<Space>");
  Session& s = rig.s();
  EXPECT_EQ(hold_record_file(s, true), 0);
  EXPECT_EQ(rig.row(24), "ERROR [Can't open record file. :0-65]   Press space bar.");
  EXPECT_FALSE(s.file.record_file_held);
  EXPECT_EQ(s.file.record_handle, NO_RECORD_HANDLE);
  EXPECT_EQ(hold_record_file(s, false), 1);  // nothing held: nothing to close
}

// A deleted record's status word is 0x8000 plus the number of the previous front. Record 2 meets
// an empty chain and gets 0x8000; record 3 then gets 0x8002, and the header names 3.
TEST(DeleteRecord, PushesRecordsOntoTheFrontOfTheChain) {
  StorageRig rig;
  rig.dir().write("SALES.FIL", record_file(14, 3));
  Session& s = rig.s();
  open_records(s, 14, 3);
  s.file.index_name.clear();
  uint8_t* r2 = read_record(s, 2, false);
  // The result does not tell success from failure here, since a refused or failed delete gives 0
  // as well. The file and first_deleted show what happened.
  EXPECT_EQ(delete_record(s, 2, r2), 0);  // no index: no key removed
  uint8_t* r3 = read_record(s, 3, false);
  EXPECT_EQ(delete_record(s, 3, r3), 0);
  EXPECT_EQ(s.file.first_deleted, 3);
  std::string expected = header_bytes(14, 3, 3) + record_bytes(14, 0, "R1") +
                         record_bytes(14, 0x8000, "R2") + record_bytes(14, 0x8002, "R3");
  EXPECT_EQ(rig.dir().read("SALES.FIL"), expected);

  // The front of the chain is not pushed again: nothing is written.
  rig.dir().write("SALES.FIL", "unchanged");
  // Record 3 comes from the window in memory, so the read works although the file no longer holds
  // records. Pushing it again would give it the status 0x8003, a chain from 3 to itself.
  EXPECT_EQ(delete_record(s, 3, read_record(s, 3, false)), 0);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), "unchanged");
  EXPECT_EQ(s.file.first_deleted, 3);
}

// The header is written before the record, so the second write can fail after the first has
// succeeded. In both cases first_deleted, the header in file RAM and the status word must return
// to their old values.
TEST(DeleteRecord, AFailedWriteLeavesMemoryAsTheDiskHasIt) {
  struct Case {
    long budget;   // bytes the disk takes
    int messages;  // full-disk reports to acknowledge
  };
  // Header refused; header written but record refused (the header write-back is refused too).
  const Case cases[] = {{0, 1}, {14, 2}};
  for (const Case& c : cases) {
    // One space for each message that is expected to wait.
    StorageRig rig(std::string(static_cast<size_t>(c.messages), ' '));
    rig.dir().write("SALES.FIL", record_file(14, 3));
    Session& s = rig.s();
    open_records(s, 14, 3);
    uint8_t* r2 = read_record(s, 2, false);
    std::string header_before(s.areas.file_ram.begin(), s.areas.file_ram.begin() + 14);
    s.dos.faults.write_budget = c.budget;
    EXPECT_EQ(delete_record(s, 2, r2), 0);
    EXPECT_EQ(s.file.first_deleted, 0);
    // r2 points into file RAM, so these two bytes are the status word in the window itself; zero
    // means live.
    EXPECT_EQ(r2[0], 0);
    EXPECT_EQ(r2[1], 0);
    EXPECT_EQ(std::string(s.areas.file_ram.begin(), s.areas.file_ram.begin() + 14), header_before);
    EXPECT_EQ(rig.waits.size(), static_cast<size_t>(c.messages));
  }
}

// Valid numbers run from 1 to the count of 3, so 0 and 4 are the nearest ones outside. No key is
// scripted, so a refusal must not wait.
TEST(DeleteRecord, RefusesRecordsThatDoNotExist) {
  StorageRig rig;
  rig.dir().write("SALES.FIL", record_file(14, 3));
  Session& s = rig.s();
  open_records(s, 14, 3);
  uint8_t rec[14] = {};
  EXPECT_EQ(delete_record(s, 0, rec), 0);  // would overwrite the header
  EXPECT_EQ(delete_record(s, 4, rec), 0);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), record_file(14, 3));
}

// Applies the mask here instead of calling mask_password, so the header test does not check that
// function against itself. The result is not padded; header_bytes fills the rest of the 8 bytes
// with plain zeros.
std::string masked(const std::string& password) {
  std::string out;
  for (char c : password) out += static_cast<char>(c ^ password_mask);
  return out;
}

TEST(FileHeader, IsWrittenWithTheMaskedPasswordAndZeros) {
  struct Case {
    std::string password;
  };
  const Case cases[] = {{""}, {"abc"}, {"ABCDEFGH"}};
  for (const Case& c : cases) {
    StorageRig rig;
    Session& s = rig.s();
    s.file.record_size = 20;
    // The count and first_deleted start above zero so that the zeros found afterwards must come
    // from write_file_header.
    s.file.record_count = 5;
    s.file.first_deleted = 4;
    s.file.file_password = c.password;
    // The 0xEE bytes show up wherever the header is left unwritten, including the padding in bytes
    // 14 to 19.
    std::fill(s.areas.file_ram.begin(), s.areas.file_ram.begin() + 20, uint8_t{0xEE});
    ASSERT_EQ(write_file_header(s), 1);
    // A password of 8 characters has no terminator; an empty one leaves the field zero.
    EXPECT_EQ(rig.dir().read("SALES.FIL"), header_bytes(20, 0, 0, masked(c.password)));
    EXPECT_EQ(s.file.record_count, 0);
    EXPECT_EQ(s.file.first_deleted, 0);
    EXPECT_EQ(unmask_password(s.areas.file_ram.data() + HEADER_PASSWORD), c.password);
  }
}

// The count and file RAM may change only once the disk has taken the header. Zeroing them first
// would lose the old state when the write fails.
TEST(FileHeader, AReadOnlyDirectoryLeavesTheHeaderInMemoryAsItWas) {
  StorageRig rig("<Space>");
  Session& s = rig.s();
  s.file.record_size = 20;
  s.file.record_count = 5;
  std::fill(s.areas.file_ram.begin(), s.areas.file_ram.begin() + 20, uint8_t{0xEE});
  s.dos.faults.read_only = true;
  EXPECT_EQ(write_file_header(s), 0);
  EXPECT_EQ(trimmed_row(rig.waits.at(0), 24), "Disk problem - fix and retry.  Press space bar.");
  EXPECT_EQ(s.file.record_count, 5);
  // The first and last of the 20 header bytes stand for the whole range.
  EXPECT_EQ(s.areas.file_ram[0], 0xEE);
  EXPECT_EQ(s.areas.file_ram[19], 0xEE);
  EXPECT_FALSE(rig.dir().exists("SALES.FIL"));
}

TEST(FileHeader, APasswordReadsBackUpToItsFirstZeroByte) {
  uint8_t field[8] = {static_cast<uint8_t>('x' ^ password_mask), 0, 0x41, 0, 0, 0, 0, 0};
  // Decoding stops at the stored zero, so the 0x41 behind it must not reach the result.
  EXPECT_EQ(unmask_password(field), "x");
  uint8_t full[8];
  // Eight characters fill the field with no zero behind them, so reading back must stop at its
  // length.
  mask_password("12345678", full);
  EXPECT_EQ(unmask_password(full), "12345678");
}

TEST(BlockLayer, WritesAndReadsRangesAtAnOffset) {
  StorageRig rig;
  Session& s = rig.s();
  const uint8_t data[4] = {1, 2, 3, 4};
  // The true argument creates the file, and writing at offset 2 leaves two zero bytes in front.
  // The false call below opens the existing file and changes only the bytes it covers.
  ASSERT_EQ(write_block(s, true, "C:BLOCK.DAT", data, 4, 2), 1);
  EXPECT_EQ(rig.dir().read("BLOCK.DAT"), std::string("\0\0\1\2\3\4", 6));
  ASSERT_EQ(write_block(s, false, "C:BLOCK.DAT", data, 2, 0), 1);
  EXPECT_EQ(rig.dir().read("BLOCK.DAT"), std::string("\1\2\1\2\3\4", 6));
  // A short read succeeds and keeps the rest of the buffer.
  uint8_t buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The file is now 1 2 1 2 3 4, so from offset 3 only 2, 3 and 4 remain of the 8 bytes asked for.
  // The result is the number of bytes read.
  EXPECT_EQ(read_block_bytes(s, "C:BLOCK.DAT", buf, 8, 3), 3);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2], 4);
  EXPECT_EQ(buf[3], 9);
  EXPECT_EQ(read_block(s, "C:BLOCK.DAT", buf, 8, 6), 0);  // nothing left to read
}

TEST(BlockLayer, FailuresGiveTheirCodesInDebugMode) {
  struct Case {
    const char* what;
    std::function<int(Session&)> run;
    const char* message;
  };
  // The lambdas hold data and buf by reference, so both must live as long as the cases.
  const uint8_t data[4] = {1, 2, 3, 4};
  uint8_t buf[4];
  const Case cases[] = {
      {"open for write",
       [&](Session& s) { return write_block(s, false, "C:NONE.DAT", data, 4, 0); },
       "ERROR [ :0-1]   Press space bar."},
      {"open for read", [&](Session& s) { return read_block(s, "C:NONE.DAT", buf, 4, 0); },
       "ERROR [ Open file. :0-17]   Press space bar."},
      {"past the end", [&](Session& s) { return read_block(s, "C:SALES.FIL", buf, 4, 100); },
       "ERROR [ attempted read past end. :0-0]   Press space bar."},
  };
  for (const Case& c : cases) {
    // Each case runs on two new rigs, so the run in debug mode owes nothing to the quiet one.
    StorageRig quiet;
    quiet.dir().write("SALES.FIL", "abc");
    EXPECT_EQ(c.run(quiet.s()), 0) << c.what;  // no message, no wait outside debug mode
    StorageRig rig("<Space>");
    rig.dir().write("SALES.FIL", "abc");
    rig.s().startup.debug_mode = true;
    EXPECT_EQ(c.run(rig.s()), 0) << c.what;
    EXPECT_EQ(rig.row(24), c.message) << c.what;
  }
}

TEST(BlockLayer, AFullDiskIsADiskSpaceError) {
  StorageRig rig("<Space>");
  Session& s = rig.s();
  // Only 3 of the 8 bytes fit. Unlike the failures above, this one is reported without debug mode.
  s.dos.faults.write_budget = 3;
  const uint8_t data[8] = {};
  EXPECT_EQ(write_block(s, true, "C:BLOCK.DAT", data, 8, 0), 0);
  EXPECT_EQ(rig.row(24), "ERROR [Disk space error.:0-2]   Press space bar.");
}

// Reading must not need write access, or a write-protected disk would refuse it. Both the block
// layer and the record window are tried.
TEST(BlockLayer, AFileOnAReadOnlyMediumCanStillBeRead) {
  StorageRig rig;
  rig.dir().write("SALES.FIL", record_file(14, 2));
  Session& s = rig.s();
  open_records(s, 14, 2);
  s.dos.faults.read_only = true;
  uint8_t buf[4];
  EXPECT_EQ(read_block(s, "C:SALES.FIL", buf, 4, 0), 1);
  EXPECT_EQ(text_of(read_record(s, 2, false)), "R2");
}

TEST(DiskCursor, EveryOperationPutsTheCursorBack) {
  StorageRig rig;
  Session& s = rig.s();
  set_cursor(s, 5, 7);
  s.console.screen.cursor_start = 6;
  s.console.screen.cursor_end = 7;
  {
    // The constructor moves and hides the cursor on the screen, and leaving the block puts it
    // back.
    DiskCursor parked(s);
    EXPECT_EQ(s.console.screen.cursor_row, 19);
    EXPECT_EQ(s.console.screen.cursor_col, 0);
    EXPECT_FALSE(s.console.screen.cursor_visible());
    EXPECT_EQ(s.console.cursor_row, 5);  // output still goes where it went
  }
  uint8_t buf[4];
  // This read fails because the file is missing, so the cursor must also come back on the error
  // path.
  read_block(s, "C:NONE.DAT", buf, 4, 0);
  EXPECT_EQ(s.console.screen.cursor_row, 5);
  EXPECT_EQ(s.console.screen.cursor_col, 7);
  EXPECT_TRUE(s.console.screen.cursor_visible());
}

// Of the messages compared here, those that begin with a space need debug mode and the others do
// not.
TEST(DiskError, DiagnosticsAreShownOnlyInDebugMode) {
  struct Case {
    const char* message;
    bool debug;
    const char* shown;  // null: nothing shown and no wait
  };
  const Case cases[] = {
      {" lseek error.", false, nullptr},
      {" lseek error.", true, "ERROR [ lseek error.:4-0]   Press space bar."},
      {"Bad lseek. ", false, "ERROR [Bad lseek. :4-28]   Press space bar."},
  };
  for (const Case& c : cases) {
    // A hidden message must not wait, so its case gets no key.
    StorageRig rig(c.shown ? "<Space>" : "");
    rig.s().startup.debug_mode = c.debug;
    rig.s().loop.current_task = 4;
    int code = std::string(c.message) == "Bad lseek. " ? 28 : 0;
    // The result is 0 whether or not the message is shown.
    EXPECT_EQ(report_disk_error(rig.s(), code, c.message), 0);
    EXPECT_EQ(rig.row(24), c.shown ? c.shown : "") << c.message;
    EXPECT_EQ(rig.terminal().beeps(), c.shown ? 1 : 0);
  }
}

TEST(SaveNewFile, WritesFormIndexAndHeaderAllOrNone) {
  struct Case {
    const char* what;
    bool index_defined, read_only;
    bool form, index, header;  // the files there afterwards
  };
  const Case cases[] = {
      {"saved", true, false, true, true, true},
      // Nothing takes its name until all three files are complete.
      {"index not defined", false, false, false, false, false},
      {"read-only directory", true, true, false, false, false},
  };
  for (const Case& c : cases) {
    StorageRig rig("<Space><Space>");
    Session& s = rig.s();
    s.file.record_size = 14;
    // The index header as the index definition leaves it: 10 entries per block of 4-byte keys.
    if (c.index_defined) {
      s.areas.index_ram[10] = 4;
      s.areas.index_ram[12] = 10;
    }
    s.dos.faults.read_only = c.read_only;
    // In the second case only the index is lacking, yet the form must not appear under its name
    // either.
    EXPECT_EQ(save_new_file(s, 1), c.header ? 1 : 0) << c.what;
    EXPECT_EQ(rig.dir().exists("SALES.SCN"), c.form) << c.what;
    EXPECT_EQ(rig.dir().exists("SALES.NDX"), c.index) << c.what;
    EXPECT_EQ(rig.dir().exists("SALES.FIL"), c.header) << c.what;
    if (c.header) {
      // A new file is a header alone: 14 bytes, no records counted and an empty chain.
      EXPECT_EQ(rig.dir().read("SALES.FIL"), header_bytes(14, 0, 0));
      // The index went first, marked not current, and was cleared once all were in place.
      EXPECT_EQ(rig.dir().read("SALES.NDX")[7], '\0') << c.what;
    }
  }
}

}  // namespace
}  // namespace vorn
