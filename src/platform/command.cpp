// The line goes to the interpreter as one argument of its own (argv {shell, "-c", line}); it is
// never pasted into another command line.
#include "platform/command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

std::string interpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

// While the command runs, Ctrl-C and Ctrl-\ typed at the terminal are the command's: the
// program itself ignores them, as the C library's system() does.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;
  // In the child, before exec: the dispositions the program had.
  void restore_in_child() const {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Hands the terminal over and takes it back on every path out.
class Handover {
 public:
  explicit Handover(Terminal& term) : term_(term) { term_.suspend(); }
  ~Handover() { term_.resume(); }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

 private:
  Terminal& term_;
};

[[noreturn]] void child_fails(int report_fd) {
  int err = errno;
  ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

void write_text(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

bool on_terminal() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

// Home and clear: understood by every terminal the curses screen runs on.
void clear_terminal() {
  write_text("\033[H\033[2J");
}

// The output stays to be read until the user presses Ret (the child may have left the
// terminal raw, so a carriage return ends the wait too).
void wait_for_return() {
  write_text("\r\nPress <Ret> to return to VORN. ");
  char c = 0;
  for (;;) {
    ssize_t r = ::read(STDIN_FILENO, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || c == '\n' || c == '\r') return;
  }
}

}  // namespace

void keep_child_statuses() {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) return;
  struct sigaction keep {};
  keep.sa_handler = SIG_DFL;
  sigemptyset(&keep.sa_mask);
  sigaction(SIGCHLD, &keep, nullptr);
}

int run_command(const std::string& line, const std::string& host_dir, Terminal& term,
                bool hold_output) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::string shell = interpreter();
  std::string dash_c = "-c";
  // An interpreter reads a "-c" string that starts with '-' or '+' as more options of its own;
  // a blank before it is nothing to the command and keeps it the command.
  std::string cmd = (!line.empty() && (line[0] == '-' || line[0] == '+')) ? " " + line : line;
  std::string dir = host_dir.empty() ? std::string(".") : host_dir;
  char* argv[] = {shell.data(), dash_c.data(), cmd.data(), nullptr};
  bool batch = term.batch();
  Fd null_fd(batch ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1);
  if (batch && null_fd.get() < 0) return -1;
  // The child reports a failed chdir or exec here; a successful exec closes it unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  Fd report_read(report[0]);
  Fd report_write(report[1]);
  sigset_t none;
  sigemptyset(&none);

  keep_child_statuses();
  Handover handover(term);
  IgnoreInterrupts ignore;
  bool hold = hold_output && !batch && on_terminal();
  if (hold) clear_terminal();
  pid_t child = ::fork();
  if (child == 0) {
    ignore.restore_in_child();
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (batch) {
      ::dup2(null_fd.get(), 0);
      ::dup2(null_fd.get(), 1);
      ::dup2(null_fd.get(), 2);
    }
    if (::chdir(dir.c_str()) != 0) child_fails(report_write.get());
    ::execvp(shell.c_str(), argv);
    child_fails(report_write.get());
  }
  if (child < 0) return -1;
  report_write.reset();

  int err = 0;
  ssize_t got;
  while ((got = ::read(report_read.get(), &err, sizeof err)) < 0 && errno == EINTR) {
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (hold) wait_for_return();
  if (got > 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace vorn
