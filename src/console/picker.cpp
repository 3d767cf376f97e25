/*
 * Asks the user for a data path and for a file name, the name either picked from a grid on the
 * screen or typed. list_files draws the names it finds and stores them as fixed-size entries in
 * the session's edit buffer, where a zero first byte ends the list. enter_name offers that list
 * through pick_name and turns to typing when it is empty or the user presses Esc. For a choice to
 * appear, list_files must have run first and the edit buffer must not have been reused since.
 * choose_path tests a path by changing to it, then hands drive and path back to the caller.
 */
#include "console/picker.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

// The list fills rows 3-22, between the rules draw_frame puts on rows 2 and 23.
constexpr int kListRow = 3;
constexpr int kLastListRow = 22;
constexpr int kNamesPerRow = 6;
// This is kNameWidth plus the four blanks list_files writes between names. The three have to
// change together, or show_entry would highlight beside the name.
constexpr int kColumnsApart = 12;
constexpr int kNameWidth = 8;
constexpr int kBadDriveError = 15;  // DOS: invalid drive

// The cast matters: toupper is undefined for a negative char, which a letter above 127 can be.
// name_char casts for the same reason.
char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// How many entries the edit buffer can hold (it is 1600 bytes once the buffers exist).
int list_capacity(const Session& s) {
  // Before the buffer exists its size is 0, so the capacity is 0 and the list counts as empty.
  return std::min(NAME_LIST_MAX, static_cast<int>(s.areas.edit_buffer.size()) / NAME_ENTRY_SIZE);
}

// The caller must keep i below list_capacity, as nothing is checked here. Clearing the entry first
// leaves zero bytes after the name.
void store_entry(Session& s, int i, const std::string& shown) {
  uint8_t* entry = s.areas.edit_buffer.data() + i * NAME_ENTRY_SIZE;
  std::memset(entry, 0, NAME_ENTRY_SIZE);
  std::memcpy(entry, shown.data(), std::min<size_t>(shown.size(), kNameWidth));
}

// The 8 characters a found name is shown and stored as: its name up to the '.', in upper case
// as DOS keeps it, padded with blanks.
std::string shown_name(const std::string& found) {
  // "orders.dat" becomes "ORDERS" and two blanks. The padding lets a highlighted entry cover its
  // full width.
  std::string out(kNameWidth, ' ');
  for (size_t i = 0; i < found.size() && i < kNameWidth && found[i] != '.'; ++i) {
    out[i] = upper(found[i]);
  }
  return out;
}

void show_entry(Session& s, int i, bool highlighted) {
  ConsoleState& c = s.console;
  uint8_t saved = c.current_attr;
  c.current_attr = highlighted ? c.attr_reverse : c.attr_normal;
  // Entry 8 goes to row 3 + 8 / 6 = 4 and column (8 % 6) * 12 = 24, the place where list_files
  // drew it.
  put_at(s, kListRow + i / kNamesPerRow, (i % kNamesPerRow) * kColumnsApart, name_list_entry(s, i));
  c.current_attr = saved;
}

}  // namespace

bool is_valid_drive(const Session& s, char letter) {
  letter = upper(letter);
  // Refused before the search, so that a zero byte among the valid drives cannot match.
  if (letter == '\0') return false;
  for (char d : s.startup.valid_drives) {
    if (upper(d) == letter) return true;
  }
  return false;
}

// No count is stored: the list ends at the first entry whose first byte is zero, or at the
// capacity.
int name_list_count(const Session& s) {
  int capacity = list_capacity(s);
  int n = 0;
  while (n < capacity && s.areas.edit_buffer[static_cast<size_t>(n * NAME_ENTRY_SIZE)] != 0) ++n;
  return n;
}

// Gives all 8 characters with their padding, or an empty string for an index outside the buffer.
std::string name_list_entry(const Session& s, int i) {
  if (i < 0 || i >= list_capacity(s)) return std::string();
  const uint8_t* entry = s.areas.edit_buffer.data() + i * NAME_ENTRY_SIZE;
  return std::string(reinterpret_cast<const char*>(entry), kNameWidth);
}

// Zeroes the whole edit buffer, not just the entries in use, so other contents of it are lost too.
void clear_name_list(Session& s) {
  std::fill(s.areas.edit_buffer.begin(), s.areas.edit_buffer.end(), uint8_t{0});
}

// Asks until a path can be entered, or the user presses Esc or gives an empty line; those two keep
// the old drive and path. Returns 0 for Esc and 1 otherwise, and sets `drive` and `path` in every
// case.
int choose_path(Session& s, std::string& drive, std::string& path, int mode) {
  StartupSettings& st = s.startup;
  // The caller's texts may be the session's own; work on copies until the end.
  const std::string prefix = s.file.drive_prefix;
  std::string new_drive = prefix;
  std::string new_path = st.data_path;
  set_cursor(s, 3, 0);
  clear_to_eol(s);
  put_string(s, "Current path is " + st.data_path + ". ");

  bool escaped = false;
  bool changed = false;
  for (;;) {
    clear_top_line(s);
    put_string(s, "Enter {drive:} path: ");
    std::string buf;
    if (text_input(s, buf, 50, true) == 0) {
      escaped = s.console.input_escaped;
      break;
    }
    std::string entry = input_text(buf);
    // A leading '=' stands for the startup directory; whatever follows it is ignored.
    if (entry[0] == '=') entry = st.startup_dir;
    const std::string typed = entry;
    bool has_drive = entry.size() >= 2 && entry[1] == ':';
    if (has_drive) {
      if (!is_valid_drive(s, entry[0])) {
        bottom_message(s, std::string(1, entry[0]) + ": is not a valid drive. ");
        continue;
      }
      // A bare "C:" is taken as the root "C:\". It also makes sure that an entry with a drive has
      // a third character for the test for a relative path.
      if (entry.size() == 2) entry += '\\';
    }
    // A path without a drive lies on the data drive: it is entered and read back there, so
    // that the drive and the path chosen always agree.
    char letter = has_drive ? entry[0] : (prefix.empty() ? s.dos.current_drive() : prefix[0]);
    std::string target = has_drive ? entry : std::string(1, letter) + ":" + entry;
    // The change of directory is the test itself, and it also puts the drive where current_dir can
    // read the full path back.
    if (!s.dos.change_dir(target)) {
      bottom_message(s, "Can't find <" + typed + ">. ");
      beep(s);
      continue;
    }
    // A path relative to a drive's current directory ("C:SUB") names another directory once
    // that drive has been entered: it is kept as the full path read back, as one without a
    // drive is.
    bool relative = !has_drive || (entry[2] != '\\' && entry[2] != '/');
    if (relative) {
      std::string cwd = s.dos.current_dir(upper(letter));
      if (cwd.empty()) {
        bottom_message(s, "Bad path. Error [" + std::to_string(kBadDriveError) + "]. ");
        beep(s);
        press_space(s);
        clear_bottom_line(s);
        continue;
      }
      // With data drive D, typing "WORK" enters "D:WORK"; if the directory read back is "\WORK",
      // the path kept is "D:\WORK".
      entry = std::string(1, upper(letter)) + ":" + cwd;
    }
    new_drive = std::string(1, letter) + ":";
    new_path = entry.substr(0, 50);
    changed = true;
    break;
  }

  drive = new_drive;
  path = new_path;
  // Mode 0 goes to the resulting path, even an unchanged one, and reports failure only in debug
  // mode. Mode 2 clears the active file, but only after a path was entered; retyping the same path
  // counts as entered.
  if (mode == 0) {
    if (!s.dos.change_dir(path) && st.debug_mode) {
      bottom_message(s, "Can't change to " + path + ". ");
      press_space(s);
    }
  } else if (mode == 2 && changed) {
    if (s.hooks.clear_active_file) s.hooks.clear_active_file(s);
  }
  clear_bottom_line(s);
  clear_top_line(s);
  put_string(s, "Path is " + path);
  set_cursor(s, 3, 0);
  clear_to_eol(s);
  return escaped ? 0 : 1;
}

int list_files(Session& s, const std::string& directory, const std::string& extension) {
  // Emptied before the search, so that when no file is found enter_name does not offer names from
  // an earlier listing.
  clear_name_list(s);
  std::string dir = directory;
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  std::string pattern = dir + "????????." + extension.substr(0, 3);

  save_hw_cursor(s);
  cursor_off(s);
  set_cursor(s, 19, 0);
  std::vector<std::string> found = s.dos.find_files(pattern);
  if (found.empty()) {
    put_string(s, "No files. ");
    press_space(s);
    set_cursor(s, kListRow, 0);
    clear_to_eol(s);
    restore_hw_cursor(s);
    return 0;
  }

  set_cursor(s, kListRow, 0);
  clear_to_eol(s);
  int capacity = list_capacity(s);
  int row = kListRow;
  int count = 0;
  for (const std::string& name : found) {
    if (count == NAME_LIST_MAX) break;
    std::string shown = shown_name(name);
    put_string(s, shown);
    // A name shown beyond the capacity is not stored, so pick_name cannot reach it.
    if (count < capacity) store_entry(s, count, shown);
    ++count;
    if (count % kNamesPerRow == 0) {
      // The list never runs into the rule below the work area.
      if (row < kLastListRow) {
        set_cursor(s, ++row, 0);
        clear_to_eol(s);
      }
    } else {
      put_string(s, "    ");
    }
  }
  // A longer list may have stood here before: the rest of this row and the rows below it are
  // blanked.
  clear_to_eol(s);
  for (int r = row + 1; r <= kLastListRow; ++r) {
    set_cursor(s, r, 0);
    clear_to_eol(s);
  }
  clear_bottom_line(s);
  restore_hw_cursor(s);
  return 1;
}

// Returns the index of the chosen entry, or -1 for an empty list or Esc. It relies on the names
// still standing where list_files drew them, and leaves keep_cursor_hidden set for the caller to
// reset.
int pick_name(Session& s) {
  int n = name_list_count(s);
  if (n == 0) return -1;
  clear_bottom_line(s);
  if (n > 1) put_string(s, "[Tab  SP  -->  <--]  ");
  put_string(s, "Ret=select  ESC=type name.");
  s.console.keep_cursor_hidden = true;
  int current = 0;
  show_entry(s, current, true);
  for (;;) {
    int key = read_key(s);
    bool ext = s.console.key_extended;
    int next = current;
    if ((ext && key == SCAN_RIGHT) || (!ext && (key == KEY_TAB || key == KEY_SPACE))) {
      next = (current + 1) % n;
    } else if (ext && key == SCAN_LEFT) {
      // Adding n keeps the remainder from going negative: with 8 names, left from 0 gives 7. Up
      // and down do not wrap and simply stay when there is no entry in that direction.
      next = (current + n - 1) % n;
    } else if (ext && key == SCAN_UP) {
      if (current >= kNamesPerRow) next = current - kNamesPerRow;
    } else if (ext && key == SCAN_DOWN) {
      if (current + kNamesPerRow < n) next = current + kNamesPerRow;
    } else if (!ext && key == KEY_RET) {
      return current;
    } else if (!ext && key == KEY_ESC) {
      show_entry(s, current, false);
      clear_bottom_line(s);
      // With the list gone, the next enter_name goes straight to typing until list_files fills it
      // again.
      clear_name_list(s);
      return -1;
    } else {
      beep(s);
      continue;
    }
    if (next != current) {
      show_entry(s, current, false);
      current = next;
      show_entry(s, current, true);
    }
  }
}

int enter_name(Session& s, std::string& name) {
  name.clear();
  // Picking a name does not pass through text_input, which would reset the flag, so an Esc from an
  // earlier prompt is cleared here.
  s.console.input_escaped = false;
  if (name_list_count(s) > 0) {
    int i = pick_name(s);
    s.console.keep_cursor_hidden = false;
    if (i >= 0) {
      for (char c : name_list_entry(s, i)) {
        // Stops at the blanks that pad the entry.
        if (!name_char(c)) break;
        name += c;
      }
      clear_bottom_line(s);
      return static_cast<int>(name.size());
    }
  }
  for (;;) {
    clear_top_line(s);
    put_string(s, "Enter name:[        ]");
    // Column 12 is the first cell inside the brackets, which enclose kNameWidth blanks.
    set_cursor(s, TOP_MESSAGE_LINE, 12);
    std::string buf;
    if (text_input(s, buf, kNameWidth, true) == 0) return 0;
    std::string typed = input_text(buf);
    // text_input lets any printable character through, so the name is checked once complete; a
    // refused one is typed again from the start.
    if (!std::all_of(typed.begin(), typed.end(), name_char)) {
      put_at(s, TOP_MESSAGE_LINE, 26, "Use only letters or numbers.");
      beep(s);
      press_space(s);
      continue;
    }
    // Typed names get the upper case that shown_name gives the listed ones.
    for (char& c : typed) c = upper(c);
    name = typed;
    return static_cast<int>(name.size());
  }
}

}  // namespace vorn
