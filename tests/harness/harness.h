// The scripted session: the program run in-process over the key-script terminal, on a fresh
// temporary directory mounted as C:. A test writes its fixture files, types a script, and then
// reads the screens and the files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/script_terminal.h"
#include "session.h"

namespace vorn::testing {

// A temporary directory removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Row `row` of a screen as its CP437 bytes (80 of them).
std::string row_text(const Screen& screen, int row);
// Row `row` decoded to UTF-8, trailing blanks kept.
std::string row_utf8(const Screen& screen, int row);
// The text at (row, col) of `length` cells.
std::string text_at(const Screen& screen, int row, int col, int length);
uint8_t attr_at(const Screen& screen, int row, int col);

struct RunResult {
  int status = -1;
  Screen final_screen;        // the screen when the program stopped
  std::vector<Screen> waits;  // the screen at every key wait, in order
  int beeps = 0;
  std::string stdout_text;  // what the program wrote to standard output
};

class ScriptedSession {
 public:
  ScriptedSession() = default;
  TempDir& dir() { return dir_; }

  // Runs the program with the DOS arguments `args` on the keys of `script`. `prepare` runs on
  // the session before start-up; `on_wait` at every key wait.
  RunResult run(const std::string& script, const std::vector<std::string>& args = {},
                std::function<void(Session&)> prepare = {},
                std::function<void(Session&, const Screen&)> on_wait = {});

  std::vector<std::string> help_dirs;  // none by default: only C:\ holds a help file

 private:
  TempDir dir_;
};

// A bare session over a key script for console-level tests: the console is started, nothing
// else. Keys beyond the script stop the session with PowerOff.
class ConsoleRig {
 public:
  explicit ConsoleRig(const std::string& script);
  Session& s() { return *session_; }
  ScriptTerminal& terminal() { return *terminal_; }
  const Screen& screen() const { return session_->console.screen; }
  TempDir& dir() { return dir_; }

 private:
  TempDir dir_;
  std::unique_ptr<ScriptTerminal> terminal_;
  std::unique_ptr<Session> session_;
};

}  // namespace vorn::testing
