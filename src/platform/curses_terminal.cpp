#include "platform/curses_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"

// Last, so that its macros touch nothing above.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace vorn {

namespace {

using Clock = std::chrono::steady_clock;

// An Esc not followed within this time by the rest of a sequence is the Esc key.
constexpr int kEscDelayMs = 25;
// During long work the view is redrawn at most this often.
constexpr auto kRenderInterval = std::chrono::milliseconds(50);

// The suspend key of a terminal in cooked mode.
constexpr uint8_t kCtrlZ = 26;

constexpr const char* kTooSmall = "VORN needs a terminal of at least 80x25; make this one larger.";

// PC colour numbers (blue 1, red 4) to curses' (red 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc) {
  return static_cast<short>(kCursesColour[pc & 7] + ((pc & 8) ? 8 : 0));
}

enum class Palette { Mono, Eight, Sixteen };

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The glyphs are drawn as UTF-8, so the character type must be UTF-8 even when the user's
// locale says otherwise. Only LC_CTYPE changes: number formatting stays as the program expects.
void use_utf8_ctype() {
  std::setlocale(LC_CTYPE, "");
  if (locale_is_utf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && locale_is_utf8()) return;
  }
}

// Word-wraps the notice to the terminal's width.
std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line.append(word);
    pos = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class CursesTerminal final : public Terminal {
 public:
  CursesTerminal(SCREEN* screen, int signal_fd, bool unblock_winch_at_end)
      : screen_(screen), signal_fd_(signal_fd), unblock_winch_at_end_(unblock_winch_at_end) {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_palette();
    cursor_shape_cap_ = tigetstr("Ss");
    cursor_reset_cap_ = tigetstr("Se");
    if (cursor_shape_cap_ == reinterpret_cast<char*>(-1)) cursor_shape_cap_ = nullptr;
    if (cursor_reset_cap_ == reinterpret_cast<char*>(-1)) cursor_reset_cap_ = nullptr;
    too_small_ = LINES < kScreenRows || COLS < kScreenCols;
  }

  ~CursesTerminal() override {
    if (!suspended_) leave_curses();
    delscreen(screen_);
    if (signal_fd_ >= 0) close(signal_fd_);
    set_winch_blocked(false);
  }

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const Screen& screen, bool waiting) override {
    if (suspended_ || hung_up_) return;
    Clock::time_point now = Clock::now();
    if (!waiting && now - last_render_ < kRenderInterval) return;
    last_render_ = now;
    last_ = screen;
    take_signals();
    draw();
  }

  bool key_waiting(bool /*for_poll*/) override {
    if (suspended_ || hung_up_) return false;
    if (!deliverable()) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0) read_input();
      take_signals();
    }
    return deliverable();
  }

  bool wait_for_key(int timeout_ms) override {
    if (suspended_) return false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (deliverable()) return true;
      if (hung_up_) return false;
      int wait = -1;
      if (timeout_ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
      int n = poll(fds, signal_fd_ >= 0 ? 2 : 1, wait);
      if (n < 0 && errno != EINTR) return false;
      // Input first: keys typed before a resize belong to the size they were typed at.
      if (n > 0) {
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
        if (fds[1].revents & POLLIN) take_signals();
      }
      if (deliverable()) return true;
      if (wait == 0) return false;
    }
  }

  KeyEvent take_key() override {
    if (keys_.empty()) return KeyEvent{};
    KeyEvent k = keys_.front();
    keys_.pop_front();
    last_shift_ = k.shift;
    return k;
  }

  bool shift_held() override { return last_shift_; }

  void watch_hang_up() override { hang_up_watched_ = true; }
  bool hung_up() const override { return hung_up_; }

  void beep() override {
    if (::write(STDOUT_FILENO, "\a", 1) < 0) {
      // Nothing to do: a bell that cannot ring is no error of the program's.
    }
  }

  void suspend() override {
    if (suspended_) return;
    leave_curses();
    set_winch_blocked(false);
    // While the terminal is another's, a stop (Ctrl-Z typed to a child) stops the program as it
    // stops the child, and nothing of the program's repaints when the job goes on: curses' own
    // handler would put back the raw mode and the screen under the child. An ignored stop
    // stays ignored.
    sigaction(SIGTSTP, nullptr, &tstp_action_);
    if (tstp_action_.sa_handler != SIG_IGN) {
      struct sigaction stop {};
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      sigaction(SIGTSTP, &stop, nullptr);
    }
    suspended_ = true;
  }

  void resume() override {
    if (!suspended_) return;
    sigaction(SIGTSTP, &tstp_action_, nullptr);
    suspended_ = false;
    set_winch_blocked(true);
    // The child may have seen resizes of its own: start from the size as it is now.
    take_signals();
    resize_to_terminal();
    clearok(curscr, TRUE);
    shown_shape_ = -1;
    draw();
  }

 private:
  void set_palette() {
    palette_ = Palette::Mono;
    // NO_COLOR set and not empty: the user wants no colour from any program.
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color && *no_color) return;
    if (!has_colors() || start_color() == ERR) return;
    // Pair 0 cannot be changed; with this numbering it is light grey on black, the PC's normal.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int n = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      palette_ = Palette::Sixteen;
      n = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      palette_ = Palette::Eight;
      n = 8;
    } else {
      return;
    }
    for (int bg = 0; bg < n; ++bg) {
      for (int fg = 0; fg < n; ++fg) {
        int pair = pair_number(fg, bg, n);
        if (pair != 0) init_pair(static_cast<short>(pair), curses_colour(fg), curses_colour(bg));
      }
    }
  }

  static int pair_number(int fg, int bg, int n) { return bg * n + (fg ^ 7); }

  // The curses rendition of a PC attribute byte.
  void rendition(uint8_t attribute, attr_t* attrs, short* pair) const {
    int fg = attribute & 0x0F;
    int bg = attribute >> 4;
    switch (palette_) {
      case Palette::Sixteen:
        *attrs = A_NORMAL;
        *pair = static_cast<short>(pair_number(fg, bg, 16));
        return;
      case Palette::Eight:
        // Bright foregrounds become bold; bright backgrounds their dark twins.
        *attrs = (fg & 8) ? A_BOLD : A_NORMAL;
        *pair = static_cast<short>(pair_number(fg & 7, bg & 7, 8));
        return;
      case Palette::Mono:
        *attrs = ((bg & 7) > (fg & 7) ? A_REVERSE : A_NORMAL) | ((fg & 8) ? A_BOLD : A_NORMAL);
        *pair = 0;
        return;
    }
  }

  void draw() {
    if (too_small_) {
      draw_notice();
      return;
    }
    if (drawn_valid_ && drawn_ == last_.cells && drawn_cursor_ == cursor_state(last_)) return;
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        uint16_t cell = last_.at(r, c);
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(cell & 0xFF)), 0};
        attr_t attrs = A_NORMAL;
        short pair = 0;
        rendition(static_cast<uint8_t>(cell >> 8), &attrs, &pair);
        cchar_t cc;
        setcchar(&cc, glyph, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);
      }
    }
    drawn_ = last_.cells;
    drawn_cursor_ = cursor_state(last_);
    drawn_valid_ = true;
    bool on_screen = last_.cursor_row >= 0 && last_.cursor_row < kScreenRows &&
                     last_.cursor_col >= 0 && last_.cursor_col < kScreenCols;
    if (on_screen) move(last_.cursor_row, last_.cursor_col);
    set_cursor_shape(on_screen && last_.cursor_visible() ? (last_.cursor_block() ? 2 : 1) : 0);
    refresh();
  }

  void draw_notice() {
    erase();
    attrset(A_NORMAL);
    std::vector<std::string> lines = wrap_text(kTooSmall, COLS > 0 ? COLS : 1);
    int top =
        LINES > static_cast<int>(lines.size()) ? (LINES - static_cast<int>(lines.size())) / 2 : 0;
    for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
      int left = COLS > static_cast<int>(lines[i].size())
                     ? (COLS - static_cast<int>(lines[i].size())) / 2
                     : 0;
      mvaddnstr(top + static_cast<int>(i), left, lines[i].c_str(), COLS);
    }
    set_cursor_shape(0);
    refresh();
    drawn_valid_ = false;
  }

  // 0 hidden, 1 underline, 2 block; sent only when it changes.
  void set_cursor_shape(int shape) {
    if (shape == shown_shape_) return;
    shown_shape_ = shape;
    curs_set(shape);
    if (shape != 0 && cursor_shape_cap_) putp(tiparm(cursor_shape_cap_, shape == 2 ? 2 : 4));
  }

  static long cursor_state(const Screen& s) {
    return ((s.cursor_row * 256L + s.cursor_col) * 256 + s.cursor_start) * 256 + s.cursor_end;
  }

  void leave_curses() {
    if (cursor_reset_cap_) putp(cursor_reset_cap_);
    curs_set(1);
    shown_shape_ = -1;
    endwin();
  }

  // A resize only queues a signal; it is handled here, in the program's own time.
  void take_signals() {
    if (signal_fd_ < 0) return;
    signalfd_siginfo info;
    bool resized = false;
    while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      resized = true;
    }
    if (!resized) return;
    resize_to_terminal();
    draw();
  }

  void resize_to_terminal() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    too_small_ = LINES < kScreenRows || COLS < kScreenCols;
    erase();
    clearok(curscr, TRUE);
    drawn_valid_ = false;
  }

  void set_winch_blocked(bool blocked) {
    if (!blocked && !unblock_winch_at_end_) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
  }

  bool deliverable() const { return !too_small_ && !keys_.empty(); }

  // Reads what the terminal sent, waiting up to the Esc delay for the rest of a sequence.
  void read_input() {
    char buf[512];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hang_up();
    if (n > 0) decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
    while (decoder_.incomplete()) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, kEscDelayMs) <= 0) break;
      n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    if (decoder_.incomplete()) decoder_.flush();
    // Keys typed while the notice is up are not for the program: its screen cannot be seen.
    while (auto k = decoder_.next()) {
      if (!k->extended && k->code == kCtrlZ && stop_for_shell()) continue;
      if (!too_small_) keys_.push_back(*k);
    }
  }

  // Ctrl-Z: what a terminal's suspend character does to a program in cooked mode, done here
  // because the terminal runs raw. The whole job stops, as the terminal would stop it, and the
  // screen comes back when the shell continues it (fg). False when no job-control shell runs
  // the program, so that nothing could continue it: the key is then an ordinary one.
  bool stop_for_shell() {
    if (!job_control()) return false;
    // Handed over, the stop takes its default action; kill returns once the job goes on.
    suspend();
    sigset_t tstp, mask;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, &mask);
    kill(0, SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    resume();
    return true;
  }

  // A job-control shell puts each job in a process group of its own; a program left in the
  // session leader's group (a pane, a service, ssh with a command) has no shell to continue it.
  static bool job_control() {
    struct sigaction current {};
    if (sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
    return getpgrp() != getsid(0);
  }

  // The terminal is gone (hung up or closed): no key can ever come, so the program stops as
  // if switched off rather than wait for ever, unless the hang-up is watched and reported.
  void hang_up() {
    if (!hang_up_watched_) throw PowerOff{1};
    hung_up_ = true;
  }

  SCREEN* screen_;
  int signal_fd_;
  bool unblock_winch_at_end_;
  Palette palette_ = Palette::Mono;
  char* cursor_shape_cap_ = nullptr;
  char* cursor_reset_cap_ = nullptr;
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  bool last_shift_ = false;
  bool suspended_ = false;
  struct sigaction tstp_action_ {};  // the stop's handling while the terminal is ours
  bool too_small_ = false;
  bool hang_up_watched_ = false;
  bool hung_up_ = false;
  Screen last_;  // the screen last presented, for repaints
  decltype(Screen::cells) drawn_{};
  long drawn_cursor_ = 0;
  bool drawn_valid_ = false;
  int shown_shape_ = -1;
  Clock::time_point last_render_{};
};

}  // namespace

}  // namespace vorn

// The terminfo capability macros of this header would clash with ordinary names (such as
// Screen::cursor_visible), so it comes after all code but the probe that needs it.
#include <term.h>

namespace vorn {

namespace {

// Why the terminal type cannot show the program's screen, or empty when it can: it must have
// a description, and one that can put the cursor anywhere (a "dumb" terminal only prints
// lines). Asked before curses starts because a failing start leaves memory behind that
// nothing can free.
std::string terminal_problem() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    return "TERM is not set; VORN needs a full-screen terminal (for example TERM=xterm-256color)";
  }
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    return std::string("cannot use the terminal type ") + term;
  }
  char* cup = tigetstr("cup");
  bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    return std::string("the terminal type ") + term +
           " cannot move the cursor; VORN needs a full-screen terminal (for example "
           "TERM=xterm-256color)";
  }
  return "";
}

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "standard input and output must be a terminal";
    return nullptr;
  }
  if (std::string problem = terminal_problem(); !problem.empty()) {
    if (error) *error = problem;
    return nullptr;
  }
  use_utf8_ctype();
  // The size is the terminal's own, even where a shell has exported stale LINES and COLUMNS.
  use_tioctl(TRUE);
  // Resizes arrive through a descriptor rather than a handler, so nothing runs in signal
  // context. The signal stays blocked while curses owns the terminal.
  sigset_t winch, old;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &winch, &old);
  bool was_blocked = sigismember(&old, SIGWINCH) == 1;
  int signal_fd = signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    if (signal_fd >= 0) close(signal_fd);
    if (!was_blocked) pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
    if (error) {
      const char* term = std::getenv("TERM");
      *error = std::string("cannot use the terminal type ") + (term && *term ? term : "(none)");
    }
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(screen, signal_fd, !was_blocked);
}

}  // namespace vorn
