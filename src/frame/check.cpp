#include "frame/check.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "session.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage/record_check.h"

namespace vorn {

namespace {

// The text of a screen row, decoded, without the blanks at its end.
std::string row_text(const Screen& screen, int row) {
  std::string out;
  for (int c = 0; c < kScreenCols; ++c) {
    append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(screen.at(row, c) & 0xFF)));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A terminal with nobody at it: every wait is answered with a blank (which acknowledges
// every message of a load), and what the message lines said at each wait is kept, as the
// user would have read it. A session that keeps asking is stopped.
class CheckTerminal : public Terminal {
 public:
  static constexpr int kMostKeys = 200;
  std::vector<std::string> messages;

  void present(const Screen& screen, bool) override { screen_ = &screen; }
  bool key_waiting(bool for_poll) override { return !for_poll; }
  bool wait_for_key(int) override { return true; }
  KeyEvent take_key() override {
    if (++keys_ > kMostKeys) throw PowerOff{2};
    if (screen_) {
      static constexpr std::string_view kWait = " Press space bar.";
      for (int i : {0, 1}) {
        std::string text = row_text(*screen_, i == 0 ? TOP_MESSAGE_LINE : BOTTOM_MESSAGE_LINE);
        if (text.size() >= kWait.size() && text.ends_with(kWait)) {
          text.resize(text.size() - kWait.size());
          while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        if (!text.empty() && text != last_[i]) messages.push_back(text);
        last_[i] = text;
      }
    }
    KeyEvent key;
    key.code = ' ';
    return key;
  }
  bool shift_held() override { return false; }
  void beep() override {}
  void suspend() override {}
  void resume() override {}
  bool batch() const override { return true; }

 private:
  const Screen* screen_ = nullptr;
  std::string last_[2];
  int keys_ = 0;
};

bool base_name_ok(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Splits NAME into the host directory to start in, the drive prefix and the base name.
struct Target {
  std::string host_dir;  // empty: the directory the command runs in
  std::string drive;     // "C:" and the like; empty for the current drive
  std::string base;
};

bool parse_target(const std::string& name, Target* t) {
  std::string rest = name;
  size_t slash = rest.rfind('/');
  if (slash != std::string::npos) {
    t->host_dir = slash == 0 ? "/" : rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  } else if (rest.size() >= 2 && rest[1] == ':') {
    t->drive = upper(rest.substr(0, 2));
    rest = rest.substr(2);
  }
  if (rest.size() > 4 && upper(rest.substr(rest.size() - 4)) == ".FIL") {
    rest.resize(rest.size() - 4);
  }
  t->base = upper(rest);
  return base_name_ok(t->base);
}

struct Findings {
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

// The indexes of the file other than its own: the ".ndx" files of the data directory whose
// header names the file.
std::vector<std::string> other_indexes(Session& s) {
  std::vector<std::string> names;
  const ActiveFile& f = s.file;
  for (const std::string& file : s.dos.find_files(f.drive_prefix + "*.ndx")) {
    std::string base = upper(file.substr(0, file.find('.')));
    if (base == f.index_name || base == f.file_name) continue;
    DosFile h(s.dos, s.dos.open(f.drive_prefix + file, 0));
    char owner[8] = {};
    if (!h.ok() || s.dos.read(h.get(), owner, 8) != 8) continue;
    std::string stored(owner, strnlen(owner, 8));
    if (compare_nocase(stored, f.file_name, 7) == 0) names.push_back(base);
  }
  return names;
}

// Checks the index in RAM (loaded as `name`) and tells what was found.
void check_loaded(Session& s, const std::string& name, Findings& found, std::string* summary) {
  const std::string label = name + ".NDX: ";
  if (!index_is_current(s)) {
    found.notes.push_back(label +
                          "marked not current; Create, Index rebuilds it (the program does not "
                          "use it until then)");
    *summary = "index " + name + " not current";
    return;
  }
  IndexReport report = check_index(s, true);
  for (const std::string& p : report.problems) found.problems.push_back(label + p);
  *summary = "index " + name + (report.ok() ? " exact, " : " damaged, ") +
             std::to_string(index_key_count(s)) + " keys";
}

}  // namespace

int check_command(const LaunchOptions& options, const std::string& name, std::FILE* out,
                  std::FILE* err) {
  Target target;
  if (!parse_target(name, &target)) {
    std::fprintf(err, "vorn: --check: %s is no file name (up to 8 letters, digits or _)\n",
                 name.c_str());
    return 2;
  }
  CheckTerminal terminal;
  Session s(terminal);
  // Nothing is ever written: the disk refuses it, and the layers do not try.
  s.dos.writes_refused = true;
  s.file.inspect_only = true;
  std::string error;
  std::string start_dir = target.host_dir.empty() ? options.startup_host_dir : target.host_dir;
  if (!configure_drives(s.dos, start_dir, options.drives_env, options.drive_overrides, &error)) {
    std::fprintf(err, "vorn: %s\n", error.c_str());
    return 2;
  }

  Findings found;
  std::string file_summary, index_summary;
  const std::string shown = target.drive + target.base;
  try {
    begin_program(s);
    if (!target.drive.empty()) s.file.drive_prefix = target.drive;
    s.file.file_name = target.base;
    if (start_session(s) && !s.file.file_name.empty()) {
      RecordFileReport records = check_record_file(s);
      for (const std::string& p : records.problems) found.problems.push_back(shown + ".FIL: " + p);
      for (const std::string& n : records.notes) found.notes.push_back(shown + ".FIL: " + n);
      file_summary = std::to_string(records.records) + " records (" + std::to_string(records.live) +
                     " live, " + std::to_string(records.deleted) + " deleted)";
      if (!s.file.index_name.empty()) {
        check_loaded(s, s.file.index_name, found, &index_summary);
      } else {
        index_summary = "no index loaded";
      }
      for (const std::string& other : other_indexes(s)) {
        ActiveFile& f = s.file;
        f.index_name = other;
        f.index_file_path = file_path(f.drive_prefix, other, ".ndx");
        std::string summary;
        if (load_index(s)) {
          check_loaded(s, other, found, &summary);
          index_summary += "; " + summary;
        }
      }
    }
  } catch (const PowerOff&) {
    found.problems.push_back(shown + ": the load kept asking for answers");
  }
  // What the program showed while loading comes first: the user would have read it first.
  std::vector<std::string> lines;
  for (const std::string& m : terminal.messages) lines.push_back(shown + ": " + m);
  for (const std::string& p : found.problems) lines.push_back(p);
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  for (const std::string& n : found.notes) std::fprintf(out, "note: %s\n", n.c_str());
  if (file_summary.empty()) {
    std::fprintf(out, "%s: cannot be loaded; %zu problem%s\n", shown.c_str(), lines.size(),
                 lines.size() == 1 ? "" : "s");
    return 1;
  }
  if (lines.empty()) {
    std::fprintf(out, "%s: sound: %s; %s\n", shown.c_str(), file_summary.c_str(),
                 index_summary.c_str());
    return 0;
  }
  std::fprintf(out, "%s: %zu problem%s: %s; %s\n", shown.c_str(), lines.size(),
               lines.size() == 1 ? "" : "s", file_summary.c_str(), index_summary.c_str());
  return 1;
}

}  // namespace vorn
