// The curses terminal in a real terminal: keys typed into a tmux pane running keyecho must
// arrive as the PC keys, and the screen must reach the terminal in its colours and glyphs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/tmux.h"

namespace vorn::e2e {
namespace {

const std::string kKeyEcho = std::string(VORN_TOOLS_DIR) + "/keyecho";
constexpr int kStartMs = 10000;
constexpr int kKeyMs = 3000;

struct Echo {
  int ext;
  int code;
  int shift;
};

class KeyEcho : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }

  void start(int cols = 80, int rows = 25) {
    tmux_ = std::make_unique<Tmux>(cols, rows);
    ASSERT_TRUE(tmux_->start(kKeyEcho, "/"));
  }

  void start_ready() {
    start();
    ASSERT_TRUE(tmux_->wait_for("keyecho ready", kStartMs)) << tmux_->screen_text();
  }

  // The line keyecho shows for the next key; key lines start a row, hence the line break.
  std::string next_line(Echo e) {
    return "\n" + std::to_string(++keys_) + ": ext=" + std::to_string(e.ext) +
           " code=" + std::to_string(e.code) + " shift=" + std::to_string(e.shift) + " ";
  }

  bool expect_echo(Echo e) {
    std::string line = next_line(e);
    bool ok = tmux_->wait_for(line, kKeyMs);
    EXPECT_TRUE(ok) << "expected" << line << "\n" << tmux_->screen_text();
    return ok;
  }

  std::unique_ptr<Tmux> tmux_;
  int keys_ = 0;
};

struct NamedKey {
  const char* tmux_name;
  Echo echo;
};

// tmux sends each of these in the form xterm uses.
const NamedKey kNamedKeys[] = {
    {"F1", {1, 59, 0}},      {"F2", {1, 60, 0}},      {"F3", {1, 61, 0}},
    {"F4", {1, 62, 0}},      {"F5", {1, 63, 0}},      {"F6", {1, 64, 0}},
    {"F7", {1, 65, 0}},      {"F8", {1, 66, 0}},      {"F9", {1, 67, 0}},
    {"F10", {1, 68, 0}},     {"S-F1", {1, 84, 1}},    {"S-F6", {1, 89, 1}},
    {"C-F1", {1, 94, 0}},    {"C-F10", {1, 103, 0}},  {"M-F1", {1, 104, 0}},
    {"M-F10", {1, 113, 0}},  {"M-h", {1, 35, 0}},     {"M-c", {1, 46, 0}},
    {"M-a", {1, 30, 0}},     {"C-Left", {1, 115, 0}}, {"C-Right", {1, 116, 0}},
    {"C-Home", {1, 119, 0}}, {"C-End", {1, 117, 0}},  {"Home", {1, 71, 0}},
    {"End", {1, 79, 0}},     {"Up", {1, 72, 0}},      {"Down", {1, 80, 0}},
    {"Left", {1, 75, 0}},    {"Right", {1, 77, 0}},   {"PPage", {1, 73, 0}},
    {"NPage", {1, 81, 0}},   {"IC", {1, 82, 0}},      {"DC", {1, 83, 0}},
    {"BSpace", {0, 8, 0}},   {"Enter", {0, 13, 0}},   {"Tab", {0, 9, 0}},
    {"Space", {0, 32, 0}},   {"C-c", {0, 3, 0}},      {"C-z", {0, 26, 0}},
    {"C-\\", {0, 28, 0}},    {"C-s", {0, 19, 0}},     {"C-p", {0, 16, 0}},
};

TEST_F(KeyEcho, NamedKeysArriveAsPcKeys) {
  start_ready();
  for (const NamedKey& k : kNamedKeys) {
    SCOPED_TRACE(k.tmux_name);
    ASSERT_TRUE(tmux_->send_keys({k.tmux_name}));
    if (!expect_echo(k.echo)) return;  // the count is off from here on
  }
}

TEST_F(KeyEcho, TypedTextArrivesAsCp437) {
  start_ready();
  tmux_->send_literal("a");
  expect_echo({0, 'a', 0});
  tmux_->send_literal("+");  // the main '+', which needs Shift on a PC keyboard
  expect_echo({0, '+', 1});
  tmux_->send_literal("\xc3\xa9");  // é
  expect_echo({0, 130, 0});
  tmux_->send_literal("\xe2\x94\x80");  // ─
  expect_echo({0, 196, 0});
  tmux_->send_literal(
      "\xe2\x82\xac"
      "b");  // € has no CP437 code and is dropped
  expect_echo({0, 'b', 0});
}

// An Esc with nothing after it is the key, long before curses' usual second of doubt.
TEST_F(KeyEcho, EscAloneArrivesPromptly) {
  start_ready();
  auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(tmux_->send_keys({"Escape"}));
  ASSERT_TRUE(expect_echo({0, 27, 0}));
  auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 600);
}

TEST_F(KeyEcho, QuitEndsWithStatusZero) {
  start_ready();
  tmux_->send_literal("q");
  EXPECT_EQ(tmux_->wait_exit(kStartMs), 0);
}

// Without a usable terminal the program says why and stops, leaving nothing behind.
TEST_F(KeyEcho, RefusesWhatIsNoUsableTerminal) {
  struct Refusal {
    std::string command;
    const char* message;
  };
  const Refusal refusals[] = {
      {kKeyEcho + " < /dev/null", "keyecho: standard input and output must be a terminal"},
      {"TERM=no-such-terminal " + kKeyEcho,
       "keyecho: cannot use the terminal type no-such-terminal"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.command);
    tmux_ = std::make_unique<Tmux>();
    ASSERT_TRUE(tmux_->start(r.command, "/"));
    EXPECT_EQ(tmux_->wait_exit(kStartMs), 2);
    EXPECT_NE(tmux_->screen_text().find(r.message), std::string::npos) << tmux_->screen_text();
  }
}

// After the program the shell gets its terminal back as it was: cooked, echoing, with
// signals, and with the cursor shown.
TEST_F(KeyEcho, EndingGivesTheTerminalBack) {
  tmux_ = std::make_unique<Tmux>();
  ASSERT_TRUE(tmux_->start(kKeyEcho +
                               "; echo; echo \"modes: $(stty -a | tr ' ;' '\\n\\n' | grep -E "
                               "'^-?(isig|icanon|echo|icrnl|ixon|opost)$' | tr '\\n' ' ')\"",
                           "/"));
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kStartMs)) << tmux_->screen_text();
  tmux_->send_literal("q");
  ASSERT_TRUE(tmux_->wait_for("modes: ", kStartMs)) << tmux_->screen_text();
  std::string text = tmux_->screen_text();
  std::string modes = text.substr(text.find("modes: "));
  modes = " " + modes.substr(7, modes.find('\n') - 7);
  for (const char* mode : {"isig", "icanon", "echo", "icrnl", "ixon", "opost"}) {
    EXPECT_NE(modes.find(std::string(" ") + mode + " "), std::string::npos) << mode << modes;
  }
  EXPECT_TRUE(tmux_->cursor().visible);
}

TEST_F(KeyEcho, CellsReachTheTerminalInTheirColoursAndGlyphs) {
  start_ready();
  std::vector<std::string> rows = tmux_->screen();
  // The box corners and the smiley in CP437; code 0 shows as a blank.
  EXPECT_EQ(rows[1].substr(0, 4), "BRYG");
  EXPECT_NE(rows[1].find("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x98\xba"), std::string::npos)
      << rows[1];
  EXPECT_NE(rows[1].find("| |"), std::string::npos) << rows[1];

  auto cells = tmux_->styled_screen();
  const auto& r = cells[1];
  EXPECT_EQ(r[0].fg, 4) << "PC blue is the terminal's blue";
  EXPECT_EQ(r[1].fg, 1) << "PC red is the terminal's red";
  // Bright yellow on blue: colour 11, or bold yellow where only 8 colours exist.
  EXPECT_TRUE(r[2].fg == 11 || (r[2].fg == 3 && r[2].bold)) << r[2].fg;
  EXPECT_EQ(r[2].bg, 4);
  // Attribute bit 7 is a bright background (bright red here), never blinking.
  EXPECT_TRUE(r[3].bg == 9 || r[3].bg == 1) << r[3].bg;
  EXPECT_EQ(r[3].fg == -1 ? 7 : r[3].fg, 7);
  // The normal attribute is light grey on black.
  EXPECT_TRUE(r[5].bg == 0 || r[5].bg == -1) << r[5].bg;
}

TEST_F(KeyEcho, CursorFollowsTheScreenAndCanBeHidden) {
  start_ready();
  Tmux::Cursor c = tmux_->cursor();
  EXPECT_EQ(c.row, 0);
  EXPECT_EQ(c.col, 33);
  EXPECT_TRUE(c.visible);
  tmux_->send_literal("h");
  expect_echo({0, 'h', 0});
  EXPECT_FALSE(tmux_->cursor().visible);
}

// A child gets the terminal as a shell expects it, and the program's screen and raw keys come
// back afterwards.
TEST_F(KeyEcho, SuspendHandsTheTerminalToAChildAndResumeRepaints) {
  start_ready();
  tmux_->send_literal("s");
  ASSERT_TRUE(tmux_->wait_for("child is running", kKeyMs)) << tmux_->screen_text();
  tmux_->send_literal("abc");
  ASSERT_TRUE(tmux_->wait_for("abc", kKeyMs)) << "typed text echoes\n" << tmux_->screen_text();
  tmux_->send_keys({"Enter"});
  ASSERT_TRUE(tmux_->wait_for("child got abc", kKeyMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kKeyMs)) << tmux_->screen_text();
  EXPECT_EQ(tmux_->screen_text().find("child"), std::string::npos) << tmux_->screen_text();
  EXPECT_NE(tmux_->screen_text().find("\n1: ext=0 code=115 shift=0"), std::string::npos);
  ++keys_;
  tmux_->send_keys({"F3"});
  expect_echo({1, 61, 0});
}

TEST_F(KeyEcho, SmallPaneShowsTheNoticeUntilLargeEnough) {
  start(60, 20);
  ASSERT_TRUE(tmux_->wait_for("VORN needs a terminal of at least", kStartMs))
      << tmux_->screen_text();
  EXPECT_EQ(tmux_->screen_text().find("keyecho ready"), std::string::npos);
  // A key typed at the notice is not for the program, which cannot be seen.
  tmux_->send_literal("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(tmux_->resize(80, 25));
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kKeyMs)) << tmux_->screen_text();
  EXPECT_EQ(tmux_->screen_text().find("VORN needs"), std::string::npos);
  tmux_->send_keys({"F1"});
  expect_echo({1, 59, 0});
}

TEST_F(KeyEcho, SizeIsTheTerminalsNotTheEnvironments) {
  tmux_ = std::make_unique<Tmux>();
  ASSERT_TRUE(tmux_->start(kKeyEcho, "/", {{"LINES", "20"}, {"COLUMNS", "60"}}));
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kStartMs)) << tmux_->screen_text();
}

TEST_F(KeyEcho, ShrinkingShowsTheNoticeAndGrowingRepaints) {
  start_ready();
  tmux_->send_keys({"F2"});
  expect_echo({1, 60, 0});
  ASSERT_TRUE(tmux_->resize(80, 24));
  ASSERT_TRUE(tmux_->wait_for("VORN needs a terminal", kKeyMs)) << tmux_->screen_text();
  ASSERT_TRUE(tmux_->resize(100, 30));
  ASSERT_TRUE(tmux_->wait_for("keyecho ready", kKeyMs)) << tmux_->screen_text();
  std::string text = tmux_->screen_text();
  EXPECT_NE(text.find("\n1: ext=1 code=60 shift=0"), std::string::npos) << text;
  EXPECT_EQ(text.find("VORN needs"), std::string::npos) << text;
}

}  // namespace
}  // namespace vorn::e2e
