// The make targets a user runs, run as the user runs them from the source tree: the manual
// page, `make install`, `make package`, `make run` with its data directory, `make demo` and
// `make clean`. The build tree, the prefix and the data directories are scratch directories,
// so nothing of the tree these tests run from is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/scratch.h"
#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

const std::string kSource = VORN_SOURCE_DIR;
const std::string kVorn = shell_word(VORN_BINARY);
constexpr int kWaitMs = 30000;
// The demo file's record file: a header and fifty records of 96 bytes.
constexpr long kDemoSize = 51 * 96;

bool have(const std::string& command) {
  return run_shell("command -v " + command).status == 0;
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The man page rendered as text, with its warnings on standard error.
CommandResult render_manual(const std::string& path, int width) {
  return run_shell("MANWIDTH=" + std::to_string(width) + " man --warnings=w --nh --nj -l " +
                   shell_word(path));
}

TEST(Manual, RendersWithoutWarningsAndNamesEveryOptionOfTheUsage) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  for (int width : {80, 60}) {
    CommandResult r = render_manual(kSource + "/docs/vorn.1", width);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "width " << width;
  }
  std::string page = render_manual(kSource + "/docs/vorn.1", 200).out;
  for (const char* part : {"SYNOPSIS", "OPTIONS", "KEY SCRIPTS", "BATCH MODE", "ENVIRONMENT",
                           "FILES", "EXIT STATUS", "CRASH SAFETY", "VORN_DRIVES", "VORN_PRN",
                           "VORN_AUX", "COMSPEC", "NO_COLOR", "vorn.hlp", "--check NAME"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // Every option the program's usage names, DOS and long, has its place in the page.
  CommandResult usage = run_shell(kVorn + " --help");
  ASSERT_EQ(usage.status, 0);
  std::set<std::string> options;
  std::regex option("(^|[\\s\\[,])(--?[a-z][a-z-]*)");
  for (std::sregex_iterator it(usage.out.begin(), usage.out.end(), option), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  EXPECT_GE(options.size(), 15u);
  for (const std::string& o : options) EXPECT_NE(page.find(o), std::string::npos) << o;
}

// `make` in the source tree, as a user's shell runs it: nothing of a make that runs these
// tests leaks into it.
CommandResult make(const std::string& args, const std::string& env = "") {
  return run_shell("cd " + shell_word(kSource) +
                   " && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u MAKEOVERRIDES " + env +
                   " make JOBS=8 " + args);
}

// An installed vorn works from where it was put: its version, its help file found beside it
// from a directory that has none, and the demo key script it came with.
void expect_working_install(const std::string& bin, const std::string& share) {
  SCOPED_TRACE(bin);
  CommandResult version = run_shell(shell_word(bin) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, run_shell(kVorn + " --version").out);

  ScratchDir work;
  work.write("help.keys", "<Space>?<Snap><Esc>qy");
  CommandResult help = run_shell("cd " + shell_word(work.path()) + " && " + shell_word(bin) +
                                 " --batch --play help.keys --screen-log help.log");
  EXPECT_EQ(help.status, 0) << help.err;
  std::string log = work.read("help.log");
  EXPECT_NE(log.find("SELECT FILE"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't find help file."), std::string::npos) << log;

  CommandResult demo = run_shell("cd " + shell_word(work.path()) + " && " + shell_word(bin) +
                                 " --batch --play " + shell_word(share + "/vorn/demo.keys"));
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_EQ(file_size(work.at("INVENT.FIL")), kDemoSize);

  CommandResult man = render_manual(share + "/man/man1/vorn.1.gz", 80);
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.err, "");
  EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
}

class MakeTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"make", "cmake", "ninja", "man", "cpack", "dpkg-deb", "tmux"}) {
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }
  std::string build_arg() const { return "BUILD=" + shell_word(build_.at("tree")); }

  // `make run` in a pane with XDG_DATA_HOME at the scratch data home; `keys` are typed once
  // the menu shows `records`, then `after_keys` is waited for and the program quit. The pane's
  // text after the program has ended.
  std::string make_run(const std::string& records, const std::vector<std::string>& keys,
                       const std::string& after_keys) {
    Tmux tmux;
    EXPECT_TRUE(
        tmux.start("unset MAKEFLAGS MAKELEVEL MFLAGS MAKEOVERRIDES; make JOBS=8 run " + build_arg(),
                   kSource, {{"XDG_DATA_HOME", xdg_.path()}}));
    EXPECT_TRUE(tmux.wait_for(records, kWaitMs)) << tmux.screen_text();
    EXPECT_TRUE(tmux.send_keys(keys));
    if (!after_keys.empty()) {
      EXPECT_TRUE(tmux.wait_for(after_keys, kWaitMs)) << tmux.screen_text();
    }
    EXPECT_TRUE(tmux.send_keys({"q", "y"}));
    EXPECT_EQ(tmux.wait_exit(kWaitMs), 0) << tmux.screen_text();
    return tmux.screen_text();
  }

  ScratchDir build_, prefix_, root_, home_, xdg_;
};

TEST_F(MakeTargets, InstallPackageAndKeepTheUsersDataThroughRunDemoAndClean) {
  // make install PREFIX=...: the program, the help file, the demo script, the manual page.
  CommandResult install = make("install " + build_arg() + " PREFIX=" + shell_word(prefix_.path()));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  expect_working_install(prefix_.at("bin/vorn"), prefix_.at("share"));

  // make package: a Debian package with the same files under /usr, unpacked into a root.
  CommandResult package = make("package " + build_arg());
  ASSERT_EQ(package.status, 0) << package.out << package.err;
  std::smatch built;
  ASSERT_TRUE(std::regex_search(package.out, built, std::regex("Built (/\\S+\\.deb)")))
      << package.out;
  std::string deb = built[1];
  CommandResult fields = run_shell("dpkg-deb -f " + shell_word(deb) + " Package Version Depends");
  EXPECT_NE(fields.out.find("Package: vorn"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: 0.1"), std::string::npos) << fields.out;
  // Curses is linked into the program: the C library is what the package needs of the system.
  EXPECT_NE(fields.out.find("Depends: libc6"), std::string::npos) << fields.out;
  ASSERT_EQ(run_shell("dpkg-deb -x " + shell_word(deb) + " " + shell_word(root_.path())).status, 0);
  expect_working_install(root_.at("usr/bin/vorn"), root_.at("usr/share"));

  // make run: the build is up to date, so nothing of it shows; the demo file is made in the
  // data directory, and a record added there is the user's.
  std::string data = xdg_.at("vorn");
  std::string first = make_run("Records (File/Index): 50/50.",
                               {"/", "a", "Enter", "Zebra clip", "Enter", "5", "Enter", "1.50",
                                "Enter", "Acme", "Enter", "F10", "F10"},
                               "Records (File/Index): 51/51.");
  EXPECT_NE(first.find("Making the demo file INVENT in " + data), std::string::npos) << first;
  for (const char* noise : {"ninja", "Building", "Re-checking", "cmake", "no work to do"}) {
    EXPECT_EQ(first.find(noise), std::string::npos) << noise << "\n" << first;
  }
  EXPECT_EQ(file_size(data + "/INVENT.FIL"), kDemoSize + 96);

  // A second make run neither says nor makes anything: the INVENT there is the user's.
  std::string second = make_run("Records (File/Index): 51/51.", {}, "");
  EXPECT_EQ(second.find_first_not_of(" \n"), std::string::npos) << second;
  EXPECT_EQ(file_size(data + "/INVENT.FIL"), kDemoSize + 96);

  // make demo remakes it after saying what it replaces, and keeps the old files aside.
  CommandResult demo = make("demo " + build_arg(), "XDG_DATA_HOME=" + shell_word(xdg_.path()));
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("Replacing the demo file INVENT in " + data +
                          ": INVENT.FIL INVENT.NDX INVENT.OV1 INVENT.SCN"),
            std::string::npos)
      << demo.out;
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(demo.out, kept, std::regex("The old files are kept in (\\S+)")));
  EXPECT_EQ(file_size(std::string(kept[1]) + "/INVENT.FIL"), kDemoSize + 96);
  EXPECT_EQ(file_size(data + "/INVENT.FIL"), kDemoSize);

  // Where the data directory is: $XDG_DATA_HOME/vorn when that is an absolute path, else
  // ~/.local/share/vorn.
  struct Where {
    std::string env;
    std::string dir;
  };
  const Where wheres[] = {
      {"-u XDG_DATA_HOME", home_.at(".local/share/vorn")},
      {"XDG_DATA_HOME=", home_.at(".local/share/vorn")},
      {"XDG_DATA_HOME=relative/data", home_.at(".local/share/vorn")},
      {"XDG_DATA_HOME=" + shell_word(xdg_.at("other")), xdg_.at("other/vorn")},
  };
  for (const Where& w : wheres) {
    SCOPED_TRACE(w.env);
    CommandResult r = make("demo " + build_arg(), w.env + " HOME=" + shell_word(home_.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_size(w.dir + "/INVENT.FIL"), kDemoSize);
  }

  // make clean removes the build output and nothing of the user's, also not a data
  // directory an older make run left inside the build tree.
  xdg_.write("vorn/MINE.FIL", "the user's own records");
  build_.write("tree/data/OLD.FIL", "made by an older make run");
  CommandResult clean = make("clean " + build_arg(), "XDG_DATA_HOME=" + shell_word(xdg_.path()));
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_FALSE(build_.exists("tree/vorn"));
  EXPECT_FALSE(build_.exists("tree/CMakeCache.txt"));
  EXPECT_EQ(build_.read("tree/data/OLD.FIL"), "made by an older make run");
  EXPECT_NE(clean.out.find("kept " + build_.at("tree") + "/data"), std::string::npos) << clean.out;
  EXPECT_EQ(xdg_.read("vorn/MINE.FIL"), "the user's own records");
  EXPECT_EQ(file_size(data + "/INVENT.FIL"), kDemoSize);
  EXPECT_EQ(file_size(std::string(kept[1]) + "/INVENT.FIL"), kDemoSize + 96);
}

}  // namespace
}  // namespace vorn::e2e
