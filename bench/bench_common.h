// What the benchmarks share: a scratch directory, whole-process runs timed from outside (wall
// and processor time), min, median and max of a figure, and the ratio of two medians.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::bench {

inline std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// `text` cut or zero-filled to `width` bytes, as a field of a record holds it.
inline std::string padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct FormField {
  const char* name;
  char type;
  unsigned size;
};

// The form file of `name`: the status word and the fields one to a row from `row` on, their
// labels at column 5 and their data at `data_col`, every screen line empty.
inline std::string form_file(const std::string& name, const std::vector<FormField>& fields,
                             unsigned row, unsigned data_col) {
  std::vector<FormField> all = {{"", 'N', 2}};
  all.insert(all.end(), fields.begin(), fields.end());
  const unsigned f = static_cast<unsigned>(all.size());
  std::string padded_name = name.substr(0, 8);
  padded_name.resize(8, '\0');
  std::string bytes = padded_name + le16(f) + le16(14) + le16(16 + (f + 1) * 30 + 1) + le16(0);
  unsigned offset = 0;
  for (const FormField& d : all) {
    std::string label = d.name;
    bytes += le16(1) + label + std::string(14 - label.size(), '\0') + '\0' + d.type + le16(5) +
             le16(row) + le16(data_col) + le16(row) + le16(d.size) + le16(offset);
    offset += d.size;
    ++row;
  }
  return bytes + std::string(30, '\0') + '\0' + std::string((f + 1) * 60, '\0');
}

// A scratch directory, removed with everything in it.
class Scratch {
 public:
  explicit Scratch(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) dir_ = buf.data();
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// One run: wall time and processor time (user and system), ms; a wall time of -1 marks a run
// that failed or whose result was wrong.
struct Timing {
  double wall = -1;
  double cpu = 0;
};

// Runs a program in `dir`, its input /dev/null and its output to out.txt there.
inline Timing run_process(const std::string& dir, const std::vector<std::string>& argv,
                          bool c_locale = false) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (c_locale) setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Timing t;
  t.wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  auto ms = [](const timeval& v) { return v.tv_sec * 1000.0 + v.tv_usec / 1000.0; };
  t.cpu = ms(usage.ru_utime) + ms(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.wall = -1;
  return t;
}

// Times `work` in this process, ms; -1 when it reports failure.
inline double time_in_process(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  bool ok = work();
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ok ? ms : -1;
}

struct Stats {
  double min = 0, median = 0, max = 0;
  bool ok = false;
};

// Min, median and max of the runs; not ok when a run or its check failed (-1).
inline Stats summary(std::vector<double> t) {
  Stats st;
  if (t.empty()) return st;
  st.ok = std::none_of(t.begin(), t.end(), [](double ms) { return ms < 0; });
  std::sort(t.begin(), t.end());
  st.min = t.front();
  st.median = t[t.size() / 2];
  st.max = t.back();
  return st;
}

inline void print_header(const char* what) {
  std::printf("%-58s %8s %8s %8s\n", what, "min", "median", "max");
}

inline void print_row(const std::string& what, const Stats& st) {
  if (!st.ok) {
    std::printf("%-58s  failed or not run\n", what.c_str());
    return;
  }
  std::printf("%-58s %8.2f %8.2f %8.2f\n", what.c_str(), st.min, st.median, st.max);
}

// The ratio of the medians; `goal` (0 for none) is the most it may be.
inline void print_ratio(const std::string& what, const Stats& a, const Stats& b, double goal = 0) {
  if (!a.ok || !b.ok || b.median <= 0) {
    std::printf("  %-64s    n/a\n", what.c_str());
    return;
  }
  double r = a.median / b.median;
  if (goal > 0) {
    std::printf("  %-64s %6.2fx  (goal at most %.2fx: %s)\n", what.c_str(), r, goal,
                r <= goal ? "met" : "not met");
  } else {
    std::printf("  %-64s %6.2fx\n", what.c_str(), r);
  }
}

inline bool have_program(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace vorn::bench
