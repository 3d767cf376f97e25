// Whole files made anew through a temporary file, records flushed when a task lets the file go,
// and a delete whose two writes leave no chain through a live record at any moment.
#include <gtest/gtest.h>

#include "storage/active_file.h"
#include "storage/form_file.h"
#include "storage/record_check.h"
#include "storage/record_file.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::header_bytes;
using testing::record_bytes;
using testing::record_file;
using testing::sales_form;
using testing::StorageRig;
using testing::trimmed_row;

// SALES loaded, its form changed in memory (the help text of NAME), the disk's writes counted
// from here on.
void changed_form(StorageRig& rig) {
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", record_file(14, 1));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  help_text_buffer(s, 1)[0] = 'X';
  s.dos.faults.write_points = 0;
}

TEST(WholeFiles, AFormSaveLeavesTheOldFormOrTheNewOneAtEveryWrite) {
  const std::string old_form = sales_form();
  std::string new_form;
  for (long point = 1;; ++point) {
    StorageRig rig(" ");
    changed_form(rig);
    Session& s = rig.s();
    s.dos.faults.halt_at = point;
    bool stopped = false;
    s.dos.halted = [&stopped] {
      stopped = true;
      throw PowerOff{3};
    };
    try {
      write_form_file(s);
    } catch (const PowerOff&) {
    }
    std::string form = rig.dir().read("SALES.SCN");
    if (!stopped) {
      new_form = form;
      EXPECT_GT(point, 2);
      break;
    }
    EXPECT_EQ(form, old_form) << point;
  }
  EXPECT_NE(new_form, old_form);
  // Every failure on the way leaves the old form as well.
  for (long point = 1; point <= 4; ++point) {
    StorageRig rig("  ");
    changed_form(rig);
    Session& s = rig.s();
    s.dos.faults.fail_at = point;
    EXPECT_EQ(write_form_file(s), 0) << point;
    EXPECT_EQ(rig.dir().read("SALES.SCN"), old_form) << point;
  }
}

TEST(RecordFlush, LettingTheFileGoFlushesWhatWasWritten) {
  StorageRig rig(" ");
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", record_file(14, 2));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  s.startup.debug_mode = true;
  s.dos.critical_error = [](bool) {};
  std::vector<uint8_t> record(14, 0);
  ASSERT_EQ(hold_record_file(s, true), 1);
  ASSERT_EQ(write_record(s, 1, record.data()), 1);
  EXPECT_TRUE(s.file.records_unsynced);
  s.dos.faults.fail_syncs = true;
  EXPECT_EQ(hold_record_file(s, false), 0);
  EXPECT_EQ(trimmed_row(rig.waits.at(0), 24),
            "ERROR [ Record file flush. :0-65]   Press space bar.");
  EXPECT_TRUE(s.file.records_unsynced);
  s.dos.faults.fail_syncs = false;
  // Written through single opens: flushed by name when the task lets go.
  EXPECT_EQ(hold_record_file(s, false), 1);
  EXPECT_FALSE(s.file.records_unsynced);
}

TEST(DeleteOrder, NoMomentOfADeleteChainsALiveRecord) {
  // Record 2 is deleted onto a chain that holds record 3: a stop between the two writes
  // leaves record 2 deleted outside the chain, which is harmless, never the reverse.
  for (long point = 1; point <= 2; ++point) {
    StorageRig rig;
    rig.dir().write("SALES.SCN", sales_form());
    rig.dir().write("SALES.FIL", header_bytes(14, 3, 3) + record_bytes(14, 0, "R1") +
                                     record_bytes(14, 0, "R2") + record_bytes(14, 0x8000, "R3"));
    Session& s = rig.s();
    ASSERT_EQ(load_active_file(s), 1);
    s.dos.faults.write_points = 0;
    s.dos.faults.halt_at = point;
    s.dos.halted = [] { throw PowerOff{3}; };
    uint8_t* r = read_record(s, 2, false);
    ASSERT_NE(r, nullptr);
    try {
      delete_record(s, 2, r);
    } catch (const PowerOff&) {
    }
    RecordFileReport report = check_record_file(s);
    EXPECT_TRUE(report.ok()) << point << ": " << report.problems.front();
  }
}

TEST(DeleteOrder, ALiveRecordAtTheHeadOfACorruptChainIsReallyDeleted) {
  // The header's chain begins at record 2, which is live (a failed un-delete kept the head):
  // deleting record 2 must delete it, onto a chain begun afresh, not pass it over as deleted.
  StorageRig rig;
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", header_bytes(14, 3, 2) + record_bytes(14, 0, "R1") +
                                   record_bytes(14, 0, "R2") + record_bytes(14, 0x8000, "R3"));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  uint8_t* r = read_record(s, 2, false);
  ASSERT_NE(r, nullptr);
  delete_record(s, 2, r);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), header_bytes(14, 3, 2) + record_bytes(14, 0, "R1") +
                                             record_bytes(14, 0x8000, "R2") +
                                             record_bytes(14, 0x8000, "R3"));
  RecordFileReport report = check_record_file(s);
  EXPECT_TRUE(report.ok()) << report.problems.front();
}

}  // namespace
}  // namespace vorn
