/*
 * Drives a private tmux server by running the tmux client once for each request and reading what
 * it prints. The Tmux methods go through run to spawn, which hands back an exit status and the
 * collected output; screen, styled_screen and cursor parse that output. The constructor picks a
 * socket name and a directory, start writes the config and creates the session, and the calls that
 * type, capture or resize need that session. cols_ and rows_ fix the shape of the captures, so
 * resize changes them with the window. The command's exit status comes back through a file in
 * dir_, which wait_exit polls.
 */
#include "e2e/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/scratch.h"

extern char** environ;

namespace vorn::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The environment tmux runs with: ours, outside any tmux we may be in, with a UTF-8 locale
// so that panes and captures agree on the characters, and colours unless a test asks for
// none (NO_COLOR).
std::vector<std::string> tmux_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    std::string name = var.substr(0, var.find('='));
    // LC_ALL and LC_CTYPE take precedence over LANG, so they must go for the LANG added below to
    // decide the character set.
    if (name == "TMUX" || name == "TMUX_PANE" || name == "LC_ALL" || name == "LC_CTYPE" ||
        name == "LANG" || name == "NO_COLOR") {
      continue;
    }
    env.push_back(var);
  }
  env.push_back("LANG=C.UTF-8");
  return env;
}

// Runs a program with `args`; its standard output is collected in *out (else discarded).
// Returns the exit status, or -1 when it could not run.
int spawn(const std::vector<std::string>& args, std::string* out,
          const std::vector<std::string>& env) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on its
  // standard output stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must be closed before reading, or read would never report the end of
  // the output.
  close(fds[1]);
  std::string collected;
  if (rc == 0) {
    char buf[4096];
    // The output is drained before waitpid: a child that fills the pipe would block, and waiting
    // for it first would never end. A read interrupted by a signal is retried.
    for (;;) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        collected.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // *out is filled even when the program exits with an error; it is left untouched when the
  // program could not be started. Death by a signal counts as -1.
  if (out) *out = collected;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A terminal type with 16 colours when the machine has its description.
std::string pane_terminal() {
  const char* home = std::getenv("HOME");
  std::vector<std::string> dirs = {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo",
                                   "/usr/lib/terminfo"};
  if (home) dirs.push_back(std::string(home) + "/.terminfo");
  for (const std::string& d : dirs) {
    struct stat st;
    // Terminfo directories file an entry under the first letter of its name, hence "t/".
    if (stat((d + "/t/tmux-256color").c_str(), &st) == 0) return "tmux-256color";
  }
  return "screen";
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "é" is the bytes C3 A9, and
// only C3 counts, giving 1.
size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

bool tmux_available() {
  return spawn({"tmux", "-V"}, nullptr, tmux_environment()) == 0;
}

Tmux::Tmux(int cols, int rows) : cols_(cols), rows_(rows) {
  // The process id keeps parallel test runs apart, the clock consecutive servers of one run.
  auto tick = Clock::now().time_since_epoch().count();
  socket_ = "vorn-test-" + std::to_string(getpid()) + "-" + std::to_string(tick % 1000000007);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-tmux-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer. When it fails
  // dir_ stays empty, and start then refuses to run.
  if (mkdtemp(buf.data())) dir_ = buf.data();
}

Tmux::~Tmux() {
  if (started_) {
    // The server goes first, as it ends the pane's endless sleep; its socket file is removed
    // afterwards.
    run({"kill-server"});
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
  }
  if (!dir_.empty()) {
    // rmdir takes only an empty directory, so the files that start and the pane's shell may have
    // left are deleted by name. Missing ones do no harm.
    for (const char* name : {"/tmux.conf", "/status", "/status.tmp"}) {
      unlink((dir_ + name).c_str());
    }
    rmdir(dir_.c_str());
  }
}

int Tmux::run(const std::vector<std::string>& args, std::string* out) {
  // -L selects the private server by socket name. tmux reads the -f file only when a server
  // starts, so later calls pass it without effect.
  std::vector<std::string> full = {"tmux", "-u", "-L", socket_, "-f", dir_ + "/tmux.conf"};
  full.insert(full.end(), args.begin(), args.end());
  return spawn(full, out, tmux_environment());
}

bool Tmux::start(const std::string& command, const std::string& workdir,
                 const std::vector<std::pair<std::string, std::string>>& env) {
  if (dir_.empty() || started_) return false;
  // No status line (the pane is the whole window), a pane that stays readable when the
  // command ends, and none of the user's own settings.
  std::string conf =
      "set -g status off\n"
      "set -g remain-on-exit on\n"
      "set -g default-shell /bin/sh\n"
      "set -g escape-time 0\n"
      "set -g history-limit 0\n"
      "set -g default-terminal " +
      pane_terminal() + "\n";
  // The config has to be on disk before new-session, which starts the server that reads it.
  if (!write_file(dir_ + "/tmux.conf", conf)) return false;
  // The command runs in a subshell so that even its own `exit` leaves the status recorded;
  // the status file appears whole, by a rename. The pane then stays alive: tmux can lose the
  // last output of a pane whose process ends, and the final screen is often what a test
  // wants to read.
  std::string line;
  // Values are quoted for the shell, but names go in as they are and must be valid variable names.
  for (const auto& [name, value] : env) line += "export " + name + "=" + shell_word(value) + "; ";
  std::string status = dir_ + "/status";
  line += "( " + command + " ); echo $? > " + shell_word(status + ".tmp") + " && mv " +
          shell_word(status + ".tmp") + " " + shell_word(status) + "; exec sleep 1000000";
  // A detached session has no client to take its size from, so -x and -y set it.
  int rc = run({"new-session", "-d", "-s", "vorn", "-x", std::to_string(cols_), "-y",
                std::to_string(rows_), "-c", workdir, line});
  // Set before the socket path is asked for, so that the destructor kills the server even if that
  // query fails.
  started_ = rc == 0;
  if (started_ && run({"display-message", "-p", "#{socket_path}"}, &socket_path_) == 0) {
    while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  }
  return started_;
}

// One tmux call per key, in order. At the first failure it stops, with the earlier keys already
// delivered.
bool Tmux::send_keys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    if (run({"send-keys", "-t", target(), k}) != 0) return false;
  }
  return true;
}

// With -l tmux doesn't look up key names, so "Enter" is typed as five letters; "--" lets the text
// begin with a dash.
bool Tmux::send_literal(const std::string& text) {
  return run({"send-keys", "-t", target(), "-l", "--", text}) == 0;
}

// The result has rows_ lines whatever happens: a failed capture gives a blank screen, not an
// error. Padding goes by characters, not bytes, so that columns line up when a line holds
// multibyte text.
std::vector<std::string> Tmux::screen() {
  std::string out;
  std::vector<std::string> lines;
  if (run({"capture-pane", "-p", "-t", target()}, &out) == 0) {
    std::istringstream in(out);
    std::string line;
    while (static_cast<int>(lines.size()) < rows_ && std::getline(in, line)) {
      lines.push_back(line);
    }
  }
  lines.resize(static_cast<size_t>(rows_));
  for (std::string& l : lines) {
    size_t n = utf8_length(l);
    if (n < static_cast<size_t>(cols_)) l.append(static_cast<size_t>(cols_) - n, ' ');
  }
  return lines;
}

std::string Tmux::screen_text() {
  std::string text;
  for (const std::string& l : screen()) text += l + "\n";
  return text;
}

namespace {

// Applies one SGR sequence ("1;38;5;12") to the current style.
void apply_sgr(const std::string& params, Tmux::Cell* style) {
  std::vector<int> p;
  std::string num;
  // The added ";" flushes the last number. An empty parameter counts as 0, so "" is a full reset.
  for (char c : params + ";") {
    if (c == ';' || c == ':') {
      p.push_back(num.empty() ? 0 : std::atoi(num.c_str()));
      num.clear();
    } else {
      num += c;
    }
  }
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      *style = Tmux::Cell{};
    } else if (v == 1) {
      style->bold = true;
    } else if (v == 22) {
      style->bold = false;
    } else if (v == 7) {
      style->reverse = true;
    } else if (v == 27) {
      style->reverse = false;
    } else if (v >= 30 && v <= 37) {
      style->fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      // The bright codes follow the eight normal colours: 90 becomes 8 and 97 becomes 15.
      style->fg = v - 90 + 8;
    } else if (v >= 40 && v <= 47) {
      style->bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      style->bg = v - 100 + 8;
    } else if (v == 39) {
      style->fg = -1;
    } else if (v == 49) {
      style->bg = -1;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      int colour = -2;  // a direct RGB colour: none of the numbered ones
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        i += 2;
      } else if (p[i + 1] == 2) {
        // Steps over the 2 and three components. In "38;2;10;20;30" the 30 would otherwise be read
        // as a black foreground.
        i += 4;
      }
      (v == 38 ? style->fg : style->bg) = colour;
    }
  }
}

}  // namespace

// Walks each captured line byte by byte: colour sequences change the running style, and each
// character becomes a cell with a copy of it.
std::vector<std::vector<Tmux::Cell>> Tmux::styled_screen() {
  std::string out;
  std::vector<std::vector<Cell>> rows;
  if (run({"capture-pane", "-p", "-e", "-t", target()}, &out) == 0) {
    std::istringstream in(out);
    std::string line;
    while (static_cast<int>(rows.size()) < rows_ && std::getline(in, line)) {
      std::vector<Cell> row;
      Cell style;  // each line of the capture starts from the default style
      for (size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
          // A sequence ends at its first letter; those ending in something other than "m" are
          // skipped. One with no end drops the rest of the line.
          size_t end =
              line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
          if (end == std::string::npos) break;
          if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), &style);
          i = end + 1;
          continue;
        }
        size_t len = 1;
        while (i + len < line.size() &&
               (static_cast<unsigned char>(line[i + len]) & 0xC0) == 0x80) {
          ++len;
        }
        Cell cell = style;
        cell.ch = line.substr(i, len);
        row.push_back(cell);
        i += len;
      }
      rows.push_back(row);
    }
  }
  rows.resize(static_cast<size_t>(rows_));
  // Short rows are filled with default blank cells and longer ones cut, so callers can index up to
  // rows_ and cols_.
  for (auto& row : rows) row.resize(static_cast<size_t>(cols_));
  return rows;
}

// Looks before checking the clock, so even a zero time-out gets one look. Text that runs over a
// line end matches only with the padding and '\n' of screen_text.
bool Tmux::wait_for(const std::string& text, int timeout_ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (screen_text().find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// If tmux fails, the defaults of -1, -1 and hidden come back.
Tmux::Cursor Tmux::cursor() {
  std::string out;
  Cursor c;
  if (run({"display-message", "-p", "-t", target(), "#{cursor_y} #{cursor_x} #{cursor_flag}"},
          &out) != 0) {
    return c;
  }
  int visible = 0;
  if (std::sscanf(out.c_str(), "%d %d %d", &c.row, &c.col, &visible) == 3) {
    c.visible = visible != 0;
  }
  return c;
}

bool Tmux::resize(int cols, int rows) {
  if (run({"resize-window", "-t", "vorn", "-x", std::to_string(cols), "-y",
           std::to_string(rows)}) != 0) {
    return false;
  }
  // Updated only once tmux has accepted the size, since the captures are cut and padded to these
  // values.
  cols_ = cols;
  rows_ = rows;
  return true;
}

// Until the command ends there is no status file and the read fails, so it tries again. The rename
// in start means a half-written number is never seen. Shell statuses run from 0 to 255, so -1 can
// only mean a time-out.
int Tmux::wait_exit(int timeout_ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::ifstream in(dir_ + "/status");
    int status = -1;
    if (in >> status) return status;
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vorn::e2e
