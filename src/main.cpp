// vorn: the command line of the Linux program. The DOS options go to the program as typed; the
// long options choose the terminal, the key script, the screen log and the drive mounts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/check.h"
#include "frame/program.h"
#include "platform/curses_terminal.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "platform/signals.h"

#ifndef VORN_DATA_DIR
// A build may define its own directory; this default is the last entry of the help directories
// that main fills in.
#define VORN_DATA_DIR "/usr/local/share/vorn"
#endif

namespace {

#ifndef VORN_VERSION
#define VORN_VERSION "0.1"
#endif

// Adjacent string literals are joined, so VORN_VERSION must be a quoted string; the default gives
// "vorn 0.1".
constexpr const char* kVersion = "vorn " VORN_VERSION;

// The caller picks the stream: stdout when --help asked for the text, stderr after an unknown
// option.
void usage(FILE* out) {
  std::fputs(
      "usage: vorn [DOS options] [--play FILE [--batch]] [--screen-log FILE [--screen-attrs]]\n"
      "            [--drive X=DIR ...]\n"
      "       vorn --check NAME [--drive X=DIR ...]\n"
      "\n"
      "DOS options:\n"
      "  -f[d:]name   load this file at start\n"
      "  -pname       read parameters from name.par\n"
      "  -ad          read the autoload file file.def from drive d\n"
      "  -cXY         colours: foreground digit X, background digit Y\n"
      "  -d           debug messages\n"
      "  -vletters    the drives that may be chosen (up to 6)\n"
      "  -xn          keep n bytes of memory free\n"
      "  -h           the page editor visits hidden fields too\n"
      "\n"
      "Long options:\n"
      "  --play FILE        type the keys of FILE first\n"
      "  --batch            with --play: no terminal; stop when the script runs out (status 3)\n"
      "  --screen-log FILE  where <Snap> and the final screen are logged\n"
      "  --screen-attrs     log each screen's attributes too\n"
      "  --drive X=DIR      mount DIR as drive X (repeatable; wins over VORN_DRIVES)\n"
      "  --check NAME       check the file NAME and its indexes and write nothing: NAME is\n"
      "                     a base name (SALES, c:SALES) or a path (/srv/ledger/SALES.FIL);\n"
      "                     the file is loaded as the program loads it, then its header,\n"
      "                     record count, deleted chain and record statuses and each index\n"
      "                     are checked; one line per problem and a summary; exit status 0\n"
      "                     when sound, 1 when a problem was found, 2 on a usage error\n"
      "  --help, --version\n"
      "\n"
      "Hang-up, SIGTERM and SIGINT end the task in hand as Esc would, save what the end of a\n"
      "task saves, and end the program.\n",
      out);
}

// The directory the program runs from, read from the /proc link so that it holds even when the
// shell found the program through PATH. If the link cannot be read, argv[0] serves instead.
std::string program_dir(const char* argv0) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
  size_t slash = path.rfind('/');
  // "/opt/vorn/bin/vorn" gives "/opt/vorn/bin"; a bare "vorn" gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The program's status, the signal watch left in place: a signal that comes in the last moments
// of the program, after its saves, is noted and goes unheeded instead of ending it by the
// signal's default action (which would report a kill where the program ended as it should).
vorn::SignalWatch* kept_watch = nullptr;

// Releasing the pointer keeps main's unique_ptr from destroying the watch on return. A null watch
// passes through harmlessly.
int finish(std::unique_ptr<vorn::SignalWatch>& watch, int status) {
  kept_watch = watch.release();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  vorn::LaunchOptions options;
  std::string play, screen_log, check;
  bool batch = false, attrs = false, checking = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after an option and moves `i` past it, so the loop does not read it
    // again. Whatever follows is taken as the value: "--play --batch" names a script called
    // "--batch".
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vorn: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    // Anything without two leading dashes is kept unexamined and in order, a bare word or "-"
    // included. "--" alone goes on to the unknown options.
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') {
      options.dos_args.push_back(a);
    } else if (a == "--play") {
      play = value("--play");
    } else if (a == "--batch") {
      batch = true;
    } else if (a == "--screen-log") {
      screen_log = value("--screen-log");
    } else if (a == "--screen-attrs") {
      attrs = true;
    } else if (a == "--drive") {
      options.drive_overrides.push_back(value("--drive"));
    } else if (a == "--check") {
      check = value("--check");
      // A flag of its own, so that an empty NAME still asks for a check.
      checking = true;
    } else if (a == "--help") {
      usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("%s\n", kVersion);
      return 0;
    } else {
      std::fprintf(stderr, "vorn: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  // An empty script name counts as none. This also guarantees that without a script there is a
  // user terminal, which the direct launch below dereferences.
  if (batch && play.empty()) {
    std::fputs("vorn: --batch needs --play\n", stderr);
    return 2;
  }
  if (checking && (!play.empty() || batch || !screen_log.empty() || !options.dos_args.empty())) {
    std::fputs("vorn: --check takes only --drive besides its NAME\n", stderr);
    return 2;
  }

  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) {
    std::fputs("vorn: cannot read the current directory\n", stderr);
    return 2;
  }
  options.startup_host_dir = cwd;
  if (const char* drives = std::getenv("VORN_DRIVES")) options.drives_env = drives;
  std::string here = program_dir(argv[0]);
  // From /opt/vorn/bin the list is that directory, /opt/vorn/bin/../share/vorn and the built-in
  // one.
  options.help_dirs = {here, here + "/../share/vorn", VORN_DATA_DIR};
  // NO_COLOR set and not empty: no colour from any program.
  const char* no_color = std::getenv("NO_COLOR");
  options.monochrome = no_color && *no_color;
  // The check leaves here, before the signal watch and any terminal are set up, and its result is
  // the exit status.
  if (checking) return vorn::check_command(options, check, stdout, stderr);

  // Before anything that takes time (a long key script, the terminal taken over): the signals
  // that end the program are read, not acted on, from here on.
  std::unique_ptr<vorn::SignalWatch> watch = vorn::SignalWatch::install();
  // Without a watch, -1 and a null pointer are handed on in place of its descriptor and flag.
  int signal_fd = watch ? watch->fd() : -1;
  const volatile sig_atomic_t* signal_arrived = watch ? watch->arrived() : nullptr;

  std::vector<vorn::ScriptItem> items;
  if (!play.empty()) {
    // The script is read and parsed in full before the terminal is taken over, so its errors
    // appear as ordinary lines.
    std::ifstream in(play, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vorn: cannot read key script %s\n", play.c_str());
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = vorn::parse_key_script(text.str(), &error);
    if (!parsed) {
      std::fprintf(stderr, "vorn: %s\n", error.c_str());
      return 2;
    }
    items = std::move(*parsed);
  }

  std::unique_ptr<vorn::Terminal> user_terminal;
  // With --batch the pointer stays null, and the script terminal is built without a user's
  // terminal behind it.
  if (!batch) {
    std::string error;
    user_terminal = vorn::make_curses_terminal(&error);
    if (!user_terminal) {
      std::fprintf(stderr, "vorn: %s\n", error.c_str());
      return 2;
    }
  }
  // With neither script nor log, the signal wrapper sits directly on the user's terminal.
  if (play.empty() && screen_log.empty()) {
    vorn::SignalTerminal ending(*user_terminal, signal_fd, vorn::SignalTerminal::kEscKeys,
                                signal_arrived);
    // launch runs to its end before finish is entered, so the watch outlives the whole run; the
    // wrapper uses its descriptor until then.
    return finish(watch, vorn::launch(ending, options));
  }

  // Takes over both the items and the user's terminal, so neither may be used below. With
  // --screen-log alone the item list is empty.
  vorn::ScriptTerminal terminal(std::move(items), std::move(user_terminal));
  if (!screen_log.empty() && !terminal.open_screen_log(screen_log, attrs)) {
    std::fprintf(stderr, "vorn: cannot write screen log %s\n", screen_log.c_str());
    return 2;
  }
  // Declared after `terminal`, which it refers to, and so destroyed before it.
  vorn::SignalTerminal ending(terminal, signal_fd, vorn::SignalTerminal::kEscKeys, signal_arrived);
  return finish(watch, vorn::launch(ending, options));
}
