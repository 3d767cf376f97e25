/*
 * Plays script items as keyboard input and writes screens out as text. A wait logs the snaps
 * standing before the next key, using the screen last given to present, and take_key then marks
 * that key used. Since a poll can take a key from beyond a pending snap, items are marked one by
 * one and pos_ moves only over a finished run. When no key is left, input comes from the fallback
 * terminal, or PowerOff ends the run if there is none.
 */
#include "platform/script_terminal.h"

#include "platform/cp437.h"

namespace vorn {

std::string format_screen_log_entry(const Screen& screen, int number, bool with_attrs) {
  std::string out = "--- screen " + std::to_string(number) + " cursor " +
                    std::to_string(screen.cursor_row) + "," + std::to_string(screen.cursor_col) +
                    (screen.cursor_visible() ? " shown" : " hidden") + "\n";
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(screen.at(r, c) & 0xFF)));
    }
    out += '\n';
  }
  if (with_attrs) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        // The attribute is the cell's high byte, written as two hex digits: cell 0x1F41 gives
        // "1F".
        int attr = screen.at(r, c) >> 8;
        out += kHex[attr >> 4];
        out += kHex[attr & 15];
      }
      out += '\n';
    }
  }
  return out;
}

// used_ takes its size from items_, not from the moved parameter, so items_ must stay declared
// before it.
ScriptTerminal::ScriptTerminal(std::vector<ScriptItem> items, std::unique_ptr<Terminal> fallback)
    : items_(std::move(items)), used_(items_.size(), false), fallback_(std::move(fallback)) {}

ScriptTerminal::~ScriptTerminal() {
  if (log_) std::fclose(log_);
}

// Mode "w" empties an existing file, and a log opened earlier is closed first. On failure log_ is
// null, and screens are then kept in memory only.
bool ScriptTerminal::open_screen_log(const std::string& path, bool with_attrs) {
  if (log_) std::fclose(log_);
  log_ = std::fopen(path.c_str(), "w");
  log_attrs_ = with_attrs;
  return log_ != nullptr;
}

void ScriptTerminal::present(const Screen& screen, bool waiting) {
  // Only the address is kept, so the screen must outlive its use here, and later waits see its
  // contents as they are by then.
  screen_ = &screen;
  if (fallback_ && script_done()) fallback_->present(screen, waiting);
}

// Only keys count: snaps after the last key may still be pending when this is true.
bool ScriptTerminal::script_done() const {
  return next_key_index(false) < 0;
}

long ScriptTerminal::next_key_index(bool for_poll) const {
  // Asked several times for every key: the answer is kept until a key is taken.
  if (next_key_ == kUnknown) {
    next_key_ = -1;
    for (size_t i = pos_; i < items_.size(); ++i) {
      if (used_[i] || items_[i].kind != ScriptItem::Kind::Key) continue;
      next_key_ = static_cast<long>(i);
      break;
    }
  }
  // The cache holds the next key whoever asks; the ahead test is applied afterwards, so a poll's
  // refusal is never stored.
  if (next_key_ >= 0 && for_poll && !items_[static_cast<size_t>(next_key_)].ahead) return -1;
  return next_key_;
}

void ScriptTerminal::log_screen(const Screen& screen) {
  std::string entry = format_screen_log_entry(screen, ++screen_number_, log_attrs_);
  logged_.push_back(entry);
  last_logged_ = screen;
  if (log_) {
    std::fputs(entry.c_str(), log_);
    // Flushed per entry, so that the file holds each screen even if the program dies later.
    std::fflush(log_);
  }
}

void ScriptTerminal::begin_wait() {
  // Snaps that stand before the next key belong to this wait.
  while (pos_ < items_.size() && (used_[pos_] || items_[pos_].kind == ScriptItem::Kind::Snap)) {
    // Before the first present there is no screen, and the snap is used up without a log entry.
    if (!used_[pos_] && screen_) log_screen(*screen_);
    used_[pos_] = true;
    ++pos_;
  }
  if (screen_ && on_wait && pos_ < items_.size()) on_wait(*screen_);
  // A batch run with nothing left logs the screen it stopped at, then leaves with status 3.
  if (pos_ >= items_.size() && !fallback_) {
    if (screen_) log_screen(*screen_);
    throw PowerOff{3};
  }
}

bool ScriptTerminal::key_waiting(bool for_poll) {
  // One look serves both questions: whether a key may be taken now, and whether any is left.
  const long next = next_key_index(false);
  // An unmarked key is hidden from polls but still there for a read.
  if (next >= 0) return !for_poll || items_[static_cast<size_t>(next)].ahead;
  if (fallback_) return fallback_->key_waiting(for_poll);
  // A read with no key left and no fallback ends in the PowerOff thrown by begin_wait; a poll just
  // gets false.
  if (!for_poll) begin_wait();
  return false;
}

bool ScriptTerminal::wait_for_key(int timeout_ms) {
  if (!script_done()) {
    begin_wait();
    return true;
  }
  if (fallback_) {
    // Snaps after the script's last key are logged here, before the user's input is awaited.
    begin_wait();
    return fallback_->wait_for_key(timeout_ms);
  }
  begin_wait();  // stops the run
  return false;
}

KeyEvent ScriptTerminal::take_key() {
  long i = next_key_index(false);
  if (i >= 0) {
    // A poll may take a typed-ahead key past snaps still pending for the next wait.
    used_[static_cast<size_t>(i)] = true;
    next_key_ = kUnknown;
    while (pos_ < items_.size() && used_[pos_]) ++pos_;
    // Kept for shift_held, which is asked after the key has been handed over.
    last_shift_ = items_[static_cast<size_t>(i)].key.shift;
    took_from_fallback_ = false;
    return items_[static_cast<size_t>(i)].key;
  }
  if (fallback_) {
    took_from_fallback_ = true;
    return fallback_->take_key();
  }
  throw PowerOff{3};
}

bool ScriptTerminal::shift_held() {
  return took_from_fallback_ && fallback_ ? fallback_->shift_held() : last_shift_;
}

bool ScriptTerminal::num_lock() {
  return false;
}

void ScriptTerminal::beep() {
  // Each beep is counted, but it sounds only once the script's keys are used up.
  ++beeps_;
  if (fallback_ && script_done()) fallback_->beep();
}

void ScriptTerminal::suspend() {
  if (fallback_) fallback_->suspend();
}

void ScriptTerminal::resume() {
  if (fallback_) fallback_->resume();
}

void ScriptTerminal::finish(const Screen& screen) {
  log_screen(screen);
  if (fallback_) fallback_->finish(screen);
}

}  // namespace vorn
