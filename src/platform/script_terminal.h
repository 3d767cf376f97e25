// The key-script terminal: keys come from a parsed key script and the screen stays in memory.
// Tests drive the program through it, and so does --play; with a fallback terminal the user's
// terminal takes over when the script runs out, without one (a batch run) the program stops.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/terminal.h"

namespace vorn {

// Appends one screen to a screen log: "--- screen N cursor R,C shown|hidden", 25 rows of 80
// characters in UTF-8, and with attributes 25 rows of 160 hex digits.
std::string format_screen_log_entry(const Screen& screen, int number, bool with_attrs);

class ScriptTerminal : public Terminal {
 public:
  ScriptTerminal(std::vector<ScriptItem> items, std::unique_ptr<Terminal> fallback);
  ~ScriptTerminal() override;

  // Where <Snap> and the final screen go; empty: nowhere.
  bool open_screen_log(const std::string& path, bool with_attrs);

  // Called at every key wait with the screen as it is then, before the key is delivered; lets
  // a test look at the screen and the files step by step.
  std::function<void(const Screen&)> on_wait;

  void present(const Screen& screen, bool waiting) override;
  bool key_waiting(bool for_poll) override;
  bool wait_for_key(int timeout_ms) override;
  KeyEvent take_key() override;
  bool shift_held() override;
  bool num_lock() override;
  void beep() override;
  void suspend() override;
  void resume() override;
  bool batch() const override { return fallback_ == nullptr; }
  void watch_hang_up() override {
    if (fallback_) fallback_->watch_hang_up();
  }
  bool hung_up() const override { return fallback_ && fallback_->hung_up(); }
  void finish(const Screen& screen) override;

  int beeps() const { return beeps_; }
  bool script_done() const;
  const std::vector<std::string>& logged_screens() const { return logged_; }
  // The last screen logged: the final one once the program has stopped.
  const Screen& last_logged() const { return last_logged_; }

 private:
  // The index of the next key item a poll (or a wait) may take, or -1.
  long next_key_index(bool for_poll) const;
  // A wait is starting: log pending snaps; stop the batch run when the script is done.
  void begin_wait();
  void log_screen(const Screen& screen);

  std::vector<ScriptItem> items_;
  std::vector<char> used_;  // char, not bool: looked at several times a key
  size_t pos_ = 0;          // first item not yet used
  // The first key item not yet used (-1: none), or kUnknown once a key has been taken.
  static constexpr long kUnknown = -2;
  mutable long next_key_ = kUnknown;
  std::unique_ptr<Terminal> fallback_;
  const Screen* screen_ = nullptr;
  std::FILE* log_ = nullptr;
  bool log_attrs_ = false;
  int screen_number_ = 0;
  bool last_shift_ = false;
  bool took_from_fallback_ = false;
  int beeps_ = 0;
  std::vector<std::string> logged_;
  Screen last_logged_;
};

}  // namespace vorn
