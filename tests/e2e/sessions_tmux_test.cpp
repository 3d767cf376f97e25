// Two sessions on one file, and a terminal closed under the program, in real terminals: the
// second session is refused and the first loses nothing; a pane closed during Add leaves the
// file and its index sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scratch.h"
#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

constexpr int kWaitMs = 10000;

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    scratch_ = std::make_unique<ScratchDir>("vorn-sessions");
    dir_ = scratch_->path();
    // SALES: NAME (A, 10), indexed on it.
    write("design.keys",
          "<Space>/cf<Ret>SALES<Ret>nn<Down><Down><F7>NAME<Ret>a<Right><F8>10<Ret><Ret>"
          "<F10><Ret>1<Ret>10<Ret>y<Ret><Ret><Ret>qy");
    ASSERT_EQ(run("--batch --play design.keys"), 0);
  }
  void TearDown() override {
    first_.reset();
    second_.reset();
    scratch_.reset();
  }

  void write(const std::string& name, const std::string& text) const {
    scratch_->write(name, text);
  }
  std::string read(const std::string& name) const { return scratch_->read(name); }
  int run(const std::string& args) const {
    std::string cmd =
        "cd '" + dir_ + "' && '" VORN_BINARY "' " + args + " </dev/null >out.txt 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // vorn --check SALES: its status; its output in *out.
  int check(std::string* out) const {
    int rc = run("--check SALES");
    *out = read("out.txt");
    return rc;
  }
  std::unique_ptr<Tmux> start() const {
    auto t = std::make_unique<Tmux>(80, 25);
    EXPECT_TRUE(t->start(std::string("'") + VORN_BINARY + "' -fSALES", dir_));
    return t;
  }
  // The names of the live records, in record order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::string f = read("SALES.FIL");
    for (size_t at = 14; at + 14 <= f.size(); at += 14) {
      if (f[at] == 0 && f[at + 1] == 0) out.push_back(std::string(f.c_str() + at + 2));
    }
    return out;
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::string dir_;
  std::unique_ptr<Tmux> first_, second_;
};

TEST_F(Sessions, ASecondSessionIsRefusedAndTheFirstLosesNothing) {
  first_ = start();
  ASSERT_TRUE(first_->wait_for("Records (File/Index): 0/0.", kWaitMs)) << first_->screen_text();
  ASSERT_TRUE(first_->send_keys({"/", "a", "n"}));
  ASSERT_TRUE(first_->wait_for("ADD RECORDS", kWaitMs));
  ASSERT_TRUE(first_->send_literal("ALPHA"));
  ASSERT_TRUE(first_->send_keys({"F10"}));
  ASSERT_TRUE(first_->wait_for("[    2]", kWaitMs)) << first_->screen_text();

  // The second session names the same file: it is told, and the file is not made active.
  second_ = start();
  ASSERT_TRUE(second_->wait_for("File is in use by another session.", kWaitMs))
      << second_->screen_text();
  EXPECT_EQ(second_->screen()[24].substr(0, 52),
            "File is in use by another session.  Press space bar.");
  // Acknowledged, then the start-up's wait without a file.
  ASSERT_TRUE(second_->send_keys({"Space"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(second_->send_keys({"Space"}));
  ASSERT_TRUE(second_->wait_for("You must select or create a file to continue.", kWaitMs))
      << second_->screen_text();
  // Choosing it again in the Select menu is refused the same way.
  ASSERT_TRUE(second_->send_keys({"/", "s", "f", "Enter"}));
  ASSERT_TRUE(second_->wait_for("Ret=select", kWaitMs)) << second_->screen_text();
  ASSERT_TRUE(second_->send_keys({"Enter"}));
  ASSERT_TRUE(second_->wait_for("File is in use by another session.", kWaitMs))
      << second_->screen_text();
  ASSERT_TRUE(second_->send_keys({"Space", "q", "y"}));
  EXPECT_EQ(second_->wait_exit(kWaitMs), 0);

  // The first goes on as if nothing had happened.
  ASSERT_TRUE(first_->send_literal("BRAVO"));
  ASSERT_TRUE(first_->send_keys({"F10"}));
  ASSERT_TRUE(first_->wait_for("[    3]", kWaitMs)) << first_->screen_text();
  ASSERT_TRUE(first_->send_keys({"F10"}));
  ASSERT_TRUE(first_->wait_for("Records (File/Index): 2/2.", kWaitMs)) << first_->screen_text();
  ASSERT_TRUE(first_->send_keys({"q", "y"}));
  EXPECT_EQ(first_->wait_exit(kWaitMs), 0);

  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "BRAVO"}));
  std::string out;
  EXPECT_EQ(check(&out), 0) << out;
  EXPECT_NE(out.find("index SALES exact, 2 keys"), std::string::npos) << out;
}

TEST_F(Sessions, ClosingThePaneDuringAddLeavesTheFileAndIndexSound) {
  first_ = start();
  ASSERT_TRUE(first_->wait_for("Records (File/Index): 0/0.", kWaitMs)) << first_->screen_text();
  ASSERT_TRUE(first_->send_keys({"/", "a", "n"}));
  ASSERT_TRUE(first_->wait_for("ADD RECORDS", kWaitMs));
  for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"}) {
    ASSERT_TRUE(first_->send_literal(name));
    ASSERT_TRUE(first_->send_keys({"F10"}));
  }
  ASSERT_TRUE(first_->wait_for("[    4]", kWaitMs)) << first_->screen_text();
  // Half a record typed, then the terminal goes away (tmux hangs up the pane).
  ASSERT_TRUE(first_->send_literal("DEL"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  first_.reset();

  // The program ends the add as Esc would, saves and lets go of the file.
  std::string out;
  int rc = -1;
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    rc = check(&out);
    if (out.find("in use by another session") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("index SALES exact, 3 keys"), std::string::npos) << out;
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
}

}  // namespace
}  // namespace vorn::e2e
