// The Misc. menu in a real terminal on the demo file: DOS commands that print and that fail,
// the program's screen given back after each; then the demo file, with records deleted in its
// record file, packed and loaded again, its index created anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;
constexpr int kWaitMs = 10000;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

unsigned u16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

void put_u16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

class MiscInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "vorn-misc-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    std::string cmd = "sh '" VORN_SOURCE_DIR "/examples/make-demo.sh' '" VORN_BINARY "' '" + dir_ +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(fs::exists(dir_ + "/INVENT.FIL"));
  }
  void TearDown() override {
    tmux_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  void start() {
    tmux_ = std::make_unique<Tmux>(80, 25);
    ASSERT_TRUE(tmux_->start(std::string("'") + VORN_BINARY + "' -fINVENT", dir_));
    ASSERT_TRUE(tmux_->wait_for("Records (File/Index): 50/50.", kWaitMs)) << tmux_->screen_text();
  }
  std::string line(int row) { return tmux_->screen()[static_cast<size_t>(row)]; }
  // The program's screen after a command: the prompt on row 24, `first` on row 0, and nothing
  // else but the rules' place (row 23 holds the Num Lock indicator).
  void expect_restored(const std::string& first) {
    EXPECT_EQ(line(24), "Enter command: " + std::string(65, ' '));
    EXPECT_EQ(line(0), first + std::string(80 - first.size(), ' '));
    for (int row = 1; row < 23; ++row) EXPECT_EQ(line(row), std::string(80, ' ')) << row;
  }

  std::string dir_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(MiscInTmux, DosCommandsPrintFailAndTheScreenComesBack) {
  start();
  ASSERT_TRUE(tmux_->send_keys({"/", "m", "d"}));
  ASSERT_TRUE(tmux_->wait_for("Enter command: ", kWaitMs)) << tmux_->screen_text();

  // A command that prints many lines: it runs on the terminal, its output stays until Ret.
  ASSERT_TRUE(tmux_->send_literal("echo printed by dos; seq 1 60"));
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Press <Ret> to return to VORN.", kWaitMs)) << tmux_->screen_text();
  std::string shell_screen = tmux_->screen_text();
  EXPECT_NE(shell_screen.find("\n60"), std::string::npos) << shell_screen;
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Enter command: ", kWaitMs)) << tmux_->screen_text();
  expect_restored("");

  // One that clears the terminal and fails: its status at the top of the screen.
  ASSERT_TRUE(tmux_->send_literal("clear; echo failing; exit 4"));
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Press <Ret> to return to VORN.", kWaitMs)) << tmux_->screen_text();
  EXPECT_NE(tmux_->screen_text().find("failing"), std::string::npos);
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Disk op Error 4", kWaitMs)) << tmux_->screen_text();
  expect_restored("Disk op Error 4");

  // An empty line: back to the Misc. submenu, drawn again.
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Allows the use of DOS commands", kWaitMs)) << tmux_->screen_text();
  EXPECT_NE(line(0).find("VORN MENU"), std::string::npos);
  EXPECT_EQ(line(1).substr(0, 28), "Records (File/Index): 50/50.");
  ASSERT_TRUE(tmux_->send_keys({"q"}));
  ASSERT_TRUE(tmux_->wait_for("Quit VORN (Y/N)? <N>", kWaitMs));
  ASSERT_TRUE(tmux_->send_keys({"y"}));
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
}

TEST_F(MiscInTmux, TheDemoFilePackedAndLoadedAgainWithItsIndexMadeAnew) {
  // Records 2, 5 and 9 deleted in that order, as the record file stores it: each status word
  // names the record deleted before it, the header the last one.
  std::string fil = read_file(dir_ + "/INVENT.FIL");
  const size_t r = u16(fil, 0);
  ASSERT_EQ(u16(fil, 2), 50u);
  unsigned previous = 0;
  for (unsigned n : {2u, 5u, 9u}) {
    put_u16(fil, n * r, 0x8000u | previous);
    previous = n;
  }
  put_u16(fil, 4, previous);
  std::ofstream(dir_ + "/INVENT.FIL", std::ios::binary) << fil;

  start();
  ASSERT_TRUE(tmux_->send_keys({"/", "m", "p"}));
  ASSERT_TRUE(tmux_->wait_for("Enter {drive:} path:", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Pack C:\\INVENT.FIL (Y/N) <Y>", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Reload file and recreate all of its indexes.", kWaitMs))
      << tmux_->screen_text();
  EXPECT_EQ(line(24).substr(0, 43), "47 records in C:\\INVENT.FIL (3 discarded). ");
  EXPECT_EQ(u16(read_file(dir_ + "/INVENT.FIL"), 2), 47u);
  EXPECT_EQ(read_file(dir_ + "/INVENT.BAK"), fil);
  ASSERT_TRUE(tmux_->send_keys({"Space"}));

  // No file is active: the menu opens on Select. Select, File, the same path, the one name.
  ASSERT_TRUE(tmux_->wait_for("You must select or create a file to continue.", kWaitMs))
      << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Enter {drive:} path:", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Ret=select", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Records (File/Index): 47/", kWaitMs)) << tmux_->screen_text();
  // The index is marked not current: '*' after the slash of the status line.
  ASSERT_TRUE(tmux_->send_keys({"/", "c"}));
  ASSERT_TRUE(tmux_->wait_for("Create a new file (screen form", kWaitMs)) << tmux_->screen_text();
  EXPECT_EQ(line(0).substr(0, 12), "INVENT   /*I");

  // Create, Index under the same name and definition: built again on the packed records.
  ASSERT_TRUE(tmux_->send_keys({"i"}));
  ASSERT_TRUE(tmux_->wait_for("Enter name:", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Any modifications (Y/N) <N>", kWaitMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->send_keys({"Enter"}));
  ASSERT_TRUE(tmux_->wait_for("Records (File/Index): 47/47.", kWaitMs)) << tmux_->screen_text();
  EXPECT_EQ(line(0).substr(0, 12), "INVENT   / I");
  ASSERT_TRUE(tmux_->send_keys({"q"}));
  ASSERT_TRUE(tmux_->wait_for("Quit VORN (Y/N)? <N>", kWaitMs));
  ASSERT_TRUE(tmux_->send_keys({"y"}));
  EXPECT_EQ(tmux_->wait_exit(kWaitMs), 0);
  EXPECT_NE(read_file(dir_ + "/INVENT.NDX")[7], '*');
}

}  // namespace
}  // namespace vorn::e2e
