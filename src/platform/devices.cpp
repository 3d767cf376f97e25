// PRN and AUX on the host. A pipe's command runs under /bin/sh, as the user's own setting asks;
// its output goes to /dev/null so that it cannot scribble over the screen.
#include "platform/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/command.h"

namespace vorn {

namespace {

bool is_pipe_setting(const std::string& s) {
  return !s.empty() && s[0] == '|';
}

// A writer to a pipe whose command has gone away must get EPIPE, not be killed by SIGPIPE.
// The signal is blocked for the duration of the write; one raised by it is taken off again.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (raised_ && !was_pending_) {
      timespec zero{0, 0};
      while (sigtimedwait(&set_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  void raised() { raised_ = true; }

 private:
  sigset_t set_;
  sigset_t old_;
  bool was_pending_ = false;
  bool raised_ = false;
};

// An executable file of that name in one of the PATH directories.
bool on_path(const std::string& command) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(pos, end - pos);
    std::string file = (dir.empty() ? std::string(".") : dir) + "/" + command;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
      return true;
    pos = end + 1;
  }
  return false;
}

// Opens a host file or device for appending, without hanging on a FIFO nobody reads.
int open_append(const std::string& path) {
  int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Starts `/bin/sh -c command` with its input from a new pipe; returns the pipe's write end.
int start_command(const std::string& command, pid_t* pid) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::string sh = "sh", dash_c = "-c", cmd = command;
  char* argv[] = {sh.data(), dash_c.data(), cmd.data(), nullptr};
  sigset_t none;
  sigemptyset(&none);
  keep_child_statuses();
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[0], 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv("/bin/sh", argv);
    ::_exit(127);
  }
  ::close(fds[0]);
  ::close(null_fd);
  if (child < 0) {
    ::close(fds[1]);
    return -1;
  }
  *pid = child;
  return fds[1];
}

}  // namespace

Devices::~Devices() {
  end_report(DeviceId::Printer);
  end_report(DeviceId::Serial);
}

void Devices::configure(DeviceId id, const std::string& setting) {
  end_report(id);
  device(id).setting = setting;
}

void Devices::configure_from_environment() {
  const char* prn = std::getenv("VORN_PRN");
  configure(DeviceId::Printer, prn != nullptr ? prn : (on_path("lpr") ? "|lpr" : ""));
  const char* aux = std::getenv("VORN_AUX");
  configure(DeviceId::Serial, aux != nullptr ? aux : "");
}

const std::string& Devices::setting(DeviceId id) const {
  return devices_[static_cast<size_t>(id)].setting;
}

bool Devices::ready(DeviceId id) {
  Device& d = device(id);
  if (d.failed) return false;
  if (d.fd >= 0) return true;
  if (d.setting.empty()) return false;
  if (is_pipe_setting(d.setting)) return d.setting.size() > 1 && ::access("/bin/sh", X_OK) == 0;
  int fd = open_append(d.setting);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool Devices::open_device(Device& d) {
  if (d.setting.empty()) return false;
  if (is_pipe_setting(d.setting)) {
    if (d.setting.size() < 2) return false;
    d.fd = start_command(d.setting.substr(1), &d.pid);
  } else {
    d.fd = open_append(d.setting);
  }
  return d.fd >= 0;
}

bool Devices::fail() {
  if (critical_error) critical_error(true);
  return false;
}

bool Devices::write(DeviceId id, const void* data, int n) {
  Device& d = device(id);
  if (n < 0 || (data == nullptr && n > 0)) return false;
  if (d.failed) return fail();
  if (n == 0) return true;
  if (d.fd < 0 && !open_device(d)) {
    d.failed = true;
    return fail();
  }
  const char* p = static_cast<const char*>(data);
  SigpipeBlock guard;
  long done = 0;
  while (done < n) {
    ssize_t w = ::write(d.fd, p + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w < 0 && errno == EPIPE) guard.raised();
      d.failed = true;
      return fail();
    }
    done += w;
  }
  return true;
}

bool Devices::end_report(DeviceId id) {
  Device& d = device(id);
  bool ok = !d.failed;
  if (d.fd >= 0 && ::close(d.fd) != 0 && errno != EINTR) ok = false;
  d.fd = -1;
  if (d.pid > 0) {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(d.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done != d.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  d.pid = -1;
  d.failed = false;
  return ok;
}

}  // namespace vorn
