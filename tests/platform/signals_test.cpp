// The signals that end the program, turned into Esc keys and then a stop that carries them.
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <string>

#include "platform/key_script.h"
#include "platform/keys.h"
#include "platform/script_terminal.h"

namespace vorn {
namespace {

// A pipe that stands in for the signal descriptor: each record written is one signal.
struct FakeSignals {
  FakeSignals() {
    EXPECT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~FakeSignals() {
    close(fds[0]);
    close(fds[1]);
  }
  void send(int sig) {
    signalfd_siginfo info{};
    info.ssi_signo = static_cast<uint32_t>(sig);
    EXPECT_EQ(write(fds[1], &info, sizeof info), static_cast<ssize_t>(sizeof info));
  }
  int fds[2];
};

ScriptTerminal script(const std::string& keys) {
  std::string error;
  return ScriptTerminal(*parse_key_script(keys, &error), nullptr);
}

TEST(SignalTerminal, KeysComeFromTheTerminalUntilASignalThenEscUntilTheStop) {
  FakeSignals sig;
  ScriptTerminal inner = script("ab");
  SignalTerminal t(inner, sig.fds[0], 3);
  ASSERT_TRUE(t.wait_for_key(0));
  EXPECT_EQ(t.take_key().code, 'a');
  EXPECT_EQ(t.ending_signal(), 0);
  EXPECT_FALSE(t.key_waiting(true));  // the script's keys are not typed ahead

  sig.send(SIGTERM);
  // A poll between records sees the Esc, so that a long operation stops too.
  EXPECT_TRUE(t.key_waiting(true));
  EXPECT_EQ(t.ending_signal(), SIGTERM);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(t.wait_for_key(-1));
    KeyEvent k = t.take_key();
    EXPECT_EQ(k.code, KEY_ESC);
    EXPECT_FALSE(k.extended);
  }
  try {
    t.take_key();
    FAIL() << "no stop";
  } catch (const PowerOff& off) {
    EXPECT_EQ(off.exit_status, 128 + SIGTERM);
    EXPECT_EQ(off.signal, SIGTERM);
  }
  // The saves after the stop get blanks for their messages, and are stopped in their turn.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.take_key().code, ' ');
  EXPECT_THROW(t.take_key(), PowerOff);
}

// A terminal whose user has gone: it says so, and has no keys.
struct GoneTerminal : Terminal {
  bool watched = false;
  void present(const Screen&, bool) override {}
  bool key_waiting(bool) override { return false; }
  bool wait_for_key(int) override { return false; }
  KeyEvent take_key() override { return {}; }
  bool shift_held() override { return false; }
  void beep() override {}
  void suspend() override {}
  void resume() override {}
  void watch_hang_up() override { watched = true; }
  bool hung_up() const override { return watched; }
};

TEST(SignalTerminal, AHungUpTerminalEndsTheProgramAsAHangUpSignalDoes) {
  GoneTerminal inner;
  SignalTerminal t(inner, -1, 1);
  EXPECT_TRUE(inner.watched);
  ASSERT_TRUE(t.wait_for_key(-1));
  EXPECT_EQ(t.ending_signal(), SIGHUP);
  EXPECT_EQ(t.take_key().code, KEY_ESC);
  try {
    t.take_key();
    FAIL() << "no stop";
  } catch (const PowerOff& off) {
    EXPECT_EQ(off.exit_status, 128 + SIGHUP);
  }
}

TEST(SignalWatch, TheEndingSignalsAreReadNotActedOn) {
  std::unique_ptr<SignalWatch> watch = SignalWatch::install();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(*watch->arrived(), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_NE(*watch->arrived(), 0);
  signalfd_siginfo info{};
  ASSERT_EQ(read(watch->fd(), &info, sizeof info), static_cast<ssize_t>(sizeof info));
  EXPECT_EQ(info.ssi_signo, static_cast<uint32_t>(SIGTERM));
  // One that comes as the program ends is taken as well: the process lives on.
  ASSERT_EQ(raise(SIGHUP), 0);
  watch.reset();
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGHUP));
}

TEST(SignalWatch, ASignalIgnoredAtTheStartStaysIgnored) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &old), 0);
  {
    std::unique_ptr<SignalWatch> watch = SignalWatch::install();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(*watch->arrived(), 0);
  }
  struct sigaction after {};
  sigaction(SIGHUP, &old, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(SignalTerminal, WithTheWatchsFlagASignalIsSeenAtTheNextLook) {
  std::unique_ptr<SignalWatch> watch = SignalWatch::install();
  ASSERT_NE(watch, nullptr);
  ScriptTerminal inner = script("abc");
  SignalTerminal t(inner, watch->fd(), 1, watch->arrived());
  ASSERT_TRUE(t.wait_for_key(0));
  EXPECT_EQ(t.take_key().code, 'a');
  ASSERT_TRUE(t.wait_for_key(0));
  EXPECT_EQ(t.take_key().code, 'b');
  ASSERT_EQ(raise(SIGINT), 0);
  ASSERT_TRUE(t.wait_for_key(0));
  EXPECT_EQ(t.take_key().code, KEY_ESC);
  EXPECT_EQ(t.ending_signal(), SIGINT);
}

}  // namespace
}  // namespace vorn
