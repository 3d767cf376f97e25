// An index that never lies: the not-current mark is on the disk before the first change of a
// task the index has not received, it leaves only when the task's last index write has been
// saved and flushed, a failed save marks the index and says so, and a build leaves the old
// index or the new one, never a half-made one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/index_build.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_rig.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/record_file.h"

namespace vorn {
namespace {

using testing::IndexRig;
using testing::Rec;

std::vector<Rec> names(int count) {
  std::vector<Rec> out;
  for (int i = 1; i <= count; ++i) out.push_back({"N" + std::to_string(100 + i * 7 % 89)});
  return out;
}

// SALES with `count` records and an index on NAME built from them (10 entries a block).
void indexed(IndexRig& rig, int count) {
  ASSERT_EQ(rig.load(names(count)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  ASSERT_EQ(build_index(rig.s()), 1);
  ASSERT_EQ(load_index(rig.s()), 1);
}

char disk_mark(const IndexRig& rig) {
  return const_cast<IndexRig&>(rig).dir().read("SALES.NDX").at(7);
}

std::vector<uint8_t> record_named(const std::string& name) {
  std::string bytes = testing::record_bytes({name});
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(IndexMark, TheFirstRecordWriteOfATaskPutsTheMarkOnTheDiskAndTheTaskEndTakesItOff) {
  IndexRig rig;
  indexed(rig, 5);
  Session& s = rig.s();
  ASSERT_EQ(disk_mark(rig), '\0');
  std::vector<uint8_t> record = record_named("NEW");
  s.file.record_count = 5;
  ASSERT_EQ(write_record(s, 6, record.data()), 1);
  EXPECT_EQ(disk_mark(rig), '*');
  // In the session the index is current all along: it is the disk that says "not yet".
  EXPECT_TRUE(index_is_current(s));
  s.file.record_count = 6;
  put_header_fields(s);
  ASSERT_EQ(write_record(s, 0, s.areas.file_ram.data()), 1);
  ASSERT_EQ(index_insert(s, 6, record.data()), 1);
  EXPECT_EQ(disk_mark(rig), '*');
  after_task_index_update(s);
  EXPECT_EQ(disk_mark(rig), '\0');
  EXPECT_FALSE(s.index.marked_on_disk);
  EXPECT_TRUE(check_index(s, true).ok());
}

TEST(IndexMark, ARecordIsNotWrittenWhileTheMarkCannotBePut) {
  IndexRig rig(" ");
  indexed(rig, 5);
  Session& s = rig.s();
  const std::string before = rig.dir().read("SALES.FIL");
  std::vector<uint8_t> record = record_named("NEW");
  s.dos.faults.write_points = 0;
  s.dos.faults.fail_at = 1;  // the header with the mark
  EXPECT_EQ(write_record(s, 2, record.data()), 0);
  EXPECT_EQ(rig.dir().read("SALES.FIL"), before);
  EXPECT_EQ(disk_mark(rig), '\0');
  EXPECT_TRUE(index_is_current(s));
  // The disk is back: the next write marks first and goes through.
  EXPECT_EQ(write_record(s, 2, record.data()), 1);
  EXPECT_EQ(disk_mark(rig), '*');
}

TEST(IndexMark, WithoutAnIndexFileRecordsAreStillWritten) {
  IndexRig rig(" ");
  indexed(rig, 5);
  Session& s = rig.s();
  std::filesystem::remove(rig.dir().path() + "/SALES.NDX");
  std::vector<uint8_t> record = record_named("NEW");
  EXPECT_EQ(write_record(s, 2, record.data()), 1);
}

TEST(IndexMark, AFailedEndOfTaskSaveMarksTheIndexAndSaysSo) {
  // The root, the flush, the header and its flush: any of them failing leaves the index marked.
  for (long point = 1; point <= 4; ++point) {
    IndexRig rig("   ");
    indexed(rig, 5);
    Session& s = rig.s();
    std::vector<uint8_t> record = record_named("AAA");
    ASSERT_EQ(index_insert(s, 3, record.data()), 1);
    s.dos.faults.write_points = 0;
    s.dos.faults.fail_at = point;
    EXPECT_EQ(save_index_changes(s), 0) << point;
    EXPECT_FALSE(index_is_current(s)) << point;
    EXPECT_EQ(disk_mark(rig), '*') << point;
    EXPECT_EQ(rig.bottom_lines.back(), "Index not saved - marked not current.  Press space bar.")
        << point;
  }
}

// A disk that fails at the end of a task fails the index's flush and the records' flush beside
// it. Each failure is told once, the index is left marked, and the records, whose flush is not
// known to have been made, are flushed again when the file is let go.
TEST(IndexMark, WhenBothFlushesAtTheEndOfATaskFailTheRecordsAreFlushedAgain) {
  IndexRig rig("          ");
  indexed(rig, 5);
  Session& s = rig.s();
  int told = 0;
  s.dos.critical_error = [&told](bool) { ++told; };
  ASSERT_EQ(hold_record_file(s, true), 1);
  std::vector<uint8_t> record = record_named("NEW");
  s.file.record_count = 5;
  ASSERT_EQ(write_record(s, 6, record.data()), 1);
  s.file.record_count = 6;
  put_header_fields(s);
  ASSERT_EQ(write_record(s, 0, s.areas.file_ram.data()), 1);
  ASSERT_EQ(index_insert(s, 6, record.data()), 1);
  s.dos.faults.write_points = 0;
  // The changed block, the root, the records' flush asked for, then the index's flush.
  s.dos.faults.fail_at = 4;
  s.dos.faults.fail_later_syncs = true;
  EXPECT_EQ(save_index_changes(s), 0);
  s.dos.faults.fail_later_syncs = false;
  EXPECT_EQ(told, 2);
  EXPECT_FALSE(index_is_current(s));
  EXPECT_EQ(disk_mark(rig), '*');
  EXPECT_EQ(rig.bottom_lines.back(), "Index not saved - marked not current.  Press space bar.");
  s.dos.faults.fail_syncs = true;  // so that a flush made of the records shows
  EXPECT_EQ(hold_record_file(s, false), 0);
}

TEST(IndexMark, GivingRecordsUpInTheRecordCheckMarksTheIndex) {
  IndexRig rig(" y");
  ASSERT_EQ(rig.load(names(5)), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  ASSERT_EQ(build_index(rig.s()), 1);
  Session& s = rig.s();
  // The file loses its last two records; the index still names them.
  std::string f = rig.dir().read("SALES.FIL");
  rig.dir().write("SALES.FIL", f.substr(0, f.size() - 2 * testing::RECORD_SIZE));
  s.file.read_error_count = 1;
  s.file.window_first = 1;
  s.file.window_last = 0;
  check_record_count(s);
  EXPECT_EQ(s.file.record_count, 3);
  EXPECT_FALSE(index_is_current(s));
  EXPECT_EQ(disk_mark(rig), '*');
}

// The files of the rig, loaded afresh by another session as the next start would load them.
bool sound_or_marked(IndexRig& stopped, const std::string& where) {
  IndexRig next("          ");
  for (const char* name : {"SALES.SCN", "SALES.FIL", "SALES.NDX"}) {
    next.dir().write(name, stopped.dir().read(name));
  }
  EXPECT_EQ(load_active_file(next.s()), 1) << where;
  if (next.s().file.index_name.empty()) {
    ADD_FAILURE() << where << ": the index did not load";
    return false;
  }
  if (!index_is_current(next.s())) return true;
  IndexReport report = check_index(next.s(), true);
  EXPECT_TRUE(report.ok()) << where << ": " << report.problems.front();
  return report.ok();
}

// Appends a record as the add task does: the record, then the header that counts it.
bool append(Session& s, int n, const std::vector<uint8_t>& rec) {
  if (!write_record(s, n, rec.data())) return false;
  s.file.record_count = n;
  put_header_fields(s);
  return write_record(s, 0, s.areas.file_ram.data());
}

// Inserts that split blocks, deletes that drop them and a batch update, as the add, browse and
// transfer tasks make them, and the end of the task. A write that fails ends the task there,
// as it ends theirs.
void task_steps(Session& s) {
  std::vector<uint8_t> rec;
  for (int i = 1; i <= 12; ++i) {
    rec = record_named("K" + std::to_string(i % 7));
    int n = s.file.record_count + 1;
    if (!append(s, n, rec)) return;
    if (!index_insert(s, n, rec.data())) {
      mark_index_not_current(s);
      return;
    }
  }
  for (int d : {3, 21, 7}) {
    uint8_t* r = read_record(s, d, true);
    if (r == nullptr) return;
    std::vector<uint8_t> copy(r, r + testing::RECORD_SIZE);
    if (!delete_record(s, d, copy.data())) return;
  }
  for (int i = 0; i < 5; ++i) {
    rec = record_named("B" + std::to_string(i));
    int n = s.file.record_count + 1;
    if (!append(s, n, rec)) return;
    s.index.waiting_records.push_back(n);
  }
}

void a_task(Session& s) {
  task_steps(s);
  after_task_index_update(s);
}

TEST(IndexMark, AStopAtAnyWriteOfATaskLeavesTheIndexExactOrMarked) {
  long points = 0;
  for (long n = 1;; ++n) {
    IndexRig rig("          ");
    indexed(rig, 20);
    Session& s = rig.s();
    s.dos.faults.write_points = 0;
    s.dos.faults.halt_at = n;
    bool stopped = false;
    s.dos.halted = [&stopped] {
      stopped = true;
      throw PowerOff{3};
    };
    try {
      a_task(s);
    } catch (const PowerOff&) {
    }
    if (!stopped) break;
    points = n;
    if (!sound_or_marked(rig, "stopped at write " + std::to_string(n))) return;
  }
  EXPECT_GT(points, 40);
}

TEST(IndexMark, AFailedWriteAnywhereInATaskLeavesTheIndexExactOrMarked) {
  for (long n = 1; n <= 80; ++n) {
    IndexRig rig(std::string(40, ' '));
    indexed(rig, 20);
    Session& s = rig.s();
    s.dos.critical_error = [](bool) {};
    s.dos.faults.write_points = 0;
    s.dos.faults.fail_at = n;
    a_task(s);
    if (!sound_or_marked(rig, "write " + std::to_string(n) + " failed")) return;
  }
}

TEST(IndexMark, AStopInTheMiddleOfAnIndexChangeIsRemembered) {
  IndexState ix;
  { IndexChange done(ix); }
  EXPECT_FALSE(ix.change_cut_off);
  try {
    IndexChange cut(ix);
    throw PowerOff{3};
  } catch (const PowerOff&) {
  }
  EXPECT_TRUE(ix.change_cut_off);
  EXPECT_EQ(ix.changes_in_progress, 0);
}

TEST(IndexBuildFiles, ABuildRemovesTheRunFilesAStoppedBuildLeftAndNothingElse) {
  IndexRig rig;
  indexed(rig, 5);
  for (const char* name : {"XT1", "xt2", "XT10", "XT1.DAT", "XTRA", "NEXT"}) {
    rig.dir().write(name, "left behind");
  }
  ASSERT_EQ(build_index(rig.s()), 1);
  for (const char* gone : {"XT1", "xt2", "XT10"}) EXPECT_FALSE(rig.dir().exists(gone)) << gone;
  for (const char* kept : {"XT1.DAT", "XTRA", "NEXT"}) EXPECT_TRUE(rig.dir().exists(kept)) << kept;
}

TEST(IndexBuildFiles, ABuildOnlyOfDeletedRecordsLeavesAnEmptyCurrentIndex) {
  IndexRig rig("  ");
  std::vector<Rec> gone = {{"A", "", "", true}, {"B", "", "", true}};
  ASSERT_EQ(rig.load(gone), 1);
  rig.empty_index(testing::NAME_FIELD, 4, 10);
  Session& s = rig.s();
  s.areas.index_ram[7] = '*';
  save_index_header(s);
  EXPECT_EQ(build_index(s), 0);  // "Bad index creation", as before: no key was found
  EXPECT_EQ(disk_mark(rig), '\0');
  EXPECT_TRUE(index_is_current(s));
  EXPECT_TRUE(check_index(s, true).ok());
}

}  // namespace
}  // namespace vorn
