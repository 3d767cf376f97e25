#include "design/create_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "design/create_index.h"
#include "design/define_field.h"
#include "design/design_common.h"
#include "design/overlay_designer.h"
#include "design/page_editor.h"
#include "form/form_page.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

using design::fkey;
using design::set_field_page;

// The record limit the index definition offers a new file.
constexpr int kNewFileRecordLimit = 1800;

// A new form: only entry 0, the record's status word.
void start_form(Session& s) {
  FieldDef status{1, 'N', 0, 0, 0, 0, 2, 0, {}};
  set_field_def(s, 0, status);
}

void stamp_file_name(Session& s) {
  std::vector<uint8_t>& b = s.areas.form_buffer;
  if (b.size() < FORM_HEADER_SIZE) return;
  std::fill_n(b.begin() + FORM_FILE_NAME, 8, uint8_t{0});
  const std::string& name = s.file.file_name;
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), b.begin() + FORM_FILE_NAME);
}

// Starts the new form from the form of another file, chosen from a drive and path. Returns the
// next field number, or 0 when the user backed out or the form could not be read. The data
// directory is current again afterwards in every case.
int load_existing_form(Session& s) {
  ActiveFile& f = s.file;
  std::string drive, path;
  std::string name;
  int next = 0;
  if (choose_path(s, drive, path, 0) && list_files(s, path, "scn") && enter_name(s, name) > 0) {
    f.form_file_path = file_path(drive, name, ".scn");
    if (!load_form(s, false)) {
      report_disk_error(s, 39, "Can't read form file. ");
    } else {
      stamp_file_name(s);
      // Whatever the other form held there, entry 0 of the new file is its status word.
      start_form(s);
      build_file_paths(s);
      next = first_free_field(s);
      s.form.current_page = std::max(field_page(s, next - 1), 1);
      for (int n = next; n <= s.params.max_fields; ++n) set_field_page(s, n, 0);
    }
  }
  build_file_paths(s);
  s.dos.change_dir(s.startup.data_path);
  return next;
}

// The index of the new file: only its header is filled here; save_new_file writes the file.
int define_index(Session& s) {
  return create_index(s, s.file.index_file_path);
}

// A password typed without echo; Esc counts as no answer, whatever was typed before it.
std::string read_password(Session& s) {
  std::string buf;
  int len = text_input(s, buf, PASSWORD_LENGTH, false);
  return buf.substr(0, static_cast<size_t>(len));
}

// Asks for the password twice until both answers agree; two empty answers mean none.
void ask_new_password(Session& s) {
  s.loop.password_ok = false;
  for (;;) {
    bottom_message(s, "Enter password (1-8 char's) and <Ret>, or <Ret> for none: ");
    std::string first = read_password(s);
    bottom_message(s, "Re-enter password: ");
    std::string second = read_password(s);
    if (first == second) {
      s.file.file_password = first;
      return;
    }
  }
}

// Saves form, index and header, offering a new disk after a failure; then loads the new file.
int save_and_load(Session& s) {
  ActiveFile& f = s.file;
  for (;;) {
    clear_bottom_line(s);
    if (save_new_file(s, f.field_count)) break;
    top_message(s, "Disk error.  Press <Esc>, or insert new disk & press <Ret>:");
    int key;
    do {
      key = read_key(s);
    } while (s.console.key_extended || (key != KEY_ESC && key != KEY_RET));
    if (key == KEY_ESC) return report_disk_error(s, 4, " ");
  }
  build_file_paths(s);
  s.loop.current_task = TASK_QUIT;
  if (!load_active_file(s)) return 0;
  s.loop.password_ok = true;
  // A table selection held for the file before belongs to that file.
  s.loop.table_mode = false;
  return 1;
}

// The overlay item: the page typed at "Page <1>" (an empty answer is page 1).
int overlay_item(Session& s) {
  top_message(s, "Page <1>");
  set_cursor(s, TOP_MESSAGE_LINE, 6);
  std::string buf;
  int len = number_input(s, buf, 1);
  if (s.console.input_escaped) return 0;
  int page = len == 0 ? 1 : static_cast<int>(decimal_value(input_text(buf)));
  return design_overlay(s, page);
}

}  // namespace

int create_menu(Session& s, int item) {
  ActiveFile& f = s.file;
  s.console.screen_title = "    CREATE     ";
  s.form.current_page = 0;
  switch (item) {
    case '1': {
      int result = create_file(s);
      if (!result) {
        f.index_dirty = false;
        f.header_changed = false;
        clear_active_file(s);
      }
      return result;
    }
    case '2': {
      int result = create_index(s, std::string());
      if (!result && compare_nocase(f.index_name, f.file_name, 8) != 0) f.index_name.clear();
      f.header_changed = true;
      return result;
    }
    case '3':
      return overlay_item(s);
    default:
      return 0;
  }
}

int create_file(Session& s) {
  ActiveFile& f = s.file;
  FormState& form = s.form;
  s.console.screen_title = "  CREATE FILE  ";
  clear_active_file(s);
  clear_bottom_line(s);
  draw_frame(s);

  if (!choose_path(s, f.drive_prefix, s.startup.data_path, 0)) return 0;
  // A name list left by an earlier listing must not offer itself as the new file's name.
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  f.file_name = f.index_name = f.form_name = name;
  build_file_paths(s);
  if (!confirm_overwrite(s, f.record_file_path)) return 0;

  form.current_field = 1;
  form.current_page = 1;
  f.record_count = 0;
  s.params.max_records = kNewFileRecordLimit;
  start_form(s);
  int next = 1;

  top_message(s, "Use an existing form (Y/N)? <N>");
  if (ask_yes_no(s) == 'Y') {
    next = load_existing_form(s);
    if (next == 0) return 0;
    form.current_field = next;
  }
  f.current_overlay = 0;
  f.overlay_state.fill(OVERLAY_UNTRIED);

  for (;;) {
    draw_frame(s);
    show_page(s, false, nullptr);
    next = design_page(s, next);
    if (next < 0) return 0;
    if (form.current_page != 0) continue;

    // F10: the form is done; lay out the record, define the index and offer to save.
    const int resume_page = field_page(s, next - 1);
    set_field_page(s, next, 0);
    f.field_count = next;
    int size = layout_record(s, next, next);
    bool done = false;
    if (size != 0) {
      size = std::max(size, MIN_RECORD_SIZE);
      f.record_size = size + size % 2;
      if (!define_index(s)) {
        if (confirm_abort(s)) return 0;
      } else {
        form.current_field = 1;
        form.current_page = 1;
        draw_frame(s);
        show_page(s, false, nullptr);
        bottom_message(s, "Save the file structure (Y/N)? <Y>");
        int answer = ask_yes_no(s);
        if (answer == 'Y' || answer == KEY_RET) {
          done = true;
        } else if (answer == KEY_ESC && confirm_abort(s)) {
          return 0;
        }
      }
    }
    if (done) break;
    form.current_page = resume_page;
    form.current_field = next;
  }

  ask_new_password(s);
  return save_and_load(s);
}

int design_page(Session& s, int next) {
  FormState& form = s.form;
  if (next == 1) {
    top_message(s, "Make a screen overlay (Y/N)? <N>");
    if (ask_yes_no(s) == 'Y') {
      int made = design_overlay(s, 0);
      form.current_page = 1;
      if (made == 0) {
        draw_frame(s);
        show_page(s, false, nullptr);
      }
    }
  }
  top_message(s, "Create screen form");
  const bool page_has_fields = next > 1 && field_page(s, next - 1) == form.current_page;
  design::set_designer(s, page_has_fields ? FORM_LAST_ROW : FORM_FIRST_ROW, 0);

  for (;;) {
    bottom_message(s,
                   "[Esc Arr Tab Home Ret]   F4:New page  F7:Start name  F9:Edit form  F10:Done");
    int key = move_form_cursor(s, true, 0, 20);
    if (!s.console.key_extended) {
      if (key == KEY_ESC) {
        if (confirm_abort(s)) return -1;
      } else {
        beep(s);
      }
      continue;
    }
    if (key == fkey(9) && next > 1) {
      next = edit_form(s, false);
      form.current_page = field_page(s, next - 1);
      return next;
    }
    if (key != fkey(4) && key != fkey(7) && key != fkey(10)) continue;
    if (layout_record(s, next, key == fkey(10) ? next : next + 1) == 0) continue;
    if (key == fkey(10)) {
      form.current_page = 0;
      return first_free_field(s);
    }
    if (key == fkey(4)) {
      ++form.current_page;
      return next;
    }
    if (!define_field(s, next)) {
      set_field_page(s, next, 0);
      return next;
    }
    ++next;
    ++form.current_field;
    if (form.current_page != 0) {
      design::show_page_field(s);
      design::cursor_to_designer(s);
    }
  }
}

}  // namespace vorn
