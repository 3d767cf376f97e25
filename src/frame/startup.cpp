/*
 * Takes the session from its defaults to the main loop and ends it again. begin_program sets the
 * defaults, the command line overrides them, and start_session then reads the parameters, sizes
 * the buffers from them, loads a file and builds the menu bar. The buffers are charged to the
 * budget in s.memory, so what allocate takes, release must give back. start_session can run again
 * for new sizes once free_buffers has returned the memory.
 */
#include "frame/startup.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "frame/main_loop.h"
#include "frame/menu.h"
#include "frame/parameters.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"

namespace vorn {

namespace {

constexpr long kFormReportBufferSize = 5496;
constexpr int kFormReportUsable = 5494;
constexpr long kAutoRamEach = 65000;

// Take `size` bytes of the memory budget for `area`; false when DOS has not that much.
template <typename T>
bool allocate(Session& s, std::vector<T>& area, long count) {
  long bytes = count * static_cast<long>(sizeof(T));
  // The negative count is tested first so that it never reaches the budget, where it would count
  // as memory given back.
  if (count < 0 || !s.memory.take(bytes)) return false;
  area.assign(static_cast<size_t>(count), T{});
  return true;
}

// The amount given back is worked out from the vector's present size, so an area must not be
// resized after allocate. An empty area gives back 0, which lets free_buffers run after an
// allocation that stopped half-way.
template <typename T>
void release(Session& s, std::vector<T>& area) {
  s.memory.give(static_cast<long>(area.size() * sizeof(T)));
  area.clear();
  // clear alone would keep the vector's capacity.
  area.shrink_to_fit();
}

// Sizes are automatic only when both parameters are below 10; otherwise both are taken as bytes.
// On success the parameters hold the real byte counts.
bool allocate_ram(Session& s) {
  Params& p = s.params;
  long reserve = s.startup.memory_reserve;
  long file_size, index_size;
  if (p.file_ram_size < 10 && p.index_ram_size < 10) {
    long free = s.memory.free_bytes;
    // With a reserve of 5000, more than 139000 free bytes give each area 65000. With 100000 free,
    // each gets (100000 - 5000 - 4000) / 2 = 45500.
    if (free > reserve + 130000 + 4000) {
      file_size = index_size = kAutoRamEach;
    } else {
      long each = (free - reserve - 4000) / 2;
      file_size = index_size = each < 0 ? 0 : each;
    }
  } else {
    file_size = p.file_ram_size;
    index_size = p.index_ram_size;
  }
  // Must be noted before the parameters are overwritten with byte counts below, which would no
  // longer show that the sizes were automatic.
  s.startup.ram_automatic = p.file_ram_size < 10 && p.index_ram_size < 10;
  if (file_size + index_size <= 4000) return false;
  if (!allocate(s, s.areas.file_ram, file_size)) return false;
  if (!allocate(s, s.areas.index_ram, index_size)) {
    // Without this the file RAM would stay charged to the budget although the call failed.
    release(s, s.areas.file_ram);
    return false;
  }
  p.file_ram_size = static_cast<int>(file_size);
  p.index_ram_size = static_cast<int>(index_size);
  return true;
}

// The table is optional: when memory is short it shrinks or its size becomes 0, and start-up goes
// on.
void allocate_record_table(Session& s) {
  Params& p = s.params;
  long reserve = s.startup.memory_reserve;
  if (p.table_size == 0) p.table_size = 1000;
  if (p.table_size > 8000) p.table_size = 8000;
  long free = s.memory.free_bytes;
  if (free <= reserve + 100) {
    p.table_size = 0;
    return;
  }
  // With 6000 bytes free and a reserve of 5000 this gives 490, so a table of 1000 entries is cut
  // to 490 and the user is told. The test above keeps the result positive.
  long half = (free - reserve - 20) / 2;
  if (half < p.table_size) {
    p.table_size = static_cast<int>(half);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Table maximum size set to %u",
                  static_cast<unsigned>(p.table_size));
    put_at(s, 22, 25, buf);
  }
  if (!allocate(s, s.areas.record_table, p.table_size)) p.table_size = 0;
}

constexpr size_t kAutoloadReadLimit = 4096;
constexpr size_t kAutoloadPathMax = 63;
constexpr size_t kBaseNameMax = 8;

// The autoload file names a directory, a file and a form, separated by white space.
std::vector<std::string> read_autoload_words(Session& s) {
  std::vector<std::string> words;
  int h = s.dos.open(s.startup.autoload_drive + "file.def", 0);
  if (h < 0) return words;
  DosFile file(s.dos, h);
  std::string data;
  char buf[512];
  int n;
  // The limit is tested before each read, so the text can pass 4096 bytes by less than one block.
  while (data.size() < kAutoloadReadLimit && (n = s.dos.read(h, buf, sizeof buf)) > 0) {
    data.append(buf, static_cast<size_t>(n));
  }
  std::istringstream in(data);
  std::string word;
  while (words.size() < 3 && in >> word) words.push_back(word);
  return words;
}

// One to eight letters, digits or underscores; a dot, colon or backslash is refused, so the name
// cannot carry a path or extension.
bool base_name_ok(const std::string& name) {
  if (name.empty() || name.size() > kBaseNameMax) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

bool autoload_path_ok(const std::string& path) {
  if (path.size() > kAutoloadPathMax) return false;
  // Compared as unsigned, so that characters from 128 up pass and only control characters are
  // refused.
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

std::string upper_text(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void refuse_autoload(Session& s) {
  clear_bottom_line(s);
  put_string(s, "Can't load default file.");
}

// Takes the names of the autoload file when its directory can be entered on a valid drive.
// A word that is too long or not a name is refused whole rather than cut into another name,
// and a refusal keeps the drive prefix the program had.
void take_autoload_words(Session& s, const std::vector<std::string>& words) {
  // The caller must have checked that there are at least two words; a missing third word makes the
  // form share the file's name.
  ActiveFile& f = s.file;
  const std::string& path = words[0];
  const std::string& name = words[1];
  const std::string& form = words.size() >= 3 ? words[2] : name;
  clear_bottom_line(s);
  put_string(s, "Looking for default file " + path + "\\" + name + ".");
  if (!autoload_path_ok(path) || !base_name_ok(name) || !base_name_ok(form)) {
    refuse_autoload(s);
    return;
  }
  const std::string saved_prefix = f.drive_prefix;
  // A path such as A:\DATA switches the prefix to "A:"; a path without a drive is judged by the
  // prefix already set.
  if (path.size() >= 2 && path[1] == ':') f.drive_prefix = path.substr(0, 2);
  char letter = f.drive_prefix.empty() ? s.dos.current_drive() : f.drive_prefix[0];
  // A drive the user may not choose is not touched at all, and nothing more is said: the
  // message above stays.
  if (!is_valid_drive(s, letter)) {
    f.drive_prefix = saved_prefix;
    return;
  }
  if (!s.dos.change_dir(path)) {
    f.drive_prefix = saved_prefix;
    refuse_autoload(s);
    return;
  }
  s.startup.data_path = path.substr(0, 50);
  // The names are stored only after the directory change succeeded, so after a refusal the file
  // name is still empty and autoload loads nothing.
  f.file_name = upper_text(name);
  f.form_name = upper_text(form);
  // A file taken from here is a new loading (also when new sizes are activated after the
  // active file was dropped): its password is asked for.
  s.loop.password_ok = false;
}

void startup_wait(Session& s) {
  long start = s.clock.seconds();
  for (;;) {
    s.terminal.present(s.console.screen, true);
    if (s.terminal.wait_for_key(200)) {
      // The key is taken and dropped; left waiting, it would act as the first menu key.
      KeyEvent key = s.terminal.take_key();
      (void)key;
      return;
    }
    if (s.clock.seconds() - start > 10) return;
  }
}

// Stops at the first character that is not a letter or digit: "cust.fil" gives CUST.
std::string upper_name(const std::string& text, size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() >= max || !std::isalnum(static_cast<unsigned char>(c))) break;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

void read_command_line(Session& s, const std::vector<std::string>& args) {
  StartupSettings& st = s.startup;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    // The second character must be a lower-case letter, so "-F" and "--drive" are both passed
    // over.
    if (a.size() < 2 || a[0] != '-' || !std::islower(static_cast<unsigned char>(a[1]))) continue;
    std::string rest = a.substr(2);
    switch (a[1]) {
      case 'f':
        // "-fb:cust" sets the prefix to "b:" and the name to CUST; without a drive the prefix is
        // left alone.
        if (rest.size() >= 2 && rest[1] == ':') {
          s.file.drive_prefix = rest.substr(0, 2);
          rest = rest.substr(2);
        }
        s.file.file_name = upper_name(rest, 8);
        break;
      case 'p':
        st.parameter_file_name = rest.substr(0, 58) + ".par";
        break;
      case 'a':
        st.autoload_drive = rest.empty() ? "" : rest.substr(0, 1) + ":";
        break;
      case 'c':
        if (rest.size() >= 2) set_colours(s, rest[0], rest[1]);
        break;
      case 'd':
        st.debug_mode = true;
        break;
      case 'v':
        st.valid_drives = rest.substr(0, 6);
        break;
      case 'x':
        // A reserve of 0 does not last: start_session replaces it with 5000.
        st.memory_reserve = decimal_value(rest);
        break;
      case 'h':
        st.hidden_fields_shown = true;
        break;
      default:
        break;
    }
  }
}

// The fixed buffers come first because a session cannot run without them; file and index RAM then
// take their share, and the record table and form report buffer get what is left above the
// reserve. A failure leaves the earlier areas allocated.
AllocResult allocate_buffers(Session& s) {
  const Params& p = s.params;
  MemoryAreas& a = s.areas;
  long fields = p.max_fields;
  // max_fields is the held value, one more than the number of fields. At its limit of 727 the form
  // buffer needs 728 * 30 + 64 + 727 * 60 = 65524 bytes, just within 65535.
  if (!allocate(s, a.field_flags, fields * 2 + 4) || !allocate(s, a.edit_buffer, 1600) ||
      !allocate(s, a.record_buffer, p.max_record_size + 2) ||
      !allocate(s, a.overlay_buffer, 1640) ||
      !allocate(s, a.form_buffer, (fields + 1) * 30 + 64 + fields * 60)) {
    return AllocResult::MemoryProblem;
  }
  if (!allocate_ram(s)) return AllocResult::InsufficientRam;
  allocate_record_table(s);
  if (s.memory.free_bytes > s.startup.memory_reserve + kFormReportBufferSize &&
      allocate(s, a.form_report_buffer, kFormReportBufferSize)) {
    a.form_report_usable = kFormReportUsable;
  } else {
    // Too little memory for this buffer is no failure; a usable size of 0 records that it is not
    // there.
    a.form_report_usable = 0;
  }
  return AllocResult::Ok;
}

void free_buffers(Session& s) {
  MemoryAreas& a = s.areas;
  release(s, a.field_flags);
  release(s, a.edit_buffer);
  release(s, a.record_buffer);
  release(s, a.overlay_buffer);
  release(s, a.form_buffer);
  release(s, a.file_ram);
  release(s, a.index_ram);
  release(s, a.record_table);
  release(s, a.form_report_buffer);
  a.form_report_usable = 0;
}

void autoload(Session& s) {
  ActiveFile& f = s.file;
  if (f.file_name.empty()) {
    // Fewer than a directory and a file name: nothing to load, and nothing is said.
    std::vector<std::string> words = read_autoload_words(s);
    if (words.size() >= 2) take_autoload_words(s, words);
  }
  if (!f.file_name.empty()) {
    f.index_name = f.file_name;
    build_file_paths(s);
    if (load_active_file(s)) {
      // A menu item already chosen is kept; only a negative one is replaced.
      if (s.menu.menu_item < 0) s.menu.menu_item = TASK_VIEW;
    } else {
      // A file that cannot be loaded does not stop start-up: the program runs on with no active
      // file.
      clear_file_names(s);
    }
  }
}

int start_session(Session& s) {
  StartupSettings& st = s.startup;
  s.loop.index_update_mode = 1;
  s.loop.index_each_record = true;
  s.console.wrap_column = 78;
  s.loop.file_update_mode = 20;
  if (st.memory_reserve == 0) st.memory_reserve = 5000;
  // A name from the command line, or one still active when new sizes are activated, brings its
  // index and form back to the file's own name.
  if (!s.file.file_name.empty()) {
    s.file.index_name = s.file.file_name;
    s.file.form_name = s.file.file_name;
  } else {
    s.file.index_name.clear();
  }
  if (st.parameter_file_name.empty()) st.parameter_file_name = "default.par";

  // Must come before allocate_buffers, which takes its sizes from the parameters.
  read_parameters(s);

  switch (allocate_buffers(s)) {
    case AllocResult::MemoryProblem:
      // The screen is reset first because the message goes straight to standard output, not
      // through the screen image.
      reset_screen(s);
      std::fputs("\nMemory allocation problem\n", stdout);
      std::fflush(stdout);
      return 0;
    case AllocResult::InsufficientRam:
      clear_bottom_line(s);
      put_string(s, "Insufficient RAM.  ");
      press_space(s);
      reset_screen(s);
      return 0;
    case AllocResult::Ok:
      break;
  }

  autoload(s);
  build_menu_bar(s);
  return 1;
}

void begin_program(Session& s) {
  StartupSettings& st = s.startup;
  reset_screen(s);
  console_start(s);
  clear_file_names(s);
  set_cursor(s, 0, 0);
  clear_to_bottom(s, 0);

  cursor_off(s);
  put_at(s, 7, 26, " * *  VORN  * *");

  // These defaults must be set before read_command_line runs, or they would wipe out the -v and -f
  // options.
  st.valid_drives = "ABCDE";
  s.file.drive_prefix = std::string(1, s.dos.current_drive()) + ":";
  st.startup_dir = std::string(1, s.dos.current_drive()) + ":" + s.dos.current_dir();
  // Only the data path is cut to 48 characters; startup_dir stays whole because run_program
  // changes back to it at the end.
  st.data_path = st.startup_dir.substr(0, 48);
}

int run_program(Session& s, const std::vector<std::string>& args) {
  StartupSettings& st = s.startup;
  begin_program(s);
  read_command_line(s, args);
  if (!start_session(s)) {
    s.terminal.finish(s.console.screen);  // the screen log ends with the screen left behind
    return 1;
  }
  // The banner is held only when no file was loaded.
  if (s.file.file_name.empty()) startup_wait(s);

  while (s.loop.current_task != TASK_END) main_loop_pass(s);

  s.terminal.finish(s.console.screen);
  reset_screen(s);
  s.dos.change_dir(st.startup_dir);
  // A negative exit_status means that no task asked for a particular status, so the program ends
  // with 0.
  return st.exit_status >= 0 ? st.exit_status : 0;
}

}  // namespace vorn
