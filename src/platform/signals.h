// The signals that end the program: hang-up (the terminal was closed), terminate and interrupt
// (the terminal runs raw, so Ctrl-C is a key; SIGINT only comes from outside). They are blocked
// and read from a descriptor, so nothing runs in signal context, and turned into what the user
// would do to leave: the terminal delivers Esc keys, so that the task in hand ends as Esc ends
// it. A program that has not ended after a bounded number of them is stopped with PowerOff
// (carrying the signal), and the program's entry makes the saves a task's end makes.
#pragma once

#include <memory>

#include "platform/terminal.h"

namespace vorn {

// Blocks SIGHUP, SIGTERM and SIGINT while it lives and hands them over through a descriptor
// that yields one signalfd_siginfo record per signal.
class SignalWatch {
 public:
  // Null when the descriptor cannot be made (the signals then act as they always did).
  static std::unique_ptr<SignalWatch> install();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  int fd() const { return fd_; }

 private:
  SignalWatch(int fd, bool restore[3]);
  int fd_;
  bool unblock_[3];  // the signals this watch blocked, unblocked again at its end
};

// A terminal that ends the program on a signal read from `signal_fd` (or on the inner
// terminal's hang-up): from then on every key wait and poll gets Esc, and after `esc_keys` of
// them PowerOff{128 + signal, signal} is thrown. Once that has happened, the saves that follow
// get blank keys (so that a message they show is acknowledged), and a further PowerOff after
// `esc_keys` of those, so that nothing ever waits for a user who is gone.
class SignalTerminal : public Terminal {
 public:
  static constexpr int kEscKeys = 48;

  SignalTerminal(Terminal& inner, int signal_fd, int esc_keys = kEscKeys);

  // The signal that is ending the program; 0 while none has come.
  int ending_signal() const { return signal_; }

  void present(const Screen& screen, bool waiting) override;
  bool key_waiting(bool for_poll) override;
  bool wait_for_key(int timeout_ms) override;
  KeyEvent take_key() override;
  bool shift_held() override;
  bool num_lock() override;
  void beep() override;
  void suspend() override;
  void resume() override;
  bool batch() const override;
  void finish(const Screen& screen) override;
  bool hung_up() const override;

 private:
  // Reads the descriptor and the inner terminal's hang-up; true once the program is ending.
  bool ending();

  Terminal& inner_;
  int fd_;
  int esc_keys_;
  int signal_ = 0;
  // The descriptor was read, and held no signal, since the last key was taken: the key that
  // wait came for is taken without reading it again.
  bool looked_ = false;
  int delivered_ = 0;         // keys handed out since the signal (or since the PowerOff)
  bool powered_off_ = false;  // the PowerOff has been thrown once
};

}  // namespace vorn
