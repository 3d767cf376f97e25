// The machine's screen and keyboard as the rest of the program sees them: an 80x25 buffer of
// (character, attribute) cells with a hardware cursor, and keys delivered as DOS delivers them.
// Two backends implement it: the user's terminal (curses) and the key-script terminal.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace vorn {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// The text-mode video memory and the hardware cursor. A cell is attribute * 256 + character,
// as the word a PC stores; attribute bits 0-3 are the foreground, 4-6 the background, 7 a
// bright background.
struct Screen {
  std::array<uint16_t, kScreenRows * kScreenCols> cells{};
  int cursor_row = 0;
  int cursor_col = 0;
  // Scan lines of the cursor; a start line above the end line hides it, as on the PC.
  int cursor_start = 6;
  int cursor_end = 7;

  uint16_t& at(int row, int col) { return cells[static_cast<size_t>(row * kScreenCols + col)]; }
  uint16_t at(int row, int col) const {
    return cells[static_cast<size_t>(row * kScreenCols + col)];
  }
  bool cursor_visible() const { return cursor_start <= cursor_end; }
  bool cursor_block() const { return cursor_start == 0; }
};

// One key as DOS hands it over: an ordinary code 1-255, or an extended key as its PC scan code.
// `shift` is the state of the Shift keys when the key was typed, as far as the terminal knows.
struct KeyEvent {
  uint8_t code = 0;
  bool extended = false;
  bool shift = false;
};

// Thrown by a terminal when the program is to stop at once, as if the machine were switched
// off: the key script of a batch run has run out. Only the program's entry catches it; files
// already written stay written because everything is owned by RAII. `signal` is the signal
// (hang-up, terminate, interrupt) that ended the program, 0 for a plain power cut: after a
// signal the program's entry still runs the saves a task's end makes.
struct PowerOff {
  int exit_status;
  int signal = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Bring the user's view up to date with the screen. `waiting` says a key is about to be
  // awaited or polled (always render); otherwise the backend may skip a render to keep long
  // work fast, but never lets the view lag by much.
  virtual void present(const Screen& screen, bool waiting) = 0;

  // A key is waiting for a read. `for_poll` is true for keyboard polls between records: the
  // key script only answers them with keys marked as typed ahead.
  virtual bool key_waiting(bool for_poll) = 0;

  // Block until a key is there (at most `timeout_ms`, -1 for ever); true when one is.
  virtual bool wait_for_key(int timeout_ms) = 0;

  // Take the next key. Only called after key_waiting or wait_for_key said there is one.
  virtual KeyEvent take_key() = 0;

  // Shift state as of the last key taken; Num Lock as far as known (false: shown as "---").
  virtual bool shift_held() = 0;
  virtual bool num_lock() { return false; }

  virtual void beep() = 0;

  // Hand the real terminal to a child process and take it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;

  // True when there is no user terminal at all (a batch run).
  virtual bool batch() const { return false; }

  // The user's terminal has gone (hung up or closed). A backend whose hang-up is watched
  // (watch_hang_up) reports it here and delivers no more keys; otherwise it stops the program
  // with PowerOff.
  virtual void watch_hang_up() {}
  virtual bool hung_up() const { return false; }

  // The program is about to end; backends that log screens append the final one.
  virtual void finish(const Screen&) {}
};

}  // namespace vorn
