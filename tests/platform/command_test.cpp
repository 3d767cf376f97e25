// The command interpreter: exit status, working directory, the terminal handover and the batch
// rule that a command sees /dev/null.
#include "platform/command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/platform_fixtures.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::EnvVar;
using testing::read_host;
using testing::write_host;
using TempDir = testing::HostDir;

// Records the handover; `suspended` tells whether the command ran with the terminal given away.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(bool batch) : batch_(batch) {}
  void present(const Screen&, bool) override {}
  bool key_waiting(bool) override { return false; }
  bool wait_for_key(int) override { return false; }
  KeyEvent take_key() override { return {}; }
  bool shift_held() override { return false; }
  void beep() override {}
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  bool batch() const override { return batch_; }
  int suspends = 0;
  int resumes = 0;

 private:
  bool batch_;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp.path.empty()); }
  TempDir tmp;
  EnvVar comspec{"COMSPEC", std::nullopt};
  EnvVar shell{"SHELL", std::nullopt};
};

TEST_F(CommandTest, ExitStatusAndHandover) {
  struct Case {
    const char* line;
    int status;
  };
  const Case cases[] = {{"true", 0}, {"exit 3", 3}, {"false", 1}, {"kill -TERM $$", 128 + 15}};
  for (const Case& c : cases) {
    FakeTerminal term(false);
    EXPECT_EQ(run_command(c.line, tmp.path, term), c.status) << c.line;
    EXPECT_EQ(term.suspends, 1);
    EXPECT_EQ(term.resumes, 1);
  }
}

TEST_F(CommandTest, RunsInTheHostDirectory) {
  FakeTerminal term(false);
  EXPECT_EQ(run_command("pwd > here.txt", tmp.path, term), 0);
  EXPECT_EQ(read_host(tmp.path + "/here.txt"), fs::canonical(tmp.path).string() + "\n");
  EXPECT_NE(fs::current_path(), fs::canonical(tmp.path));  // the program's own is untouched
}

TEST_F(CommandTest, CannotStart) {
  FakeTerminal term(false);
  EXPECT_EQ(run_command("true", tmp.path + "/missing", term), -1);
  EXPECT_EQ(term.resumes, term.suspends);
  EnvVar bad("COMSPEC", tmp.path + "/no-such-shell");
  EXPECT_EQ(run_command("true", tmp.path, term), -1);
  EXPECT_EQ(term.resumes, term.suspends);
}

TEST_F(CommandTest, BatchCommandSeesDevNull) {
  const std::string line =
      "for f in 0 1 2; do [ \"$(readlink /proc/$$/fd/$f)\" = /dev/null ] || exit 1; done";
  FakeTerminal batch(true);
  EXPECT_EQ(run_command(line, tmp.path, batch), 0);

  // Outside a batch run the command has the program's own standard output.
  FakeTerminal term(false);
  EXPECT_EQ(run_command("l=$(readlink /proc/$$/fd/1); echo \"$l\" > out.txt", tmp.path, term), 0);
  std::error_code ec;
  fs::path own = fs::read_symlink("/proc/self/fd/1", ec);
  EXPECT_EQ(read_host(tmp.path + "/out.txt"), own.string() + "\n");
}

TEST_F(CommandTest, InterpreterGetsTheLineAsOneArgument) {
  // A stand-in interpreter that records its arguments, one per line.
  std::string fake = tmp.path + "/fake-sh";
  { std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > args.txt\n"; }
  ::chmod(fake.c_str(), 0755);
  struct Case {
    std::optional<std::string> comspec, shell;
  };
  const Case cases[] = {{fake, "/bin/false"}, {std::nullopt, fake}, {"", fake}};
  for (const Case& c : cases) {
    EnvVar cs("COMSPEC", c.comspec), sh("SHELL", c.shell);
    FakeTerminal term(false);
    fs::remove(tmp.path + "/args.txt");
    EXPECT_EQ(run_command("dir *.fil; echo \"x y\"", tmp.path, term), 0);
    EXPECT_EQ(read_host(tmp.path + "/args.txt"), "[-c]\n[dir *.fil; echo \"x y\"]\n");
  }
}

// A line that starts like an option is still the command to run, never options of the
// interpreter (which would run nothing, or something else).
TEST_F(CommandTest, ALineThatLooksLikeAnOptionIsTheCommand) {
  fs::create_directory(tmp.path + "/bin");
  for (const char* name : {"-mark", "+mark"}) {
    std::string tool = tmp.path + "/bin/" + name;
    { std::ofstream(tool) << "#!/bin/sh\necho \"$0 $*\" > \"$PWD/ran.txt\"\n"; }
    ::chmod(tool.c_str(), 0755);
  }
  EnvVar path("PATH", tmp.path + "/bin:/usr/bin:/bin");
  for (const std::string name : {"-mark", "+mark"}) {
    FakeTerminal term(false);
    fs::remove(tmp.path + "/ran.txt");
    EXPECT_EQ(run_command(name + " a b", tmp.path, term), 0) << name;
    EXPECT_EQ(read_host(tmp.path + "/ran.txt"), tmp.path + "/bin/" + name + " a b\n") << name;
  }
}

// A program may be started with child statuses thrown away (SIGCHLD ignored, which exec keeps):
// the command's own status is still the result.
TEST_F(CommandTest, StatusIsKeptWhenStartedWithChildStatusesIgnored) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGCHLD, &ignore, &old);
  FakeTerminal term(false);
  EXPECT_EQ(run_command("true", tmp.path, term), 0);
  EXPECT_EQ(run_command("exit 3", tmp.path, term), 3);
  sigaction(SIGCHLD, &old, nullptr);
}

}  // namespace
}  // namespace vorn
