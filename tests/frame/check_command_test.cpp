// vorn --check NAME: the file loaded as the program loads it, every check of the record file
// and of each index, one line a problem and a summary, the exit status; and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "frame/check.h"
#include "frame/program.h"
#include "harness/bytes.h"
#include "harness/harness.h"
#include "platform/dos.h"
#include "stored_files.h"

namespace vorn {
namespace {

using testing::le16;
using testing::ScriptedSession;
using testing::TempDir;

// What one check run gave: the exit status and the whole text it printed. The tests below use 0
// for a sound file, 1 for a file with problems and 2 for a name that cannot be taken.
struct Checked {
  int status;
  std::string out;
};

// Runs the check in-process with `dir` as the startup directory, so no child process or real
// console is involved.
Checked run_check(const TempDir& dir, const std::string& name) {
  LaunchOptions options;
  options.startup_host_dir = dir.path();
  char* text = nullptr;
  size_t size = 0;
  // Both output streams are this one memory buffer, so lines keep the order in which they were
  // written, whichever stream they went to.
  std::FILE* mem = open_memstream(&text, &size);
  int status = check_command(options, name, mem, mem);
  // `text` and `size` are only settled once the stream is flushed or closed, so the close has to
  // come before they are read. The buffer then belongs to the caller, which copies it and frees
  // it.
  std::fclose(mem);
  Checked c{status, std::string(text, size)};
  free(text);
  return c;
}

// SALES of `count` records with an index made by the program.
void indexed_sales(ScriptedSession& session, int count) {
  // A failed ASSERT in here ends only this helper, not the test that called it.
  testing::write_data_file(session.dir(), "SALES", count);
  session.run("/ciSALES<Ret><Ret>1<Ret>10<Ret>yqy", {"-fSALES"});
  ASSERT_TRUE(session.dir().exists("SALES.NDX"));
}

// Every file of the directory with its bytes and its time of change.
std::map<std::string, std::string> state(const TempDir& dir) {
  // Keyed by file name, so two snapshots compare equal whatever order the directory is listed in,
  // and a file added or removed also shows as a difference.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    struct stat st;
    stat(e.path().c_str(), &st);
    // The time, down to nanoseconds, is part of the value because a file rewritten with the same
    // bytes would otherwise look untouched.
    files[e.path().filename().string()] = dir.read(e.path().filename().string()) + "@" +
                                          std::to_string(st.st_mtim.tv_nsec) + ":" +
                                          std::to_string(st.st_mtim.tv_sec);
  }
  return files;
}

TEST(CheckCommand, ASoundFileGetsItsSummaryAndStatusZero) {
  ScriptedSession session;
  indexed_sales(session, 5);
  Checked c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "SALES: sound: 5 records (5 live, 0 deleted); index SALES exact, 5 keys\n");
  // The name as -f takes it, or as a path to the file.
  EXPECT_EQ(run_check(session.dir(), "c:sales").status, 0);
  TempDir elsewhere;
  // Started from an empty directory, so the file can only be found through the path, here in lower
  // case with its extension.
  Checked by_path = run_check(elsewhere, session.dir().path() + "/sales.fil");
  EXPECT_EQ(by_path.status, 0) << by_path.out;
  EXPECT_EQ(run_check(session.dir(), "TOO-LONG-NAME").status, 2);
}

TEST(CheckCommand, EachProblemIsALineAndTheStatusIsOne) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> damage;
    const char* line;
  };
  const Case cases[] = {
      {"a record file shorter than its count",
       [](const TempDir& d) { d.write("SALES.FIL", d.read("SALES.FIL").substr(0, 14 * 4)); },
       "SALES.FIL: the header counts 5 records but the file holds 3"},
      {"a deleted chain in a cycle",
       [](const TempDir& d) {
         std::string f = d.read("SALES.FIL");
         // The head of the deleted chain, at offset 4, is set to record 2. Records are 14 bytes
         // and record n starts at n * 14, so offset 28 is record 2, pointing to 3 (0x8003), and
         // offset 42 is record 3, pointing back to 2 (0x8002).
         f.replace(4, 2, le16(2));
         f.replace(28, 2, le16(0x8003));
         f.replace(42, 2, le16(0x8002));
         d.write("SALES.FIL", f);
       },
       "SALES.FIL: the deleted chain runs in a cycle through record 2"},
      {"a status word of neither kind",
       [](const TempDir& d) {
         std::string f = d.read("SALES.FIL");
         // Offset 14 is the status word of record 1. A live record has 0 there and a deleted one
         // has the high bit set, and 0x0005 is neither.
         f.replace(14, 2, le16(0x0005));
         d.write("SALES.FIL", f);
       },
       "SALES.FIL: record 1 has the status word 0x0005, neither live nor deleted"},
      {"a record whose key the index lacks",
       [](const TempDir& d) {
         std::string f = d.read("SALES.FIL");
         // Offset 16 is just past the status word of record 1, where its first field begins. The
         // index still holds the old key.
         f.replace(16, 4, "ZZZZ");
         d.write("SALES.FIL", f);
       },
       "SALES.NDX: the entry of record 1 does not hold its key"},
      {"a form that cannot be read", [](const TempDir& d) { d.write("SALES.SCN", "SALES"); },
       "SALES: ERROR [Required file(s) cannot be loaded. :0-6]"},
      {"an index cut short",
       [](const TempDir& d) { d.write("SALES.NDX", d.read("SALES.NDX").substr(0, 18 + 50 + 20)); },
       "SALES: Index damaged - marked not current."},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so that one damage cannot add to the next.
    ScriptedSession session;
    indexed_sales(session, 5);
    c.damage(session.dir());
    // Taken after the damage, so any difference later comes from the check itself.
    const auto before = state(session.dir());
    Checked r = run_check(session.dir(), "SALES");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    // The line is searched for, not compared with the whole output, since one damage may bring
    // further lines. The added newline makes sure nothing follows the expected text on its line.
    EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << c.what << "\n" << r.out;
    // The check never writes, not even the mark of an index it finds damaged.
    EXPECT_EQ(state(session.dir()), before) << c.what;
  }
}

TEST(CheckCommand, AnIndexMarkedNotCurrentIsANoteNotAProblem) {
  ScriptedSession session;
  indexed_sales(session, 5);
  std::string ndx = session.dir().read("SALES.NDX");
  ndx[7] = '*';
  session.dir().write("SALES.NDX", ndx);
  Checked c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 0) << c.out;
  // The whole output is compared: the note comes first, and the file is still called sound.
  EXPECT_EQ(c.out,
            "note: SALES.NDX: marked not current; Create, Index rebuilds it (the program does not "
            "use it until then)\n"
            "SALES: sound: 5 records (5 live, 0 deleted); index SALES not current\n");
}

TEST(CheckCommand, TheFilesOtherIndexesAreCheckedToo) {
  ScriptedSession session;
  indexed_sales(session, 5);
  // ALT, an index of SALES by another name, made the same way; OTHER belongs to another file.
  session.run("/ciALT<Ret><Ret>1<Ret>4<Ret>yqy", {"-fSALES"});
  testing::write_data_file(session.dir(), "OTHER", 2);
  session.run("/ciOTHER<Ret><Ret>1<Ret>4<Ret>yqy", {"-fOTHER"});
  ASSERT_TRUE(session.dir().exists("ALT.NDX"));
  Checked c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("index SALES exact, 5 keys; index ALT exact, 5 keys\n"), std::string::npos)
      << c.out;
  // OTHER.NDX lies in the same directory, so its absence here shows that indexes are picked by the
  // file they belong to.
  EXPECT_EQ(c.out.find("OTHER"), std::string::npos) << c.out;
  // ALT damaged: found, by its own name.
  std::string alt = session.dir().read("ALT.NDX");
  // Only ALT.NDX is changed, so the status of 1 below cannot come from the index SALES.
  alt.replace(16, 2, le16(4));
  session.dir().write("ALT.NDX", alt);
  c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 1) << c.out;
  EXPECT_NE(c.out.find("SALES: Index damaged - marked not current.\n"), std::string::npos) << c.out;
}

TEST(CheckCommand, AFileInUseByAnotherSessionIsNotChecked) {
  ScriptedSession session;
  indexed_sales(session, 2);
  // A second Dos on the same directory stands for the other session. It has to stay alive until
  // the check has run.
  Dos other;
  ASSERT_TRUE(other.mount('C', session.dir().path()));
  int lock = -1;
  ASSERT_EQ(other.lock("C:SALES.FIL", true, &lock), LockResult::Held);
  Checked c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 1);
  // The lock counts as the one problem, and no summary of records or indexes follows.
  EXPECT_EQ(c.out,
            "SALES: File is in use by another session.\n"
            "SALES: cannot be loaded; 1 problem\n");
}

TEST(CheckCommand, AddingWithoutIndexUpdatesLeavesTheIndexMarked) {
  // Index update mode 0: the records never reach the index, which then says so.
  ScriptedSession session;
  indexed_sales(session, 2);
  // The mode is set to 0 before the add in the same run, so record 3 is stored while the index
  // keeps its two keys.
  session.run("/su0<Ret>/anNEW<F10><F10>qy", {"-fSALES"});
  Checked c = run_check(session.dir(), "SALES");
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("3 records (3 live, 0 deleted); index SALES not current"), std::string::npos)
      << c.out;
}

}  // namespace
}  // namespace vorn
