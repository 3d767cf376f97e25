// Helpers for end-to-end tests that run programs as a user's shell would: a scratch directory
// removed with everything in it, and a shell command run with its output collected.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::e2e {

// `text` as one word of /bin/sh.
inline std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

class ScratchDir {
 public:
  explicit ScratchDir(const char* prefix = "vorn-scratch") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  // Writes the file `name`, making the directories it names.
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::path path = at(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }

 private:
  std::string path_;
};

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command` with /bin/sh, standard input from /dev/null.
inline CommandResult run_shell(const std::string& command) {
  ScratchDir capture;
  std::string line = "( " + command + " ) </dev/null >" + shell_word(capture.at("out")) + " 2>" +
                     shell_word(capture.at("err"));
  int rc = std::system(line.c_str());
  CommandResult r;
  r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = capture.read("out");
  r.err = capture.read("err");
  return r;
}

// The lines of `text`.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vorn::e2e
