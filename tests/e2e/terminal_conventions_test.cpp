// What users expect of any terminal program: a terminal that cannot show the screen is refused
// with a reason, NO_COLOR takes every colour away, and Ctrl-Z stops the program until the
// shell's fg brings its screen back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/scratch.h"
#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

constexpr int kWaitMs = 10000;
const std::string kVorn = shell_word(VORN_BINARY);

TEST(Terminal, OneThatCannotMoveTheCursorIsRefusedWithStatus2) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  struct Refusal {
    std::string command;
    const char* message;
  };
  const Refusal refusals[] = {
      {"TERM=dumb " + kVorn, "vorn: the terminal type dumb cannot move the cursor"},
      {"env -u TERM " + kVorn, "vorn: TERM is not set"},
      {"TERM= " + kVorn, "vorn: TERM is not set"},
      {"TERM=no-such-terminal " + kVorn, "vorn: cannot use the terminal type no-such-terminal"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.command);
    Tmux tmux;
    ASSERT_TRUE(tmux.start(r.command, "/"));
    EXPECT_EQ(tmux.wait_exit(kWaitMs), 2);
    EXPECT_NE(tmux.screen_text().find(r.message), std::string::npos) << tmux.screen_text();
  }
}

// Every attribute byte of every logged screen, as the hexadecimal pairs of the log.
std::vector<std::string> logged_attributes(const std::string& log) {
  std::vector<std::string> lines = lines_of(log);
  std::vector<std::string> attrs;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("--- screen", 0) != 0) continue;
    for (size_t r = i + 26; r < i + 51 && r < lines.size(); ++r) {
      for (size_t c = 0; c + 1 < lines[r].size(); c += 2) attrs.push_back(lines[r].substr(c, 2));
    }
  }
  return attrs;
}

// The menu and the parameter editor, in the colours of -c>1 (bright yellow on blue).
TEST(NoColor, LeavesOnlyThePlainAttributesAndKeepsTheChosenColours) {
  struct Case {
    const char* env;
    bool plain;
  };
  const Case cases[] = {
      {"NO_COLOR=1", true}, {"NO_COLOR=no", true}, {"NO_COLOR=", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    ScratchDir dir;
    dir.write("k", "<Space><Snap>p<Snap><Esc>qy");
    CommandResult r =
        run_shell("cd " + shell_word(dir.path()) + " && env -u NO_COLOR " + c.env + " " + kVorn +
                  " '-c>1' --batch --play k --screen-log log" + " --screen-attrs");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = dir.read("log");
    std::vector<std::string> attrs = logged_attributes(log);
    ASSERT_EQ(attrs.size(), 3u * 25 * 80) << "the menu, the editor and the final screen";
    bool coloured = false, other = false;
    for (const std::string& a : attrs) {
      if (a == "1E" || a == "E1") coloured = true;
      if (a != "07" && a != "70") other = true;
    }
    EXPECT_EQ(other, !c.plain);
    EXPECT_EQ(coloured, !c.plain);
    // The editor still shows the colours chosen, so a parameter file saved keeps them.
    EXPECT_NE(log.find("D. Colors (bg fg)   : 1 >"), std::string::npos) << log;
  }
}

TEST(NoColor, TheTerminalIsGivenNoColour) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  for (bool no_color : {true, false}) {
    SCOPED_TRACE(no_color ? "NO_COLOR=1" : "colours");
    ScratchDir dir;
    Tmux tmux;
    ASSERT_TRUE(
        tmux.start(std::string(no_color ? "NO_COLOR=1 " : "") + kVorn + " '-c>1'", dir.path()));
    ASSERT_TRUE(tmux.wait_for("* *  VORN  * *", kWaitMs)) << tmux.screen_text();
    ASSERT_TRUE(tmux.send_keys({"Space"}));
    ASSERT_TRUE(tmux.wait_for("Create   Select   Quit", kWaitMs)) << tmux.screen_text();
    int coloured = 0, reversed = 0;
    for (const auto& row : tmux.styled_screen()) {
      for (const Tmux::Cell& cell : row) {
        if (cell.fg >= 0 || cell.bg >= 0) ++coloured;
        if (cell.reverse) ++reversed;
      }
    }
    if (no_color) {
      EXPECT_EQ(coloured, 0);
      EXPECT_GT(reversed, 0) << "the title and the highlight are still reversed";
    } else {
      EXPECT_GT(coloured, 0);
    }
    ASSERT_TRUE(tmux.send_keys({"q", "y"}));
    EXPECT_EQ(tmux.wait_exit(kWaitMs), 0);
  }
}

// An interactive shell with job control in the pane, VORN started from it.
class Suspend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_shell("command -v bash").status != 0) GTEST_SKIP() << "bash is not installed";
    tmux_ = std::make_unique<Tmux>();
    ASSERT_TRUE(tmux_->start("exec bash --norc --noprofile -i", dir_.path(),
                             {{"PS1", "shell> "}, {"HISTFILE", "/dev/null"}}));
    ASSERT_TRUE(tmux_->wait_for("shell> ", kWaitMs)) << tmux_->screen_text();
  }
  void type_line(const std::string& line) {
    ASSERT_TRUE(tmux_->send_literal(line));
    ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  }

  ScratchDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(Suspend, CtrlZStopsTheProgramAndFgBringsItsScreenBack) {
  type_line(kVorn);
  ASSERT_TRUE(tmux_->wait_for("* *  VORN  * *", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Space", "/", "c"}));
  ASSERT_TRUE(tmux_->wait_for("Create a new file (screen form", kWaitMs)) << tmux_->screen_text();
  std::vector<std::string> before = tmux_->screen();

  ASSERT_TRUE(tmux_->send_keys({"C-z"}));
  ASSERT_TRUE(tmux_->wait_for("Stopped", kWaitMs)) << tmux_->screen_text();
  // The shell has the terminal, in its own modes: it runs commands and echoes.
  type_line("echo shell-$((40 + 2))");
  ASSERT_TRUE(tmux_->wait_for("shell-42", kWaitMs)) << tmux_->screen_text();

  type_line("fg");
  ASSERT_TRUE(tmux_->wait_for("   VORN MENU   ", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->wait_for("Create a new file (screen form", kWaitMs));
  EXPECT_EQ(tmux_->screen(), before);
  // The keys are the program's again, and in raw mode.
  ASSERT_TRUE(tmux_->send_keys({"Right"}));
  ASSERT_TRUE(tmux_->wait_for("Select a drive and path", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"q", "y"}));
  ASSERT_TRUE(tmux_->wait_for("shell> ", kWaitMs)) << tmux_->screen_text();
  type_line("echo status=$?");
  EXPECT_TRUE(tmux_->wait_for("status=0", kWaitMs)) << tmux_->screen_text();
}

// Ctrl-Z while a child has the terminal stops the child and the program together; fg gives
// the terminal back to the child as it was, and the program's screen comes back only when the
// child is done. (keyecho's 's' runs a shell that reads one line.)
TEST_F(Suspend, CtrlZInAChildLeavesTheTerminalToTheChildAfterFg) {
  type_line(shell_word(std::string(VORN_TOOLS_DIR) + "/keyecho"));
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_literal("s"));
  ASSERT_TRUE(tmux_->wait_for("child is running", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"C-z"}));
  ASSERT_TRUE(tmux_->wait_for("Stopped", kWaitMs)) << tmux_->screen_text();
  type_line("fg");
  // The child reads its line in the terminal's cooked mode, not the program's raw one.
  ASSERT_TRUE(tmux_->send_literal("abc"));
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("child got abc", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_literal("q"));
  ASSERT_TRUE(tmux_->wait_for("shell> ", kWaitMs)) << tmux_->screen_text();
}

}  // namespace
}  // namespace vorn::e2e
