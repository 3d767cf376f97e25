// Drives, DOS paths and names, files, the directory search and the fault plan, on a temporary
// directory tree.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_fixtures.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::EnvVar;
using testing::read_host;
using testing::write_host;
using TempDir = testing::HostDir;

int open_fd_count() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

// A drive C: with files of every kind the search must tell apart, and a directory beside it
// that a symlink inside the drive points to.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    root = tmp.path + "/c";
    outside = tmp.path + "/outside";
    fs::create_directories(root + "/data/1990");
    fs::create_directories(root + "/DIR.FIL");
    fs::create_directories(outside + "/inner");
    for (const char* name : {"SALES.FIL", "sales.ndx", "mixed.Scn", "AB-C.FIL", "b.fil",
                             "LONGNAME.TEXT", "toolongname.fil", "with space.fil", "Exact.txt",
                             "EXACT.TXT", "NOEXT", "two.dots.fil", "data/1990/q1.fil"}) {
      write_host(root + "/" + name, name);
    }
    write_host(outside + "/SECRET.FIL", "secret");
    fs::create_directory_symlink(outside + "/inner", root + "/link");
    ASSERT_TRUE(dos.mount('C', root));
    ASSERT_TRUE(dos.set_current_drive('c'));
    dos.critical_error = [this](bool device) { critical.push_back(device); };
  }

  std::string rel(const std::optional<std::string>& host) const {
    if (!host) return "<none>";
    if (*host == root) return ".";
    return host->substr(0, root.size() + 1) == root + "/" ? host->substr(root.size() + 1)
                                                          : "<outside> " + *host;
  }

  TempDir tmp;
  std::string root, outside;
  Dos dos;
  std::vector<bool> critical;
};

TEST_F(DosTest, HostPathTable) {
  struct Case {
    const char* dos_path;
    bool for_create;
    const char* expected;  // relative to the drive root
  };
  const Case cases[] = {
      {"C:\\SALES.FIL", false, "SALES.FIL"},
      {"c:\\sales.fil", false, "SALES.FIL"},               // the upper-case name
      {"SALES.FIL", false, "SALES.FIL"},                   // relative to the current directory
      {"C:/data/1990/Q1.FIL", false, "data/1990/q1.fil"},  // any case, '/' as separator
      {"C:\\DATA\\\\1990\\", false, "data/1990"},          // doubled and trailing separators
      {"MIXED.SCN", false, "mixed.Scn"},
      {"Exact.txt", false, "Exact.txt"},  // the exact name first
      {"exact.txt", false, "EXACT.TXT"},  // then the upper-case one
      {"\\DATA\\..\\SALES.FIL", false, "SALES.FIL"},
      {"\\..\\..\\SALES.FIL", false, "SALES.FIL"},  // never above the root
      {"..\\.\\SALES.FIL", false, "SALES.FIL"},
      {"C:", false, "."},
      {"C:\\", false, "."},
      {"\\link\\..\\SECRET.FIL", false, "<none>"},  // ".." stays inside the drive
      {"C:\\NEW.FIL", false, "<none>"},
      {"C:\\new.fil", true, "NEW.FIL"},       // new names in upper case
      {"C:\\sales.fil", true, "SALES.FIL"},   // an existing name is kept
      {"C:\\NOPE\\NEW.FIL", true, "<none>"},  // only the last name may be new
      {"C:\\SALES.FIL\\X", true, "<none>"},
      {"D:\\SALES.FIL", false, "<none>"},  // not mounted
      {"1:\\SALES.FIL", false, "<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rel(dos.host_path(c.dos_path, c.for_create)), c.expected) << c.dos_path;
  }
  EXPECT_FALSE(dos.host_path(std::string("SALES.FIL\0..", 12)));
}

TEST_F(DosTest, SymlinksAreFollowed) {
  write_host(outside + "/inner/IN.FIL", "x");
  EXPECT_EQ(rel(dos.host_path("\\LINK\\in.fil")), "link/IN.FIL");
  int h = dos.open("\\LINK\\IN.FIL", 0);
  EXPECT_GE(h, 0);
  dos.close(h);
}

TEST_F(DosTest, EachDriveKeepsItsCurrentDirectory) {
  std::string d_root = tmp.path + "/d";
  fs::create_directories(d_root + "/Sub");
  ASSERT_TRUE(dos.mount('d', d_root));
  EXPECT_EQ(dos.current_dir(), "\\");
  EXPECT_TRUE(dos.change_dir("data\\1990"));
  EXPECT_EQ(dos.current_dir(), "\\data\\1990");
  EXPECT_EQ(rel(dos.host_path("Q1.FIL")), "data/1990/q1.fil");
  EXPECT_EQ(rel(dos.host_path("C:..\\..\\SALES.FIL")), "SALES.FIL");

  EXPECT_TRUE(dos.change_dir("D:\\SUB"));
  EXPECT_EQ(dos.current_drive(), 'C');  // chdir never changes the drive
  EXPECT_EQ(dos.current_dir('D'), "\\Sub");
  EXPECT_EQ(dos.current_dir(), "\\data\\1990");
  EXPECT_EQ(dos.host_path("D:"), d_root + "/Sub");

  EXPECT_FALSE(dos.change_dir("\\NOPE"));
  EXPECT_FALSE(dos.change_dir("\\SALES.FIL"));  // a file is no directory
  EXPECT_FALSE(dos.change_dir("E:\\"));
  EXPECT_FALSE(dos.change_dir(""));
  EXPECT_EQ(dos.current_dir(), "\\data\\1990");
  EXPECT_TRUE(dos.change_dir("\\..\\.."));
  EXPECT_EQ(dos.current_dir(), "\\");

  EXPECT_FALSE(dos.set_current_drive('E'));
  EXPECT_TRUE(dos.set_current_drive('D'));
  EXPECT_EQ(dos.current_drive(), 'D');
  EXPECT_EQ(dos.current_dir(), "\\Sub");
  EXPECT_EQ(dos.current_dir('E'), "");
}

TEST_F(DosTest, MountChecks) {
  EXPECT_FALSE(dos.mount('E', tmp.path + "/missing"));
  EXPECT_FALSE(dos.mount('E', root + "/SALES.FIL"));
  EXPECT_FALSE(dos.mount('1', root));
  EXPECT_FALSE(dos.is_mounted('E'));
  EXPECT_TRUE(dos.is_mounted('c'));
  EXPECT_EQ(dos.host_root('C'), root);
  EXPECT_EQ(dos.host_root('E'), "");
}

TEST_F(DosTest, FindFilesTable) {
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {"AB-C.FIL",  "b.fil", "EXACT.TXT", "Exact.txt",
                                        "mixed.Scn", "NOEXT", "SALES.FIL", "sales.ndx"};
  const Case cases[] = {
      // '?' also takes the blanks that pad a short name, as DOS compares them.
      {"C:\\????????.fil", {"AB-C.FIL", "b.fil", "SALES.FIL"}},
      {"*.FIL", {"AB-C.FIL", "b.fil", "SALES.FIL"}},
      {"*.*", all},
      {"*", {"NOEXT"}},
      {"?.fil", {"b.fil"}},
      {"s*.?dx", {"sales.ndx"}},
      {"SALES.*", {"SALES.FIL", "sales.ndx"}},
      {"sales.fil", {"SALES.FIL"}},
      {"*.txt", {"EXACT.TXT", "Exact.txt"}},
      {"\\DATA\\1990\\*.FIL", {"q1.fil"}},
      {"C:data\\1990\\*.*", {"q1.fil"}},
      {"\\DATA\\", {}},
      {"\\NOPE\\*.*", {}},
      {"E:*.*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos.find_files(c.pattern), c.expected) << c.pattern;
  }
}

TEST_F(DosTest, FilesReadWriteSeek) {
  int h = dos.create("new.fil");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(fs::exists(root + "/NEW.FIL"));
  EXPECT_EQ(dos.write(h, "0123456789", 10), 10);
  EXPECT_EQ(dos.seek(h, 4, 0), 4);
  EXPECT_EQ(dos.write(h, "ab", 2), 2);
  EXPECT_EQ(dos.seek(h, -3, 2), 7);
  char buf[16] = {};
  EXPECT_EQ(dos.read(h, buf, 16), 3);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(dos.read(h, buf, 16), 0);  // at the end
  EXPECT_EQ(dos.seek(h, 0, 1), 10);
  EXPECT_EQ(dos.seek(h, -20, 1), -1);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(read_host(root + "/NEW.FIL"), "0123ab6789");

  // Create truncates the file found under any case of its name.
  h = dos.create("SALES.ndx");
  ASSERT_GE(h, 0);
  dos.close(h);
  EXPECT_EQ(read_host(root + "/sales.ndx"), "");
  EXPECT_FALSE(fs::exists(root + "/SALES.NDX"));

  h = dos.open("SALES.FIL", 1);  // write only
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.read(h, buf, 4), -1);
  dos.close(h);
  h = dos.open("SALES.FIL", 0);
  EXPECT_EQ(dos.write(h, "x", 1), -1);
  dos.close(h);
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL");
  EXPECT_TRUE(critical.empty());
}

TEST_F(DosTest, OpenFailures) {
  EXPECT_EQ(dos.open("MISSING.FIL", 0), -1);
  EXPECT_EQ(dos.open("SALES.FIL", 3), -1);
  EXPECT_EQ(dos.open("DIR.FIL", 0), -1);
  EXPECT_EQ(dos.create("DIR.FIL"), -1);
  EXPECT_EQ(dos.open("E:\\SALES.FIL", 0), -1);
  EXPECT_EQ(dos.create("E:\\NEW.FIL"), -1);
  EXPECT_TRUE(critical.empty());  // a missing drive is no critical error
}

TEST_F(DosTest, InvalidHandlesFailQuietly) {
  char buf[4];
  for (int h : {-1, 0, 4, 5, 99, 1 << 30}) {
    EXPECT_EQ(dos.read(h, buf, 4), -1) << h;
    EXPECT_EQ(dos.write(h, buf, 4), -1) << h;
    EXPECT_EQ(dos.seek(h, 0, 0), -1) << h;
    EXPECT_FALSE(dos.close(h)) << h;
  }
  int h = dos.open("SALES.FIL", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.seek(h, 0, 3), -1);
  EXPECT_EQ(dos.read(h, buf, -1), -1);
  EXPECT_TRUE(dos.close(h));
  EXPECT_FALSE(dos.close(h));
  EXPECT_EQ(dos.read(h, buf, 4), -1);
}

TEST_F(DosTest, HandlesNeverLeak) {
  int before = open_fd_count();
  {
    Dos other;
    ASSERT_TRUE(other.mount('C', root));
    for (int i = 0; i < 5; ++i) ASSERT_GE(other.open("SALES.FIL", 0), 0);
    EXPECT_EQ(open_fd_count(), before + 5);
  }
  EXPECT_EQ(open_fd_count(), before);

  int kept;
  {
    DosFile f(dos, dos.open("SALES.FIL", 0));
    EXPECT_TRUE(f.ok());
    DosFile g(dos, dos.open("b.fil", 0));
    kept = g.release();
    DosFile moved = std::move(f);
    EXPECT_FALSE(f.ok());
    EXPECT_TRUE(moved.ok());
  }
  EXPECT_EQ(open_fd_count(), before + 1);
  EXPECT_TRUE(dos.close(kept));
  EXPECT_EQ(open_fd_count(), before);
}

TEST_F(DosTest, RenameAndRemove) {
  EXPECT_TRUE(dos.rename("sales.fil", "sales.bak"));
  EXPECT_EQ(read_host(root + "/SALES.BAK"), "SALES.FIL");
  EXPECT_FALSE(fs::exists(root + "/SALES.FIL"));
  EXPECT_TRUE(dos.rename("SALES.BAK", "\\DATA\\SALES.FIL"));
  EXPECT_EQ(read_host(root + "/data/SALES.FIL"), "SALES.FIL");

  // As DOS: an existing target is never replaced.
  EXPECT_FALSE(dos.rename("b.fil", "AB-C.FIL"));
  EXPECT_EQ(read_host(root + "/AB-C.FIL"), "AB-C.FIL");
  EXPECT_EQ(read_host(root + "/b.fil"), "b.fil");
  EXPECT_FALSE(dos.rename("MISSING.FIL", "OTHER.FIL"));

  std::string d_root = tmp.path + "/d";
  fs::create_directories(d_root);
  ASSERT_TRUE(dos.mount('D', d_root));
  EXPECT_FALSE(dos.rename("b.fil", "D:\\B.FIL"));  // not across drives

  EXPECT_TRUE(dos.exists("B.FIL"));
  EXPECT_TRUE(dos.remove("B.FIL"));
  EXPECT_FALSE(dos.exists("B.FIL"));
  EXPECT_FALSE(dos.remove("B.FIL"));
  EXPECT_FALSE(dos.remove("DIR.FIL"));
  EXPECT_TRUE(fs::is_directory(root + "/DIR.FIL"));
  EXPECT_TRUE(critical.empty());
}

// The files in a host directory, hidden ones included.
std::vector<std::string> host_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosTest, AReplacementTakesTheOldNameOnlyWhenCommitted) {
  std::vector<std::string> before = host_names(root);
  int h = dos.create_replacement("sales.fil");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.write(h, "new", 3), 3);
  // While it is written the old file is untouched and the new one is listed nowhere.
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL");
  for (const std::string& name : dos.find_files("*.*")) EXPECT_NE(name[0], '.');
  EXPECT_TRUE(dos.commit_replacement(h));
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "new");
  EXPECT_EQ(host_names(root), before);

  // A new name is made in upper case, as create makes it.
  DosReplacement fresh(dos, "fresh.tbl");
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(dos.write(fresh.get(), "x", 1), 1);
  EXPECT_TRUE(fresh.commit());
  EXPECT_EQ(read_host(root + "/FRESH.TBL"), "x");
  EXPECT_TRUE(critical.empty());
}

TEST_F(DosTest, AFailedOrAbandonedReplacementLeavesTheOldFile) {
  std::vector<std::string> before = host_names(root);
  struct Case {
    const char* name;
    void (*fault)(FaultPlan&);
    bool commit;
  };
  const Case cases[] = {
      {"abandoned", [](FaultPlan&) {}, false},
      {"flush fails", [](FaultPlan& f) { f.fail_syncs = true; }, true},
      {"rename fails", [](FaultPlan& f) { f.fail_renames = true; }, true},
  };
  for (const Case& c : cases) {
    {
      DosReplacement r(dos, "SALES.FIL");
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(dos.write(r.get(), "half", 4), 4);
      c.fault(dos.faults);
      if (c.commit) {
        EXPECT_FALSE(r.commit()) << c.name;
      }
    }
    dos.faults = FaultPlan{};
    EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL") << c.name;
    EXPECT_EQ(host_names(root), before) << c.name;
  }
  // Closing the handle without a commit abandons it too.
  int h = dos.create_replacement("SALES.FIL");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(host_names(root), before);
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL");
}

TEST_F(DosTest, ReplaceAndLinkKeepANameForTheFileAtEveryStep) {
  ASSERT_TRUE(dos.link("SALES.FIL", "SALES.BAK"));
  EXPECT_EQ(read_host(root + "/SALES.BAK"), "SALES.FIL");
  EXPECT_FALSE(dos.link("b.fil", "SALES.BAK"));  // an existing name is never replaced
  write_host(root + "/SALES.PAC", "packed");
  ASSERT_TRUE(dos.replace("SALES.PAC", "SALES.FIL"));
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "packed");
  EXPECT_EQ(read_host(root + "/SALES.BAK"), "SALES.FIL");
  EXPECT_FALSE(fs::exists(root + "/SALES.PAC"));
  EXPECT_FALSE(dos.replace("MISSING.FIL", "SALES.FIL"));
  EXPECT_FALSE(dos.replace("SALES.FIL", "DIR.FIL"));  // never over a directory
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "packed");
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(dos.sync(h));
  dos.faults.fail_syncs = true;
  EXPECT_FALSE(dos.sync(h));
  dos.close(h);
}

// Flushes made in the background are waited for by every other flush and by finish_syncs, and
// a failure among them is told once, as an I/O error; the handle may close meanwhile.
TEST_F(DosTest, ABackgroundFlushIsWaitedForAndItsFailureTold) {
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  ASSERT_EQ(dos.write_at(h, "new", 3, 0), 3);
  EXPECT_TRUE(dos.sync_data_later(h));
  EXPECT_TRUE(dos.close(h));
  EXPECT_TRUE(dos.finish_syncs());
  EXPECT_TRUE(dos.finish_syncs());  // nothing running: nothing to wait for
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "newES.FIL");

  h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  dos.faults.fail_later_syncs = true;
  EXPECT_TRUE(dos.sync_data_later(h));  // started: the failure comes later
  dos.faults.fail_later_syncs = false;
  EXPECT_TRUE(critical.empty());
  EXPECT_FALSE(dos.finish_syncs());
  EXPECT_EQ(critical, std::vector<bool>{false});
  EXPECT_TRUE(dos.finish_syncs());  // told once

  // A failure is told by the next flush asked for in the background (which then asks for
  // none), or by the next flush of any other kind, which waits for them all.
  dos.faults.fail_later_syncs = true;
  EXPECT_TRUE(dos.sync_data_later(h));
  EXPECT_FALSE(dos.sync_data_later(h));
  dos.faults.fail_later_syncs = false;
  EXPECT_TRUE(dos.sync_data_later(h));
  EXPECT_TRUE(dos.sync(h));
  dos.faults.fail_later_syncs = true;
  EXPECT_TRUE(dos.sync_data_later(h));
  dos.faults.fail_later_syncs = false;
  EXPECT_TRUE(dos.sync_data_later(h));  // may be covered by the one not yet started
  EXPECT_FALSE(dos.sync(h));
  EXPECT_TRUE(dos.sync(h));
  EXPECT_EQ(critical.size(), 3u);

  // A flush that cannot start is told at once, as sync_data would be.
  dos.faults.fail_syncs = true;
  EXPECT_FALSE(dos.sync_data_later(h));
  EXPECT_EQ(critical.size(), 4u);
  dos.faults.fail_syncs = false;
  // A flush still running when the Dos goes away is waited for.
  EXPECT_TRUE(dos.sync_data_later(h));
  dos.close(h);
}

// A flush asked for in the background waits a moment, so that flushes asked for in quick
// succession are made as one; a flush someone waits for starts at once, and one that nobody
// waits for is still made when the moment is over. A flush made beside them waits for none.
TEST_F(DosTest, BackgroundFlushesAreGatheredButNeverWaitedOut) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  using std::chrono::steady_clock;
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  // A failing flush that waits to start has not failed yet: nothing is told while it gathers.
  dos.flush_gather = seconds(60);
  const auto began = steady_clock::now();
  dos.faults.fail_later_syncs = true;
  ASSERT_TRUE(dos.sync_data_later(h));
  dos.faults.fail_later_syncs = false;
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(dos.sync_data_later(h));  // covered by the one waiting to start
  EXPECT_TRUE(critical.empty());
  // Waited for, it starts without its minute, and its failure is told.
  EXPECT_FALSE(dos.finish_syncs());
  EXPECT_EQ(critical.size(), 1u);
  ASSERT_TRUE(dos.sync_data_later(h));
  EXPECT_TRUE(dos.sync(h));  // any other flush waits for it too, and hurries it
  EXPECT_LT(steady_clock::now() - began, seconds(30));

  // Nobody waiting: made when its moment is over, and its failure told by a later request.
  // A failing flush is asked for; then later requests, none of them waiting, are made until one
  // tells the failure (within ten seconds).
  auto fails_unwaited = [&](bool at_once) {
    dos.faults.fail_later_syncs = true;
    if (!dos.sync_data_later(h)) return false;
    dos.faults.fail_later_syncs = false;
    if (at_once && !dos.sync_data_later(h, true)) return false;
    for (int i = 0; i < 2000; ++i) {
      if (!dos.sync_data_later(h)) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  };
  dos.flush_gather = milliseconds(1);
  EXPECT_TRUE(fails_unwaited(false));
  EXPECT_EQ(critical.size(), 2u);
  // One asked for at once joins a flush still gathering, which then starts at once too.
  dos.flush_gather = seconds(60);
  EXPECT_TRUE(fails_unwaited(true));
  EXPECT_EQ(critical.size(), 3u);

  // A flush beside the background ones neither waits for them nor takes their failure, which
  // the next wait tells.
  dos.faults.fail_later_syncs = true;
  ASSERT_TRUE(dos.sync_data_later(h));
  dos.faults.fail_later_syncs = false;
  EXPECT_TRUE(dos.sync_file("SALES.FIL", true));
  EXPECT_EQ(critical.size(), 3u);
  EXPECT_FALSE(dos.finish_syncs());
  EXPECT_EQ(critical.size(), 4u);

  // One still gathering when the Dos goes away is made then, not a minute later.
  dos.flush_gather = seconds(60);
  EXPECT_TRUE(dos.sync_data_later(h));
  dos.close(h);
}

// A program that may start no more threads (its user's process limit reached) still flushes:
// the flush asked for in the background is then made at once, and the signals the program
// takes are the ones it took before.
TEST_F(DosTest, ABackgroundFlushWithoutAThreadIsMadeAtOnce) {
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  ASSERT_EQ(dos.write_at(h, "new", 3, 0), 3);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit does not bind the superuser: the child gives that up first.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(77);
    struct rlimit none = {0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(77);
    sigset_t before, after;
    ::sigprocmask(SIG_BLOCK, nullptr, &before);
    bool flushed = false;
    try {
      flushed = dos.sync_data_later(h) && dos.finish_syncs() && critical.empty();
    } catch (...) {
      ::_exit(2);  // the child never goes back to the tests
    }
    ::sigprocmask(SIG_BLOCK, nullptr, &after);
    bool same_signals = sigismember(&before, SIGTERM) == sigismember(&after, SIGTERM) &&
                        sigismember(&before, SIGINT) == sigismember(&after, SIGINT);
    ::_exit(flushed && same_signals ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no process limit to set";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                              : "status " + std::to_string(WEXITSTATUS(status)));
  dos.close(h);
}

TEST_F(DosTest, FaultPlanLinksFailAsWithoutLinks) {
  dos.faults.fail_links = true;
  EXPECT_FALSE(dos.link("SALES.FIL", "SALES.BAK"));
  EXPECT_FALSE(fs::exists(root + "/SALES.BAK"));
  EXPECT_TRUE(critical.empty());  // the caller copies instead; nothing to tell the user
}

// Held files are read through a map of them, and overwritten through it: what is read must be what
// the file holds, for this Dos and for anyone else, as the file grows and as it is cut short
// under the map by another program.
TEST_F(DosTest, AHeldFileReadsAndWritesAsTheFileItself) {
  write_host(root + "/HELD.FIL", std::string(5000, 'a'));
  int h = dos.held("HELD.FIL", true);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(dos.maps_whole(h, 5000));
  char buf[8] = {};
  EXPECT_EQ(dos.read_at(h, buf, 4, 4996), 4);
  EXPECT_EQ(std::string(buf, 4), "aaaa");
  EXPECT_EQ(dos.read_at(h, buf, 8, 4996), 4);  // the end of the file, as a read says
  // Written while mapped: another reader of the file sees it at once.
  EXPECT_EQ(dos.write_at(h, "XYZ", 3, 10), 3);
  EXPECT_EQ(read_host(root + "/HELD.FIL").substr(9, 5), "aXYZa");
  // Written by another program: read back through the map.
  {
    std::fstream other(root + "/HELD.FIL", std::ios::in | std::ios::out | std::ios::binary);
    other.seekp(20);
    other << "other";
  }
  EXPECT_EQ(dos.read_at(h, buf, 5, 20), 5);
  EXPECT_EQ(std::string(buf, 5), "other");
  // The file grows by writes past its end, which are then read through the map as well.
  EXPECT_EQ(dos.write_at(h, "tail", 4, 6000), 4);
  EXPECT_EQ(dos.read_at(h, buf, 4, 6000), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  EXPECT_EQ(dos.read_at(h, buf, 2, 5500), 2);  // the hole between reads as zeros
  EXPECT_EQ(std::string(buf, 2), std::string(2, '\0'));
  EXPECT_TRUE(dos.maps_whole(h, 6004));
  // The fault plan holds for mapped files as for any other.
  dos.faults.fail_reads = true;
  EXPECT_EQ(dos.read_at(h, buf, 4, 0), -1);
  EXPECT_EQ(critical, std::vector<bool>{false});
  critical.clear();
  dos.faults.fail_reads = false;
  dos.faults.write_budget = 2;
  EXPECT_EQ(dos.write_at(h, "1234", 4, 0), 2);
  dos.faults.write_budget = -1;
  EXPECT_EQ(read_host(root + "/HELD.FIL").substr(0, 4), "12aa");

  // Cut short by another program while mapped: reads and writes there fail as they would
  // on the file, and nothing ends the program.
  ASSERT_EQ(::truncate((root + "/HELD.FIL").c_str(), 100), 0);
  EXPECT_EQ(dos.read_at(h, buf, 4, 4096 + 8), 0);
  EXPECT_EQ(dos.read_at(h, buf, 4, 96), 4);
  EXPECT_EQ(std::string(buf, 4), "aaaa");
  EXPECT_TRUE(dos.close(h));
  EXPECT_TRUE(critical.empty());
}

TEST_F(DosTest, AWriteIntoAMappedFileCutShortGoesToTheFileItself) {
  write_host(root + "/CUT.FIL", std::string(3 * 4096, 'b'));
  int h = dos.held("CUT.FIL", true);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(dos.maps_whole(h, 3 * 4096));
  ASSERT_EQ(::truncate((root + "/CUT.FIL").c_str(), 10), 0);
  // The map still reaches where the file no longer does: the write lands in the file (which
  // grows again, as a positioned write past the end makes it), not in a page that is gone.
  EXPECT_EQ(dos.write_at(h, "zz", 2, 2 * 4096), 2);
  std::string now = read_host(root + "/CUT.FIL");
  ASSERT_EQ(now.size(), 2u * 4096 + 2);
  EXPECT_EQ(now.substr(0, 10), std::string(10, 'b'));
  EXPECT_EQ(now.substr(2 * 4096), "zz");
  dos.close(h);
}

// Cut short within the page the write lands in: that page is still mapped, but a write past the
// file's new end must reach the file, not only memory; also one of the zeros the map shows
// there, which changes nothing in the map.
TEST_F(DosTest, AWriteIntoTheLastPageOfAMappedFileCutShortReachesTheFile) {
  for (const std::string& written : {std::string("zz"), std::string(2, '\0')}) {
    SCOPED_TRACE(written == "zz" ? "bytes" : "zeros");
    write_host(root + "/CUT.FIL", std::string(3 * 4096, 'b'));
    int h = dos.held("CUT.FIL", true);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(dos.maps_whole(h, 3 * 4096));
    ASSERT_EQ(::truncate((root + "/CUT.FIL").c_str(), 10), 0);
    EXPECT_EQ(dos.write_at(h, written.data(), 2, 100), 2);
    std::string now = read_host(root + "/CUT.FIL");
    ASSERT_EQ(now.size(), 102u);
    EXPECT_EQ(now.substr(0, 10), std::string(10, 'b'));
    EXPECT_EQ(now.substr(10, 90), std::string(90, '\0'));
    EXPECT_EQ(now.substr(100), written);
    dos.close(h);
  }
}

// An overwrite of a held file goes through its map, which the system dates only at the first
// write after each flush. Whatever ends the writes (a flush, one in the background, the close)
// dates the file, so that a backup that goes by the time sees the later writes too.
TEST_F(DosTest, AFileWrittenThroughItsMapIsDatedWhenTheWritesEnd) {
  const std::string host = root + "/DATED.FIL";
  const time_t long_ago = 946684800;  // 2000-01-01
  struct Case {
    const char* what;
    std::function<bool(int)> end;
  };
  const Case cases[] = {
      {"flush", [&](int h) { return dos.sync_data(h); }},
      {"background flush", [&](int h) { return dos.sync_data_later(h) && dos.finish_syncs(); }},
      {"close", [&](int h) { return dos.close(h); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_host(host, std::string(5000, 'a'));
    int h = dos.held("DATED.FIL", true);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(dos.maps_whole(h, 5000));
    EXPECT_EQ(dos.write_at(h, "one", 3, 10), 3);
    const timespec old[2] = {{long_ago, 0}, {long_ago, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), old, 0), 0);
    EXPECT_EQ(dos.write_at(h, "two", 3, 20), 3);
    ASSERT_TRUE(c.end(h));
    struct stat st {};
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, long_ago + 86400);
    const std::string now = read_host(host);
    EXPECT_EQ(now.substr(10, 3), "one");
    EXPECT_EQ(now.substr(20, 3), "two");
    if (std::string(c.what) != "close") dos.close(h);
  }
  EXPECT_TRUE(critical.empty());
}

// A kill stops a write to the file that lies within one page before it or after it, never in
// the middle: the header that ends an index's run, its mark taken off and its counts new in
// the same write, must not be left marked current over a count still old. A held file's
// overwrite is stepped an instruction at a time, and after every step the file holds the old
// bytes or the new, as a kill at that moment would leave them.
TEST_F(DosTest, AKillLeavesAWriteWithinAPageWholeOrNotAtAll) {
  const std::string host = root + "/STEPPED.FIL";
  using namespace std::string_literals;
  struct Case {
    const char* what;
    long offset;
    std::string before, after;
  };
  const Case cases[] = {
      {"an index header", 0, "SALES\0\0*\3\0\6\0\20\0\1\0\xff\0"s,
       "SALES\0\0\0\3\0\6\0\20\0\2\0\0\1"s},
      {"a record file's header", 0, "\50\0\xff\0\7\0"s + std::string(34, ' '),
       "\50\0\0\1\0\0"s + std::string(34, ' ')},
      {"an index block", 1024, std::string(512, 'o'), std::string(512, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes(3 * 4096, 'x');
    bytes.replace(static_cast<size_t>(c.offset), c.before.size(), c.before);
    write_host(host, bytes);
    int h = dos.held("STEPPED.FIL", true);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(dos.maps_whole(h, static_cast<long>(bytes.size())));
    const int n = static_cast<int>(c.after.size());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
      ::raise(SIGSTOP);
      ::_exit(dos.write_at(h, c.after.data(), n, c.offset) == n ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no ptrace here";
    ASSERT_TRUE(WIFSTOPPED(status));
    const int file = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    std::string torn;
    long steps = 0;
    for (; steps < 5000000; ++steps) {
      if (::ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) break;
      if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
      std::string now(static_cast<size_t>(n), '\0');
      if (::pread(file, now.data(), now.size(), c.offset) != n) break;
      if (now != c.before && now != c.after && torn.empty()) torn = now;
    }
    ::close(file);
    if (!WIFEXITED(status)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "after " << steps << " steps";
    EXPECT_EQ(torn, "") << "a kill could leave the write in part";
    EXPECT_EQ(read_host(host).substr(static_cast<size_t>(c.offset), c.after.size()), c.after);
    dos.close(h);
  }
  EXPECT_TRUE(critical.empty());
}

TEST_F(DosTest, FaultPlanShortWrite) {
  int h = dos.create("FULL.FIL");
  ASSERT_GE(h, 0);
  dos.faults.write_budget = 5;
  EXPECT_EQ(dos.write(h, "12345678", 8), 5);
  EXPECT_EQ(dos.write(h, "9", 1), 0);
  EXPECT_EQ(dos.faults.write_budget, 0);
  dos.close(h);
  EXPECT_EQ(read_host(root + "/FULL.FIL"), "12345");
  EXPECT_TRUE(critical.empty());  // a full disk is no critical error
}

TEST_F(DosTest, HostFullDiskIsAShortWrite) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", root + "/DEVFULL");
  int h = dos.open("DEVFULL", 1);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.write(h, "abc", 3), 0);
  dos.close(h);
  EXPECT_TRUE(critical.empty());
}

TEST_F(DosTest, FaultPlanIoErrors) {
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  char buf[4];
  dos.faults.fail_reads = true;
  EXPECT_EQ(dos.read(h, buf, 4), -1);
  EXPECT_EQ(critical, std::vector<bool>{false});
  dos.faults.fail_reads = false;
  dos.faults.fail_writes = true;
  EXPECT_EQ(dos.write(h, "x", 1), -1);
  EXPECT_EQ(critical, (std::vector<bool>{false, false}));
  dos.faults.fail_writes = false;
  EXPECT_EQ(dos.read(h, buf, 4), 4);
  dos.close(h);
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL");
}

TEST_F(DosTest, FaultPlanReadOnly) {
  int h = dos.open("SALES.FIL", 2);
  ASSERT_GE(h, 0);
  dos.faults.read_only = true;
  EXPECT_EQ(dos.write(h, "x", 1), -1);
  EXPECT_EQ(dos.create("NEW.FIL"), -1);
  EXPECT_EQ(dos.open("b.fil", 1), -1);
  EXPECT_EQ(dos.open("b.fil", 2), -1);
  EXPECT_FALSE(dos.rename("b.fil", "c.fil"));
  EXPECT_FALSE(dos.remove("b.fil"));
  EXPECT_EQ(critical, std::vector<bool>(6, false));

  // Reading still works, and a missing file is no critical error.
  int r = dos.open("b.fil", 0);
  EXPECT_GE(r, 0);
  dos.close(r);
  EXPECT_EQ(dos.remove("MISSING.FIL"), false);
  EXPECT_EQ(critical.size(), 6u);
  dos.close(h);
  EXPECT_EQ(read_host(root + "/SALES.FIL"), "SALES.FIL");
  EXPECT_TRUE(fs::exists(root + "/b.fil"));
  EXPECT_FALSE(fs::exists(root + "/NEW.FIL"));
}

TEST(ConfigureDrives, MountsAndOverrides) {
  TempDir tmp;
  for (const char* d : {"/start", "/ledger", "/usb", "/other"}) fs::create_directory(tmp.path + d);
  Dos dos;
  std::string error;
  ASSERT_TRUE(configure_drives(dos, tmp.path + "/start",
                               "D=" + tmp.path + "/ledger;;e=" + tmp.path + "/usb;",
                               {"D=" + tmp.path + "/other"}, &error))
      << error;
  EXPECT_EQ(dos.current_drive(), 'C');
  EXPECT_EQ(dos.current_dir(), "\\");
  EXPECT_EQ(dos.host_root('C'), tmp.path + "/start");
  EXPECT_EQ(dos.host_root('D'), tmp.path + "/other");  // --drive wins
  EXPECT_EQ(dos.host_root('E'), tmp.path + "/usb");
  EXPECT_FALSE(dos.is_mounted('A'));

  Dos c_moved;
  ASSERT_TRUE(
      configure_drives(c_moved, tmp.path + "/start", "C=" + tmp.path + "/ledger", {}, &error));
  EXPECT_EQ(c_moved.host_root('C'), tmp.path + "/ledger");
}

TEST(ConfigureDrives, RejectsBadEntries) {
  TempDir tmp;
  const std::string ok = "D=" + tmp.path;
  struct Case {
    std::string env;
    std::vector<std::string> overrides;
  };
  const Case cases[] = {
      {"D" + tmp.path, {}},
      {"=" + tmp.path, {}},
      {"DD=" + tmp.path, {}},
      {"D=", {}},
      {"1=" + tmp.path, {}},
      {"D=" + tmp.path + "/missing", {}},
      {ok, {"E"}},
      {ok, {"E=" + tmp.path + "/missing"}},
  };
  for (const Case& c : cases) {
    Dos dos;
    std::string error;
    EXPECT_FALSE(configure_drives(dos, tmp.path, c.env, c.overrides, &error)) << c.env;
    EXPECT_FALSE(error.empty()) << c.env;
  }
  Dos dos;
  std::string error;
  EXPECT_FALSE(configure_drives(dos, tmp.path + "/missing", "", {}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vorn
