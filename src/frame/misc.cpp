#include "frame/misc.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/page_editor.h"
#include "frame/pack.h"
#include "index/index_file.h"
#include "platform/command.h"
#include "platform/keys.h"
#include "reports/printer_setup.h"
#include "session.h"

namespace vorn {

namespace {

constexpr int kRamUsageRow = 22;
constexpr int kCommandLength = 48;

// The host directory DOS would run a command in: the current directory of the current drive.
std::string command_directory(const Session& s) {
  std::string dir = std::string(1, s.dos.current_drive()) + ":" + s.dos.current_dir();
  std::optional<std::string> host = s.dos.host_path(dir);
  return host ? *host : std::string();
}

// The autoload file lies in the start-up directory.
std::string autoload_path(const Session& s) {
  std::string path = s.startup.startup_dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + "file.def";
}

bool write_autoload_file(Session& s, const std::string& path) {
  const ActiveFile& f = s.file;
  std::string text = s.startup.data_path + " " + f.file_name + " " + f.form_name;
  // Written whole beside the old one and then put in its place: a failure or a crash leaves
  // the old autoload file, never a cut one.
  DosReplacement file(s.dos, path);
  if (!file.ok()) return false;
  int n = static_cast<int>(text.size());
  if (s.dos.write(file.get(), text.data(), n) != n) return false;
  return file.commit();
}

}  // namespace

int misc_task(Session& s, int choice) {
  s.form.current_page = 0;
  int result = 1;
  switch (choice) {
    case '1':
      show_ram_usage(s);
      // The line is added to the menu on the screen, which stays as it is.
      return 1;
    case '2':
      set_autoload(s);
      break;
    case '3':
      result = dos_commands(s);
      break;
    case '4':
      result = modify_form(s);
      break;
    case '5':
      result = pack_file(s);
      break;
    case '6':
      result = edit_printer_setup(s);
      break;
    default:
      break;
  }
  s.menu.menu_drawn = false;
  return result;
}

void show_ram_usage(Session& s) {
  const Params& p = s.params;
  unsigned file_min = static_cast<unsigned>(4 * s.file.record_size + 6);
  unsigned index_min = static_cast<unsigned>(3 * index_block_size(s) + INDEX_RAM_OVERHEAD);
  unsigned long total =
      static_cast<unsigned long>(p.file_ram_size) + static_cast<unsigned long>(p.index_ram_size);
  char buf[128];
  std::snprintf(buf, sizeof buf, "Min/Set: File=%u/%u Index=%u/%u.  [Max=%lu]. ", file_min,
                static_cast<unsigned>(p.file_ram_size), index_min,
                static_cast<unsigned>(p.index_ram_size), total);
  set_cursor(s, kRamUsageRow, 0);
  clear_to_eol(s);
  put_string(s, buf);
  std::snprintf(buf, sizeof buf, "  (Table Max=%u)", static_cast<unsigned>(p.table_size));
  put_string(s, buf);
}

void set_autoload(Session& s) {
  const std::string path = autoload_path(s);
  top_message(s, "Set <" + s.file.file_name + "> as autoload file (Y/N)? <Y>");
  int answer = ask_yes_no(s);
  if (answer == 'Y' || answer == KEY_RET) {
    if (!write_autoload_file(s, path)) {
      top_message(s, "Error creating <file.def>. ");
      press_space(s);
    }
    return;
  }
  if (!s.dos.exists(path)) return;
  top_message(s, "Delete existing autoload file (Y/N)? <N>");
  if (ask_yes_no(s) != 'Y') return;
  if (!s.dos.remove(path)) {
    // Saying nothing would leave the user believing it gone, and it would load next time.
    top_message(s, "Error deleting <file.def>. ");
    press_space(s);
  }
}

int dos_commands(Session& s) {
  for (;;) {
    clear_bottom_line(s);
    put_string(s, "Enter command: ");
    std::string buf;
    if (text_input(s, buf, kCommandLength, true) == 0) {
      console_start(s);
      return 1;
    }
    set_cursor(s, 0, 0);
    clear_to_bottom(s, 0);
    // A current directory that has gone (another program removed it) runs nothing: the
    // command is never run in some other directory instead.
    const std::string dir = command_directory(s);
    int result = dir.empty() ? -1 : run_command(input_text(buf), dir, s.terminal, true);
    // The command may have made, renamed or replaced files: names are looked up afresh and
    // the files held open are opened again by name.
    s.dos.forget_names();
    s.dos.release_all_held();
    if (result != 0) {
      char text[32];
      std::snprintf(text, sizeof text, "Disk op Error %d", result);
      put_string(s, text);
    }
  }
}

}  // namespace vorn
