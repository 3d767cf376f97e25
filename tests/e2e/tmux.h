// A real terminal for end-to-end tests: a private tmux server with one detached pane running a
// command, which a test types into and reads back. The server dies with the object.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorn::e2e {

// True when a tmux binary can be run; tests skip themselves otherwise.
bool tmux_available();

class Tmux {
 public:
  Tmux(int cols = 80, int rows = 25);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs `command` (a shell command line) in `workdir` with these variables added to the
  // environment. The pane keeps the command's last screen after it ends. False when tmux
  // failed.
  bool start(const std::string& command, const std::string& workdir,
             const std::vector<std::pair<std::string, std::string>>& env = {});

  // Keys by tmux name ("F1", "S-F6", "M-h", "C-Left", "Escape", "Enter", ...), each sent as
  // one key.
  bool send_keys(const std::vector<std::string>& keys);
  // Text typed as it is (UTF-8).
  bool send_literal(const std::string& text);

  // The pane as `rows` lines of text (UTF-8), each padded with blanks to `cols` characters.
  std::vector<std::string> screen();
  // The pane as one string, lines joined with '\n', for messages and searching.
  std::string screen_text();
  // Polls the pane until `text` appears on it; false after `timeout_ms`.
  bool wait_for(const std::string& text, int timeout_ms);

  // One cell of the pane with the colours the terminal was given: colour numbers 0-255 (8-15
  // the bright ones), -1 for the terminal's default.
  struct Cell {
    std::string ch = " ";
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
  };
  std::vector<std::vector<Cell>> styled_screen();

  // The cursor as tmux sees it: row, column and whether it is shown.
  struct Cursor {
    int row = -1;
    int col = -1;
    bool visible = false;
  };
  Cursor cursor();

  bool resize(int cols, int rows);

  // Waits for the command to end and returns its exit status; -1 on time-out.
  int wait_exit(int timeout_ms);

 private:
  // Runs tmux on the private socket with these arguments; its standard output goes to *out.
  int run(const std::vector<std::string>& args, std::string* out = nullptr);
  std::string target() const { return "vorn:0.0"; }

  int cols_;
  int rows_;
  std::string socket_;
  std::string socket_path_;  // where the server listens; tmux leaves it behind when killed
  std::string dir_;          // private temporary directory: the config and the exit status file
  bool started_ = false;
};

}  // namespace vorn::e2e
