// The signals that end the program: hang-up (the terminal was closed), terminate and interrupt
// (the terminal runs raw, so Ctrl-C is a key; SIGINT only comes from outside). Their handler
// only notes them, in a flag and a descriptor, so nothing else runs in signal context, and they
// are turned into what the user would do to leave: the terminal delivers Esc keys, so that the task
// in hand ends as Esc ends it. A program that has not ended after a bounded number of them is
// stopped with PowerOff (carrying the signal), and the program's entry makes the saves a task's end
// makes.
#pragma once

#include <signal.h>

#include <memory>

#include "platform/terminal.h"

namespace vorn {

// Catches SIGHUP, SIGTERM and SIGINT while it lives (a signal the program was started with
// ignored stays ignored) and hands them over through a descriptor that yields one
// signalfd_siginfo record per signal. The flag is set once the first record is there, so that
// a look for a signal costs no system call until one has come: a batch run takes a key
// every microsecond or so.
class SignalWatch {
 public:
  // Null when the descriptor cannot be made (the signals then act as they always did).
  static std::unique_ptr<SignalWatch> install();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  int fd() const { return fd_; }
  const volatile sig_atomic_t* arrived() const;

 private:
  SignalWatch(int read_fd, int write_fd);
  int fd_, write_fd_;
  struct sigaction old_[3];
  bool caught_[3];  // the signals this watch handles, given their old handling at its end
};

// A terminal that ends the program on a signal read from `signal_fd` (or on the inner
// terminal's hang-up): from then on every key wait and poll gets Esc, and after `esc_keys` of
// them PowerOff{128 + signal, signal} is thrown. Once that has happened, the saves that follow
// get blank keys (so that a message they show is acknowledged), and a further PowerOff after
// `esc_keys` of those, so that nothing ever waits for a user who is gone.
class SignalTerminal : public Terminal {
 public:
  static constexpr int kEscKeys = 48;

  // With `arrived`, the descriptor is read only once the flag is set; without it, at every look.
  SignalTerminal(Terminal& inner, int signal_fd, int esc_keys = kEscKeys,
                 const volatile sig_atomic_t* arrived = nullptr);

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
  const volatile sig_atomic_t* arrived_;
  int signal_ = 0;
  // The descriptor was read, and held no signal, since the last key was taken: the key that
  // wait came for is taken without reading it again.
  bool looked_ = false;
  int delivered_ = 0;         // keys handed out since the signal (or since the PowerOff)
  bool powered_off_ = false;  // the PowerOff has been thrown once
};

}  // namespace vorn
