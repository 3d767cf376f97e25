#include "platform/signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/keys.h"

namespace vorn {

namespace {

constexpr int kSignals[3] = {SIGHUP, SIGTERM, SIGINT};

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::install() {
  sigset_t set, old;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  if (pthread_sigmask(SIG_BLOCK, &set, &old) != 0) return nullptr;
  bool unblock[3];
  for (int i = 0; i < 3; ++i) unblock[i] = sigismember(&old, kSignals[i]) != 1;
  int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    for (int i = 0; i < 3; ++i) {
      if (!unblock[i]) sigdelset(&set, kSignals[i]);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return nullptr;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(fd, unblock));
}

SignalWatch::SignalWatch(int fd, bool unblock[3]) : fd_(fd) {
  for (int i = 0; i < 3; ++i) unblock_[i] = unblock[i];
}

SignalWatch::~SignalWatch() {
  // A signal that came while the program was ending is taken: the program has ended anyway.
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  close(fd_);
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < 3; ++i) {
    if (unblock_[i]) sigaddset(&set, kSignals[i]);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SignalTerminal::SignalTerminal(Terminal& inner, int signal_fd, int esc_keys)
    : inner_(inner), fd_(signal_fd), esc_keys_(esc_keys) {
  inner_.watch_hang_up();
}

bool SignalTerminal::ending() {
  if (signal_ != 0) return true;
  signalfd_siginfo info;
  if (fd_ >= 0 && read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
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
