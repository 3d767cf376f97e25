// The real program in a real terminal: an 80x25 tmux pane in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;
// An upper limit, not a delay: the waits return as soon as their condition holds.
constexpr int kWaitMs = 10000;

// Gives each test a scratch directory, used as the program's working directory, and a terminal
// that the test creates itself, through start or directly when it needs another command line.
class VornInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves dir_ empty and tmux_ null, and TearDown still runs, so it must cope with
    // both.
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "vorn-tmux-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
  }
  void TearDown() override {
    // Ends the server before the directory its pane works in is removed.
    tmux_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void start(int cols = 80, int rows = 25) {
    tmux_ = std::make_unique<Tmux>(cols, rows);
    ASSERT_TRUE(tmux_->start(std::string("'") + VORN_BINARY + "'", dir_));
  }
  // Captures the pane anew on each call, so wait for the expected text first. Rows count from 0.
  std::string line(int row) { return tmux_->screen()[static_cast<size_t>(row)]; }

  std::string dir_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(VornInTmux, BannerMenuHelpAndQuit) {
  start();
  ASSERT_TRUE(tmux_->wait_for("* *  VORN  * *", kWaitMs)) << tmux_->screen_text();
  // wait_for accepts the text anywhere; this pins its place. The slice starts one blank early, so
  // the banner itself begins at column 27.
  EXPECT_EQ(line(7).substr(26, 15), " * *  VORN  * *");
  ASSERT_TRUE(tmux_->send_keys({"Space"}));
  // Each key's effect is awaited before the next key is sent, so a failure points at the step that
  // broke.
  ASSERT_TRUE(tmux_->wait_for("You must select or create a file to continue.", kWaitMs));
  EXPECT_EQ(line(3).substr(0, 22), "Create   Select   Quit");

  // Help for the highlighted Select, File; the help file lies beside the program.
  ASSERT_TRUE(tmux_->send_keys({"?"}));
  ASSERT_TRUE(tmux_->wait_for("Press <Space> to return", kWaitMs)) << tmux_->screen_text();
  EXPECT_NE(line(13).find("SELECT FILE"), std::string::npos);
  ASSERT_TRUE(tmux_->send_keys({"Space"}));
  ASSERT_TRUE(tmux_->wait_for("Select a drive and path", kWaitMs));

  ASSERT_TRUE(tmux_->send_keys({"q"}));
  ASSERT_TRUE(tmux_->wait_for("Quit VORN (Y/N)? <N>", kWaitMs));
  ASSERT_TRUE(tmux_->send_keys({"y"}));
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
}

TEST_F(VornInTmux, TheTerminalIsUsableAfterQuitting) {
  tmux_ = std::make_unique<Tmux>(80, 25);
  // A shell runs VORN, then reads a line typed after it: it must echo in cooked mode again.
  ASSERT_TRUE(tmux_->start(
      std::string("'") + VORN_BINARY + "'; printf 'back:'; read answer; echo \"got=$answer\"",
      dir_));
  ASSERT_TRUE(tmux_->wait_for("VORN", kWaitMs));
  ASSERT_TRUE(tmux_->send_keys({"Space", "q", "y"}));
  // The shell prints this only once VORN has ended, so what is typed next goes to read and not to
  // the program.
  ASSERT_TRUE(tmux_->wait_for("back:", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_literal("hello"));
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("got=hello", kWaitMs)) << tmux_->screen_text();
  // This is the status of the final echo, not of VORN.
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
}

TEST_F(VornInTmux, ASmallTerminalShowsItsNoticeUntilItGrows) {
  start(70, 20);
  ASSERT_TRUE(tmux_->wait_for("80x25", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->resize(80, 25));
  // No key is sent after the resize: growing the window alone must bring up the banner.
  ASSERT_TRUE(tmux_->wait_for("* *  VORN  * *", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Space", "q", "y"}));
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
}

TEST_F(VornInTmux, APlayedScriptHandsOverToTheTerminal) {
  // The script ends the start-up wait and opens Create; then the user's keys take over.
  { std::ofstream(dir_ + "/start.keys") << "<Space>/c"; }
  tmux_ = std::make_unique<Tmux>(80, 25);
  // The relative script name resolves because the command runs in dir_, where the file was written
  // before the start.
  ASSERT_TRUE(tmux_->start(std::string("'") + VORN_BINARY + "' --play start.keys", dir_));
  // The test has typed nothing yet, so reaching this screen is the script's work; the q below is
  // the first key from the terminal.
  ASSERT_TRUE(tmux_->wait_for("Create a new file (screen form", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"q"}));
  ASSERT_TRUE(tmux_->wait_for("Quit VORN (Y/N)? <N>", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"y"}));
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
}

}  // namespace
}  // namespace vorn::e2e
