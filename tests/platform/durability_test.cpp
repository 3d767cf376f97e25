// What the DOS layer adds for files that survive crashes and second sessions: locks between
// sessions, write points where the fault plan stops the machine or fails a call, a session
// that writes nothing, and the temporary files a killed session left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/platform_fixtures.h"
#include "platform/terminal.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::read_host;
using testing::write_host;

// Two Dos objects in one process mount the same scratch directory as C:, so their locks meet as
// those of two running sessions would. Both report critical errors into the one counter, so a test
// can check how many were raised without asking which session raised them.
struct TwoSessions : ::testing::Test {
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    write_host(tmp.path + "/SALES.FIL", "records");
    for (Dos* d : {&a, &b}) {
      ASSERT_TRUE(d->mount('C', tmp.path));
      ASSERT_TRUE(d->set_current_drive('C'));
      d->critical_error = [this](bool) { ++critical; };
    }
  }
  // Declared before the two sessions and so destroyed after them: the directory is deleted only
  // once both Dos objects are gone.
  testing::HostDir tmp;
  Dos a, b;
  int critical = 0;
};

TEST_F(TwoSessions, AnExclusiveLockShutsOutEveryOtherLockUntilItsHandleCloses) {
  int ha = -1, hb = -1;
  ASSERT_EQ(a.lock("C:SALES.FIL", true, &ha), LockResult::Held);
  // The lower-case name must reach the same file, or b would get a second exclusive lock on it.
  EXPECT_EQ(b.lock("C:sales.fil", true, &hb), LockResult::Busy);
  EXPECT_EQ(b.lock("C:SALES.FIL", false, &hb), LockResult::Busy);
  // A refused lock leaves the caller's handle as it was, here still -1.
  EXPECT_EQ(hb, -1);
  ASSERT_TRUE(a.close(ha));
  EXPECT_EQ(b.lock("C:SALES.FIL", true, &hb), LockResult::Held);
  EXPECT_EQ(a.lock("C:SALES.FIL", false, &ha), LockResult::Busy);
  // A missing file is told apart from a held one: waiting may help with Busy, but not with
  // Unavailable.
  EXPECT_EQ(a.lock("C:NONE.FIL", true, &ha), LockResult::Unavailable);
  EXPECT_EQ(critical, 0);
}

TEST_F(TwoSessions, SharedLocksAgreeWithEachOtherButNotWithAWriter) {
  int ha = -1, hb = -1, hx = -1;
  ASSERT_EQ(a.lock("C:SALES.FIL", false, &ha), LockResult::Held);
  ASSERT_EQ(b.lock("C:SALES.FIL", false, &hb), LockResult::Held);
  // The third session sets no current drive; the C: in the name is enough.
  Dos c;
  ASSERT_TRUE(c.mount('C', tmp.path));
  EXPECT_EQ(c.lock("C:SALES.FIL", true, &hx), LockResult::Busy);
}

TEST_F(TwoSessions, ALockFollowsItsFileNotItsName) {
  int h = -1;
  ASSERT_EQ(a.lock("C:SALES.FIL", true, &h), LockResult::Held);
  EXPECT_TRUE(a.same_file(h, "C:sales.fil"));
  ASSERT_TRUE(a.rename("C:SALES.FIL", "C:SALES.BAK"));
  EXPECT_TRUE(a.same_file(h, "C:SALES.BAK"));
  EXPECT_FALSE(a.same_file(h, "C:SALES.FIL"));
  // The locked file lives on as SALES.BAK, so this one is a different file on the host although it
  // has the old name. That is why b can lock it while a still holds its own lock.
  write_host(tmp.path + "/SALES.FIL", "a new file of the old name");
  EXPECT_FALSE(a.same_file(h, "C:SALES.FIL"));
  int other = -1;
  EXPECT_EQ(b.lock("C:SALES.FIL", true, &other), LockResult::Held);
}

struct WritePoints : TwoSessions {
  // create, write, flush, replace, remove: five calls that change the disk.
  void changes(Dos& d) {
    int h = d.create("C:NEW.DAT");
    // Results are ignored so that one failed call lets the later ones run. Only a failed create
    // skips the three calls that need its handle.
    if (h >= 0) {
      d.write(h, "abc", 3);
      d.sync(h);
      d.close(h);
    }
    d.replace("C:NEW.DAT", "C:SALES.FIL");
    d.remove("C:SALES.FIL");
  }
};

TEST_F(WritePoints, EveryCallThatChangesTheDiskIsCounted) {
  changes(a);
  EXPECT_EQ(a.faults.write_points, 5);
  // Reads, opens, seeks, closes and locks are no write points.
  int h = a.open("C:NONE", 0);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(a.faults.write_points, 5);
}

TEST_F(WritePoints, TheFailurePointFailsThatCallAsAnIoError) {
  a.faults.fail_at = 2;  // the write
  changes(a);
  // Only the failed write raises a critical error; the flush, replace and remove after it raise
  // none.
  EXPECT_EQ(critical, 1);
  // The rest went on: the empty new file replaced the old one and was removed.
  EXPECT_FALSE(fs::exists(tmp.path + "/SALES.FIL"));
  EXPECT_FALSE(fs::exists(tmp.path + "/NEW.DAT"));
}

TEST_F(WritePoints, TheHaltPointStopsTheMachineBeforeTheCall) {
  a.faults.halt_at = 4;  // the replace
  // Throwing takes control out of changes() at the replace, so the remove never runs and the test
  // can look at the disk as the stop left it.
  a.halted = [] { throw PowerOff{3}; };
  EXPECT_THROW(changes(a), PowerOff);
  EXPECT_EQ(read_host(tmp.path + "/SALES.FIL"), "records");
  EXPECT_EQ(read_host(tmp.path + "/NEW.DAT"), "abc");
}

TEST_F(WritePoints, ASessionThatRefusesWritesChangesNothingAndSaysNothing) {
  a.writes_refused = true;
  changes(a);
  int h = a.create_replacement("C:SALES.FIL");
  EXPECT_EQ(h, -1);
  // Mode 2 asks for write access and is refused at the open; mode 0 only reads and still works.
  EXPECT_EQ(a.open("C:SALES.FIL", 2), -1);
  int r = a.open("C:SALES.FIL", 0);
  ASSERT_GE(r, 0);
  char buf[8] = {};
  EXPECT_EQ(a.read(r, buf, 7), 7);
  EXPECT_EQ(critical, 0);
  EXPECT_EQ(read_host(tmp.path + "/SALES.FIL"), "records");
  EXPECT_FALSE(fs::exists(tmp.path + "/NEW.DAT"));
}

TEST_F(WritePoints, FlushesByHandleAndByName) {
  int h = a.open("C:SALES.FIL", 2);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(a.sync_data(h));
  EXPECT_TRUE(a.sync_file("C:sales.fil"));
  EXPECT_FALSE(a.sync_file("C:NONE.FIL"));
  a.faults.fail_syncs = true;
  EXPECT_FALSE(a.sync_data(h));
  EXPECT_FALSE(a.sync_file("C:SALES.FIL"));
  // One for each flush that fail_syncs made fail. The missing NONE.FIL also gave false, but raised
  // no critical error.
  EXPECT_EQ(critical, 2);
  EXPECT_EQ(a.file_size("C:SALES.FIL"), 7);
  EXPECT_EQ(a.file_size("C:NONE.FIL"), -1);
}

TEST_F(TwoSessions, TemporaryFilesOfSessionsThatNoLongerRunAreRemoved) {
  pid_t gone = fork();
  // _exit ends the child at once, without running exit handlers or flushing the output buffers it
  // copied from the test.
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child keeps its process number. After this the number in the
  // dead name belongs to no process.
  waitpid(gone, nullptr, 0);
  const std::string dead = ".vorn-" + std::to_string(gone) + "-7.tmp";
  const std::string alive = ".vorn-" + std::to_string(getpid()) + "-99.tmp";
  // The third name has no process number in it, so nothing says that its session has ended, and it
  // must stay.
  for (const std::string& name : {dead, alive, std::string(".vorn-notes.tmp")}) {
    write_host(tmp.path + "/" + name, "half written");
  }
  int h = a.create_replacement("C:SALES.FIL");
  ASSERT_GE(h, 0);
  a.abandon_replacement(h);
  EXPECT_FALSE(fs::exists(tmp.path + "/" + dead));
  EXPECT_TRUE(fs::exists(tmp.path + "/" + alive));
  EXPECT_TRUE(fs::exists(tmp.path + "/.vorn-notes.tmp"));
  EXPECT_EQ(read_host(tmp.path + "/SALES.FIL"), "records");
}

TEST_F(TwoSessions, AReplacementStoppedAtItsRenameLeavesTheOldFileAndNoTemporary) {
  a.halted = [] { throw PowerOff{3}; };
  for (long point = 1; point <= 4; ++point) {
    // Counting starts again for each round; otherwise the points used by the round before would
    // shift where halt_at falls.
    a.faults.write_points = 0;
    a.faults.halt_at = point;  // create, write, flush, rename
    // Point 1 stops inside the constructor, where r's own destructor does not run; the later
    // points unwind through a finished r. Either way no temporary may remain.
    EXPECT_THROW(
        {
          DosReplacement r(a, "C:SALES.FIL");
          a.write(r.get(), "new", 3);
          r.commit();
        },
        PowerOff);
    EXPECT_EQ(read_host(tmp.path + "/SALES.FIL"), "records") << point;
    for (const auto& e : fs::directory_iterator(tmp.path)) {
      // rfind with position 0 matches only at the start of the name, so 0 means that the name
      // begins with the prefix.
      EXPECT_NE(e.path().filename().string().rfind(".vorn-", 0), 0u) << point;
    }
  }
}

}  // namespace
}  // namespace vorn
