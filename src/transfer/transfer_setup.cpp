/*
 * Leads the user through the questions that settle a transfer, then runs the export or load. Each
 * answer is kept in s.transfer, and leaving a question with Esc ends the set-up with 0 before any
 * data moves. The break characters are confirmed first, because a transfer form loaded later is
 * compared with them and asks again only if it changes them. The data file's full path is built
 * before the field order is chosen, and the review comes last, just ahead of the run.
 */
#include "transfer/transfer_setup.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "transfer/break_chars.h"
#include "transfer/export.h"
#include "transfer/load_records.h"
#include "transfer/transfer_form.h"
#include "transfer/transfer_order.h"
#include "view/selection.h"

namespace vorn {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The directory of the data file, as a full DOS path. The path dialogue changes to it; the
// drive's current directory is put back straight after, because the active file's own files
// are named relative to it (and the index is written during a load).
bool choose_data_directory(Session& s, std::string* directory) {
  std::string drive, path;
  std::string saved[26];
  // The dialogue may change the directory of whichever drive the user names, so the current
  // directory of all 26 is noted first.
  for (int d = 0; d < 26; ++d) saved[d] = s.dos.current_dir(static_cast<char>('A' + d));
  const int chosen = choose_path(s, drive, path, 0);
  const char letter = upper(drive.empty() ? s.dos.current_drive() : drive[0]);
  // Read before the loop below, which puts the old directory back and would lose the choice.
  const std::string dir = s.dos.current_dir(letter);
  for (int d = 0; d < 26; ++d) {
    if (!saved[d].empty() && s.dos.current_dir(static_cast<char>('A' + d)) != saved[d]) {
      s.dos.change_dir(std::string(1, static_cast<char>('A' + d)) + ":" + saved[d]);
    }
  }
  // Tested after the restore, so a cancelled dialogue leaves the drives as they were too. With
  // letter C and an empty dir the result is "C:\".
  if (!chosen) return false;
  *directory = std::string(1, letter) + ":" + (dir.empty() ? "\\" : dir);
  return true;
}

// Keeps table mode off while the export's selection runs.
class TableModeOff {
 public:
  // The destructor puts the old value back however the block is left.
  explicit TableModeOff(Session& s) : s_(s), saved_(s.loop.table_mode) {
    s.loop.table_mode = false;
  }
  ~TableModeOff() { s_.loop.table_mode = saved_; }
  TableModeOff(const TableModeOff&) = delete;
  TableModeOff& operator=(const TableModeOff&) = delete;

 private:
  Session& s_;
  bool saved_;
};

int run_export(Session& s) {
  TransferState& t = s.transfer;
  set_cursor(s, 3, 0);
  DosFile file(s.dos, s.dos.create(t.transfer_path));
  if (!file.ok()) return report_disk_error(s, 49, "Can't open transfer file");
  begin_export(s, file.get());
  // An answer given during an earlier run must not count for this one.
  t.stop_asked = false;
  {
    TableModeOff table(s);
    s.view.output_mode = 1;
    select_records(s);
  }
  // Runs while the handle is still open; the block above has already given table mode back.
  int ok = finish_export(s);
  // reset() stands first in the test so that the file is closed even when ok is 0. If only the
  // close failed, it is counted as a write error and finish_export gives the result again.
  if (!file.reset() && ok) {
    t.transfer_write_errors += 1;
    ok = finish_export(s);
  }
  return ok;
}

// A transfer form for the order, or else the order typed in. 0 when the user left.
int choose_order(Session& s, const std::string& extension) {
  TransferState& t = s.transfer;
  clear_top_line(s);
  put_string(s, "Use transfer form file (Y/N)? <N>");
  const int answer = ask_yes_no(s);
  if (answer == KEY_ESC) return 0;
  if (answer == 'Y') {
    // Kept so that the user is asked to confirm the break characters only where the form brought
    // different ones.
    const BreakChars before = t.breaks;
    if (load_transfer_form(s, extension)) {
      t.all_fields = t.columns.column_width[0] == -1;
      const BreakChars& b = t.breaks;
      if (b.field_break != before.field_break || b.delimiter != before.delimiter ||
          b.record_break != before.record_break) {
        confirm_break_chars(s);
      }
      // A form made elsewhere may name fields this file has not, or the merge's key.
      const std::string problem = order_problem(s);
      // A form whose order has a problem is reported, and the user then types the order, as after
      // an N or a form that did not load.
      if (problem.empty()) return 1;
      t.all_fields = false;
      clear_bottom_line(s);
      put_string(s, problem + " ");
      beep(s);
      press_space(s);
    }
  }
  return enter_field_order(s);
}

}  // namespace

int transfer_setup(Session& s) {
  TransferState& t = s.transfer;
  const bool out = t.transfer_mode == TRANSFER_OUT;
  confirm_break_chars(s);
  std::string extension = "xdf";
  if (out) {
    s.console.screen_title = " TRANSFER: OUT ";
    extension = "xfd";
  } else if (t.merge) {
    s.console.screen_title = "TRANSFER: MERGE";
    if (uint8_t* values = search_values(s)) {
      // Clears values left from an earlier search. With a record size of 100 this is 204 bytes.
      std::fill_n(values, 2 * static_cast<size_t>(s.file.record_size) + 4, uint8_t{0});
    }
    if (indexed_field(s) == 0) {
      clear_bottom_line(s);
      put_string(s, "Data Merge needs the file's index. ");
      press_space(s);
      return 0;
    }
  } else {
    // The smaller of the configured maximum and the highest record number applies.
    const int limit = std::min(s.params.max_records, static_cast<int>(MAX_RECORD_NUMBER));
    if (s.file.record_count >= limit) {
      clear_bottom_line(s);
      put_string(s, "File is full.  ");
      press_space(s);
      return 0;
    }
    s.console.screen_title = " TRANSFER: ADD ";
  }
  t.all_fields = false;
  draw_frame(s);
  s.view.output_mode = 1;

  clear_bottom_line(s);
  put_string(s, "Enter drive:path for transfer data file.");
  std::string directory;
  if (!choose_data_directory(s, &directory)) return 0;
  if (out) {
    clear_name_list(s);
  } else if (!list_files(s, directory, "asc")) {
    return 0;
  }
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  // The root already ends in a backslash: "C:\" and "NAMES" give "C:\NAMES.asc", while "C:\DATA"
  // needs one added.
  t.transfer_path = directory + (directory.back() == '\\' ? "" : "\\") + name + ".asc";
  // Asked here because run_export creates the file, which empties an existing one.
  if (out && !confirm_overwrite(s, t.transfer_path)) return 0;

  if (!choose_order(s, extension)) return 0;
  clear_top_line(s);
  put_string(s, "Save transfer parameters (Y/N)? <N>");
  const int save = ask_yes_no(s);
  if (save == KEY_ESC) return 0;
  if (save == 'Y') save_transfer_form(s, extension);
  if (!review_transfer_order(s)) return 0;

  if (out) return run_export(s);
  const int result = load_records(s);
  // Cleared once the load is over, so that a following Add is not taken for a merge.
  t.merge = false;
  return result;
}

}  // namespace vorn
