/*
 * Draws the menu bar and the pull-down under the current item, then reads keys until one makes a
 * choice. build_menu_bar must have run first, and the main loop sets menu_message and
 * menu_item_count before each call, as the count decides which items are active. The choice leaves
 * in two parts: s.loop.current_task holds the item, the returned character the sub-item. The
 * position and what is on the screen stay in s.menu, so that the next call can carry on there or
 * see that it must redraw.
 */
#include "frame/menu.h"

#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "frame/help.h"
#include "frame/main_loop.h"
#include "frame/parameters.h"
#include "platform/keys.h"
#include "session.h"

namespace vorn {

namespace {

constexpr int kBarRow = 3;

const char* const kItemNames[8] = {"Quit",      "Create",   "Select",  "Add",
                                   "View/Edit", "Transfer", "Reports", "Misc."};

struct Descriptions {
  const char* with_file;
  const char* without_file;
  const char* subs[6];
};

// Indexed by task number like kItemNames, with subs in the order fill_sub_items lists them: a
// sub-item added or moved there must be moved here too. Entries left out are null, and
// show_description prints nothing for them.
const Descriptions kDescriptions[8] = {
    {"Quit VORN and return to DOS", nullptr, {}},
    {"Create a new file, or alternate index or screen overlay form",
     "Create a new file.",
     {"Create a new file (screen form, index, and (optionally) screen overlay",
      "Create a new index, or re-create the current one",
      "Create a new screen overlay, or modify current one"}},
    {"Select a file, parameters, index, overlay form, update mode and nor/rev data",
     "Select a file, or make a parameter file / change parameters.",
     {"Select a drive and path, and a file to be loaded as the active one",
      "Show and select parameters; make a parameter file",
      "Select the screen form to use to display fields",
      "Select the index to be used with the active file",
      "Select number of records added before the index and file are updated"}},
    {"Add records to the active file using the screen form",
     nullptr,
     {"Add new records to the active file using the screen form"}},
    {"View and/or edit records using screen or table form, un-del and recalc",
     nullptr,
     {"Display records with screen form one record at a time",
      "Display all selected records in a table form", "Re-activate all deleted records in the file",
      "Re-calculate all calculated fields in the file",
      "Reset the table form so a new one can be used",
      "Delete trailing spaces from all fields in the file"}},
    {"Transfer ascii data in to or out of an VORN file",
     nullptr,
     {"Save selected records to an ascii disk file",
      "Add records to the active file from an ascii disk file",
      "Merge data to the active file from an ascii disk file",
      "Set characters for delimiting fields and records, or set fixed length"}},
    {"Generate a line or form report, or list file structure (fields...)",
     nullptr,
     {"Generate a report with heading and field listings",
      "Generate a report with one record to a page using designed screen form",
      "List name, type, length, and help message for the fields in the file",
      "Reset the report form so a new one can be designed"}},
    {"Edit screen form, pack file, set parameters (and files), and DOS functions",
     nullptr,
     {"Show RAM memory used for data and index, and length of table form",
      "Make a file to automatically load the active file when VORN is started",
      "Allows the use of DOS commands without leaving VORN",
      "Modify the current screen form and save under the same or a different name",
      "Pack the active file to eliminate deleted records", "Create a printer setup file"}},
};

bool file_active(const Session& s) {
  return !s.file.file_name.empty();
}

// Quit has no fixed place but follows the last active item: with a count of 3 it takes column
// entry 3, at 18, where Add stands once a file is active; with 8 it takes entry 8, at 65.
int item_column(const Session& s, int item) {
  return item == TASK_QUIT ? s.menu.item_columns[static_cast<size_t>(s.menu.menu_item_count)]
                           : s.menu.item_columns[static_cast<size_t>(item)];
}

// The bar order: the active items from Create on, then Quit.
int next_item(const Session& s, int item) {
  if (item == TASK_QUIT) return 1;
  return item + 1 >= s.menu.menu_item_count ? TASK_QUIT : item + 1;
}

int previous_item(const Session& s, int item) {
  if (item == TASK_QUIT) return s.menu.menu_item_count - 1;
  return item == 1 ? TASK_QUIT : item - 1;
}

void write_item(Session& s, int item, bool highlighted) {
  if (highlighted) reverse_video(s);
  put_at(s, kBarRow, item_column(s, item), s.menu.item_names[static_cast<size_t>(item)]);
  normal_video(s);
}

void write_sub_item(Session& s, int item, int sub, bool highlighted) {
  // Sub-item 0 means that none is highlighted, as on Quit or after Esc.
  if (sub <= 0) return;
  if (highlighted) reverse_video(s);
  put_at(s, 4 + sub, item_column(s, item) + 1, s.menu.sub_items[static_cast<size_t>(sub)]);
  normal_video(s);
}

void draw_menu(Session& s) {
  s.console.screen_title = "   VORN MENU   ";
  draw_frame(s);
  clear_top_line(s);
  if (!s.menu.menu_message.empty()) put_string(s, s.menu.menu_message);
  for (int item = 1; item < s.menu.menu_item_count; ++item) write_item(s, item, false);
  write_item(s, TASK_QUIT, false);
  s.menu.menu_drawn = true;
}

void wrong_key(Session& s) {
  set_cursor(s, 22, 0);
  clear_to_eol(s);
  put_string(s, "  Select with Arrows, press <Ret>; ");
  put_string(s, "or /X for task, X for function, Help {?}.");
  beep(s);
}

int upper(int ch) {
  return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
}
bool is_letter(int ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

}  // namespace

// Each column is the one before it plus that name's length and a gap of 3: Create at 0, Select at
// 0 + 6 + 3 = 9, Add at 18. Entry 8 lies past the last name and is there for Quit.
void build_menu_bar(Session& s) {
  MenuState& m = s.menu;
  for (int i = 0; i < 8; ++i) m.item_names[static_cast<size_t>(i)] = kItemNames[i];
  m.item_columns[1] = 0;
  for (int k = 1; k < 8; ++k) {
    m.item_columns[static_cast<size_t>(k + 1)] =
        m.item_columns[static_cast<size_t>(k)] +
        static_cast<int>(m.item_names[static_cast<size_t>(k)].size()) + 3;
  }
}

// Returns the number of sub-items plus one, so valid ones run from 1 to count - 1 and Quit gives
// 1. Names are padded to 13 characters to fill the box between its borders, and sub_items has room
// for six of them.
int fill_sub_items(Session& s, int item) {
  bool file = file_active(s);
  std::vector<std::string> subs;
  switch (item) {
    case TASK_CREATE:
      subs = {"File         "};
      if (file) subs.insert(subs.end(), {"Index        ", "Overlay      "});
      break;
    case TASK_SELECT:
      subs = {"File         ", "Parameters   "};
      if (file) subs.insert(subs.end(), {"Screen       ", "Index        ", "Update Modes "});
      break;
    case TASK_ADD:
      subs = {"New record   "};
      break;
    case TASK_VIEW:
      subs = {"Screen form  ",
              "Table form   ",
              "Un-delete    ",
              "Recalculate  ",
              s.loop.table_mode ? "Clear *      " : "Clear        ",
              "Del end spcs "};
      break;
    case TASK_TRANSFER:
      subs = {"Out          ", "Add          ", "Data Merge   ", "Break Chars  "};
      break;
    case TASK_REPORTS:
      // The dashes keep the numbers of the entries after them unchanged. No letter key matches
      // them, but the arrows still reach the entry.
      subs = {"Line         ", s.areas.form_report_usable ? "Form         " : "----         ",
              "Structure    ", s.loop.report_kind.empty() ? "Clear        " : "Clear *      "};
      break;
    case TASK_MISC:
      subs = {"RAM Usage    ", "Autoload     ", "DOS Commands ",
              "Edit screen  ", "Pack file    ", "Set printer  "};
      break;
    default:
      break;
  }
  s.menu.sub_items.fill("");
  s.menu.sub_items[0] = s.menu.item_names[static_cast<size_t>(item)];
  for (size_t i = 0; i < subs.size(); ++i) s.menu.sub_items[i + 1] = subs[i];
  return static_cast<int>(subs.size()) + 1;
}

// As count includes entry 0, two sub-items give count 3: borders on rows 4 and 7, names on rows 5
// and 6.
void draw_sub_menu(Session& s, int item, int count) {
  int col = item_column(s, item);
  draw_box(s, col, 4, col + 14, 4 + count, BOX_DOUBLE);
  for (int sub = 1; sub <= count - 1; ++sub) write_sub_item(s, item, sub, false);
}

void erase_sub_menu(Session& s, int item, int count) {
  int col = item_column(s, item);
  for (int row = 4; row <= 4 + count; ++row) put_at(s, row, col, std::string(15, ' '));
}

void show_description(Session& s, int sub_item) {
  clear_bottom_line(s);
  int item = s.loop.current_task;
  if (item < 0 || item > 7) return;
  const Descriptions& d = kDescriptions[item];
  const char* line = nullptr;
  if (sub_item > 0 && sub_item <= 6) {
    line = d.subs[sub_item - 1];
  } else {
    line = (!file_active(s) && d.without_file) ? d.without_file : d.with_file;
  }
  if (line) put_string(s, line);
}

int main_menu(Session& s, bool submenu_kept) {
  MenuState& m = s.menu;
  s.form.current_page = 0;
  // The remembered item may be -1 at first, or no longer active: 5 is out of range once the count
  // is back at 3.
  int item = m.menu_item < 0 || m.menu_item >= m.menu_item_count ? TASK_SELECT : m.menu_item;
  // The menu may open on another item than the one left highlighted on the screen (without a
  // file it always opens on Select): that item and its submenu must not stay behind.
  if (m.menu_drawn && m.shown_item != item) m.menu_drawn = false;
  if (!m.menu_drawn) draw_menu(s);
  s.console.keep_cursor_hidden = true;

  int sub = m.menu_sub_item;
  int shown_item = -1;  // the item whose name and submenu are on the screen
  int shown_sub = 0;
  int count = 1;
  int chosen = -1;  // a choice made by letter, returned once it has been shown

  // Every return goes through here, to save the position and release the cursor. shown_item
  // differs from item when a move returns before it is drawn; the next call sees that and redraws.
  auto finish = [&](int result) {
    m.menu_item = item;
    m.shown_item = shown_item;
    m.menu_sub_item = sub;
    s.console.keep_cursor_hidden = false;
    return result;
  };

  for (;;) {
    // On the first turn nothing is erased and the remembered sub-item stands; a later change of
    // item removes the old pull-down and starts at 1.
    if (item != shown_item) {
      if (shown_item >= 0) {
        write_item(s, shown_item, false);
        write_sub_item(s, shown_item, shown_sub, false);
        erase_sub_menu(s, shown_item, count);
        sub = 1;
      }
      count = fill_sub_items(s, item);
      if (item != TASK_QUIT) draw_sub_menu(s, item, count);
      shown_item = item;
      write_item(s, item, true);
    } else {
      write_sub_item(s, item, shown_sub, false);
    }
    if (item == TASK_QUIT) {
      sub = 0;
    } else if (sub >= count) {
      // The list may have grown shorter since: sub-item 5 of Select is gone when no file is
      // active.
      sub = 1;
    }
    write_sub_item(s, item, sub, true);
    shown_sub = sub;
    s.loop.current_task = item;
    show_description(s, sub);
    set_cursor(s, 23, 76);
    // A choice by letter returns here one turn later, with its highlight drawn and current_task
    // set to its item.
    if (chosen >= 0) return finish(chosen);

    int key = read_key(s);
    bool ext = s.console.key_extended;
    int subs = count - 1;
    if ((ext && key == SCAN_RIGHT) || (!ext && key == KEY_TAB)) {
      item = next_item(s, item);
      sub = 1;
      // With the submenu kept after a task, moving to another item ends the pass: the main loop
      // returns on '0', and the next pass resets the task state.
      if (submenu_kept) return finish('0');
    } else if (ext && key == SCAN_LEFT) {
      item = previous_item(s, item);
      sub = 1;
      if (submenu_kept) return finish('0');
    } else if ((ext && key == SCAN_DOWN) || (!ext && key == KEY_SPACE)) {
      if (subs > 0) sub = sub >= subs ? 1 : sub + 1;
    } else if (ext && key == SCAN_UP) {
      if (subs > 0) sub = sub <= 1 ? subs : sub - 1;
    } else if (!ext && key == KEY_RET) {
      if (sub > 0) return finish('0' + sub);
      if (item == TASK_QUIT) return finish('0');
    } else if (!ext && key == KEY_ESC) {
      // The first Esc only takes the highlight off the sub-item; the next returns with Quit as the
      // task. item is not changed, so with a file active the menu reopens where it was, not on
      // Quit.
      if (sub > 0) {
        sub = 0;
      } else {
        s.loop.current_task = TASK_QUIT;
        return finish('0');
      }
    } else if (!ext && key == '/') {
      int letter = read_key(s);
      if (s.console.key_extended || !is_letter(letter)) continue;
      letter = upper(letter);
      int found = -1;
      // Only active items are searched, so /V finds nothing without a file.
      for (int i = 1; i < m.menu_item_count && found < 0; ++i) {
        if (m.item_names[static_cast<size_t>(i)][0] == letter) found = i;
      }
      if (found < 0 && m.item_names[TASK_QUIT][0] == letter) found = TASK_QUIT;
      if (found < 0) continue;
      bool differs = found != item;
      item = found;
      sub = 1;
      if (submenu_kept && differs) return finish('0');
    } else if ((!ext && key == '?') || (ext && key == SCAN_ALT_H)) {
      // show_help reads the sub-item from s.menu, not from the local variable.
      m.menu_sub_item = sub;
      show_help(s);
      return finish('?');
    } else if (!ext && (key == 'Q' || key == 'q')) {
      item = TASK_QUIT;
      chosen = 'Q';
    } else if (!ext && (key == 'P' || key == 'p') && item == TASK_SELECT && !file_active(s)) {
      // This branch must stay ahead of the general letter search, which would match Parameters and
      // return '2'. Returning '?' makes the main loop look at the file state again before it shows
      // the menu.
      s.console.keep_cursor_hidden = false;
      m.menu_drawn = false;
      parameter_editor(s);
      return finish('?');
    } else if (!ext && is_letter(key)) {
      // The first matching initial wins, so initials within a submenu must differ. D on Misc.
      // stops at i = 3 and returns '3'; a letter without a match goes round again with no beep.
      for (int i = 1; i <= subs; ++i) {
        if (upper(static_cast<unsigned char>(m.sub_items[static_cast<size_t>(i)][0])) ==
            upper(key)) {
          sub = i;
          chosen = '0' + i;
          break;
        }
      }
    } else if (!ext && key == 4 && item == TASK_SELECT) {
      return finish(4);
    } else {
      wrong_key(s);
    }
  }
}

void show_help(Session& s) {
  show_help_entry(s, s.loop.current_task, s.menu.menu_sub_item);
}

}  // namespace vorn
