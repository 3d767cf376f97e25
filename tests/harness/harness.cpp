/*
 * Plays a key script through the program inside the test process and hands back what it showed and
 * printed, with its files kept in a temporary directory. ScriptedSession::run turns the script
 * into a ScriptTerminal and passes it to launch(), which gets prepare_session and a RunContext as
 * its way back to the test's hooks. ConsoleRig instead builds a Session on its own terminal and
 * starts the console without launch(). The screen readers take apart the cells of the screens
 * either way yields.
 */
#include "harness/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "frame/program.h"
#include "platform/cp437.h"

namespace vorn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp puts the real name over the X's in place, hence the writable, zero-terminated copy of
  // the pattern.
  if (!mkdtemp(buf.data())) std::abort();
  path_ = buf.data();
}

TempDir::~TempDir() {
  // A test may have taken rights away from the directory, so the owner's are added back before the
  // removal. The error_code forms report failure without throwing filesystem errors out of a
  // destructor.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

std::string row_text(const Screen& screen, int row) {
  return text_at(screen, row, 0, 80);
}

std::string row_utf8(const Screen& screen, int row) {
  std::string out;
  for (int c = 0; c < kScreenCols; ++c) {
    append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(screen.at(row, c) & 0xFF)));
  }
  return out;
}

std::string text_at(const Screen& screen, int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length && c < kScreenCols; ++c) {
    // The low byte of a cell is the character and the high byte its attribute: 0x0741 gives 'A'
    // here and 0x07 in attr_at.
    out += static_cast<char>(screen.at(row, c) & 0xFF);
  }
  return out;
}

uint8_t attr_at(const Screen& screen, int row, int col) {
  return static_cast<uint8_t>(screen.at(row, col) >> 8);
}

namespace {

struct RunContext {
  std::function<void(Session&)> prepare;
  std::function<void(Session&, const Screen&)> on_wait;
  ScriptTerminal* terminal;
  RunResult* result;
};

void prepare_session(Session& s, void* context) {
  auto* ctx = static_cast<RunContext*>(context);
  // The screen is stored before the test's own hook runs. The lambda holds the context by pointer
  // and the session by reference, so it must not be called once either is gone.
  ctx->terminal->on_wait = [ctx, &s](const Screen& screen) {
    ctx->result->waits.push_back(screen);
    if (ctx->on_wait) ctx->on_wait(s, screen);
  };
  if (ctx->prepare) ctx->prepare(s);
}

}  // namespace

RunResult ScriptedSession::run(const std::string& script, const std::vector<std::string>& args,
                               std::function<void(Session&)> prepare,
                               std::function<void(Session&, const Screen&)> on_wait) {
  RunResult result;
  std::string error;
  auto items = parse_key_script(script, &error);
  if (!items) {
    ADD_FAILURE() << error;
    return result;
  }
  ScriptTerminal terminal(std::move(*items), nullptr);
  LaunchOptions options;
  options.dos_args = args;
  options.startup_host_dir = dir_.path();
  options.help_dirs = help_dirs;
  RunContext ctx{std::move(prepare), std::move(on_wait), &terminal, &result};

  // Standard output is where the program's last words go (the memory failure); catch them.
  std::fflush(stdout);
  // Flushing before each switch of the descriptor keeps earlier output out of the capture and the
  // program's output in it.
  std::FILE* capture = std::tmpfile();
  int saved = dup(fileno(stdout));
  dup2(fileno(capture), fileno(stdout));
  result.status = launch(terminal, options, prepare_session, &ctx);
  std::fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::rewind(capture);
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) result.stdout_text.append(buf, n);
  std::fclose(capture);

  result.beeps = terminal.beeps();
  result.final_screen = terminal.last_logged();
  return result;
}

ConsoleRig::ConsoleRig(const std::string& script) {
  std::string error;
  auto items = parse_key_script(script, &error);
  if (!items) {
    ADD_FAILURE() << error;
    // An empty key list lets the constructor finish after the failure is recorded.
    items.emplace();
  }
  terminal_ = std::make_unique<ScriptTerminal>(std::move(*items), nullptr);
  session_ = std::make_unique<Session>(*terminal_);
  std::string err;
  configure_drives(session_->dos, dir_.path(), "", {}, &err);
  reset_screen(*session_);
  console_start(*session_);
}

}  // namespace vorn::testing
