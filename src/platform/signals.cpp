#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>

#include "platform/keys.h"

namespace vorn {

namespace {

constexpr int kSignals[3] = {SIGHUP, SIGTERM, SIGINT};

volatile sig_atomic_t g_arrived = 0;
int g_write_fd = -1;

// Async-signal-safe: one record into the pipe, then the flag, so that a reader who sees the
// flag finds the record.
void note_signal(int sig) {
  const int saved = errno;
  signalfd_siginfo info;
  std::memset(&info, 0, sizeof info);
  info.ssi_signo = static_cast<uint32_t>(sig);
  if (g_write_fd >= 0) {
    ssize_t ignored = write(g_write_fd, &info, sizeof info);
    (void)ignored;
  }
  g_arrived = 1;
  errno = saved;
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::install() {
  if (g_write_fd >= 0) return nullptr;  // one watch at a time
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  g_arrived = 0;
  g_write_fd = fds[1];
  std::unique_ptr<SignalWatch> watch(new SignalWatch(fds[0], fds[1]));
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_signal;
  // Calls a signal interrupts go on: the program reads the signal at its next key.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < 3; ++i) {
    watch->caught_[i] = false;
    if (sigaction(kSignals[i], nullptr, &watch->old_[i]) != 0) continue;
    // Started with the signal ignored (nohup, a shell's background job): it stays ignored.
    if (watch->old_[i].sa_handler == SIG_IGN) continue;
    watch->caught_[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
  // A signal blocked by whoever started the program is caught as it always was: not at all.
  return watch;
}

SignalWatch::SignalWatch(int read_fd, int write_fd) : fd_(read_fd), write_fd_(write_fd) {}

const volatile sig_atomic_t* SignalWatch::arrived() const {
  return &g_arrived;
}

SignalWatch::~SignalWatch() {
  for (int i = 0; i < 3; ++i) {
    if (caught_[i]) sigaction(kSignals[i], &old_[i], nullptr);
  }
  // A signal that came while the program was ending is taken: the program has ended anyway.
  g_write_fd = -1;
  close(write_fd_);
  close(fd_);
}

SignalTerminal::SignalTerminal(Terminal& inner, int signal_fd, int esc_keys,
                               const volatile sig_atomic_t* arrived)
    : inner_(inner), fd_(signal_fd), esc_keys_(esc_keys), arrived_(arrived) {
  inner_.watch_hang_up();
}

bool SignalTerminal::ending() {
  if (signal_ != 0) return true;
  signalfd_siginfo info;
  const bool may_have_one = fd_ >= 0 && (arrived_ == nullptr || *arrived_ != 0);
  if (may_have_one && read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    signal_ = static_cast<int>(info.ssi_signo);
  } else if (inner_.hung_up()) {
    signal_ = SIGHUP;
  }
  return signal_ != 0;
}

void SignalTerminal::present(const Screen& screen, bool waiting) {
  inner_.present(screen, waiting);
}

bool SignalTerminal::key_waiting(bool for_poll) {
  // A poll between records sees the Esc too, so that a long operation stops. The descriptor is
  // read once a call, after the terminal was asked, so that a signal that came meanwhile counts.
  bool waiting = inner_.key_waiting(for_poll);
  looked_ = true;
  return ending() || waiting;
}

bool SignalTerminal::wait_for_key(int timeout_ms) {
  // A wait at a real terminal may block: the signal is looked for before it too. Keys of a
  // script in batch mode never block.
  if (!inner_.batch() && ending()) return true;
  bool waiting = inner_.wait_for_key(timeout_ms);
  // A key came, and the descriptor was read since the last key was taken (a poll just
  // before, as every key wait begins with one): the signal, if one comes, is seen next time.
  if (waiting && looked_) return true;
  looked_ = true;
  return ending() || waiting;
}

KeyEvent SignalTerminal::take_key() {
  const bool looked = looked_;
  looked_ = false;
  if (signal_ == 0 && looked) return inner_.take_key();
  if (!ending()) return inner_.take_key();
  if (++delivered_ > esc_keys_) {
    delivered_ = 0;
    powered_off_ = true;
    throw PowerOff{128 + signal_, signal_};
  }
  KeyEvent key;
  key.code = powered_off_ ? static_cast<uint8_t>(' ') : static_cast<uint8_t>(KEY_ESC);
  return key;
}

bool SignalTerminal::shift_held() {
  return signal_ != 0 ? false : inner_.shift_held();
}

bool SignalTerminal::num_lock() {
  return inner_.num_lock();
}

void SignalTerminal::beep() {
  inner_.beep();
}

void SignalTerminal::suspend() {
  inner_.suspend();
}

void SignalTerminal::resume() {
  inner_.resume();
}

bool SignalTerminal::batch() const {
  return inner_.batch();
}

void SignalTerminal::finish(const Screen& screen) {
  inner_.finish(screen);
}

bool SignalTerminal::hung_up() const {
  return inner_.hung_up();
}

}  // namespace vorn
