/*
 * Lists the fields of the active file, one line each, on the screen or another output device.
 * list_fields asks for the device and the help column, writes the headings, then walks the field
 * table from entry 1 to the first entry with page 0, skipping unnamed ones. list_pause holds the
 * list after a full page and, on the screen, clears the list area for the next. Once begin_output
 * has run, each way out of list_fields goes through end_output.
 */
#include "reports/field_list.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/index_file.h"
#include "platform/keys.h"
#include "reports/output.h"
#include "session.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

// Both limits are compared with the field number, not with lines written, so skipped unnamed
// entries use up room on a page too.
constexpr int SCREEN_FIELDS = 19;
constexpr int PAGE_FIELDS = 58;

bool listed(const FieldDef& d) {
  return !d.name.empty();
}

// The number of the first entry that ends the field table.
int table_end(const Session& s) {
  int n = 1;
  while (n < field_count(s) && field_def(s, n).page != 0) ++n;
  return n;
}

// Keeps the list from pausing for a page that would be empty because only unnamed entries remain.
bool more_listed_after(const Session& s, int f, int end) {
  for (int n = f + 1; n < end; ++n) {
    if (listed(field_def(s, n))) return true;
  }
  return false;
}

void field_line(Session& s, const FieldDef& d, int f, bool help, int help_width) {
  char buf[64];
  // The parts before the help text add up to 29 characters (3+1+14+1+4+2+1+3), as many as the
  // dashes in the heading, so the help column lines up.
  std::snprintf(buf, sizeof buf, "%3d %-*s %4d  %c   ", f, 14, d.name.c_str(), d.size,
                static_cast<char>(d.type));
  report_text(s, buf);
  if (help) report_text(s, help_string(s, f).substr(0, static_cast<size_t>(help_width - 1)));
}

}  // namespace

int list_pause(Session& s, bool allow_esc) {
  clear_bottom_line(s);
  if (allow_esc) put_string(s, "Esc:exit  ");
  put_string(s, "Space:more: ");
  for (;;) {
    const int key = read_key(s);
    if (!s.console.key_extended && key == KEY_ESC && allow_esc) return KEY_ESC;
    // When Esc is not offered it works like Space, and the caller gets KEY_SPACE for both.
    if (!s.console.key_extended && (key == KEY_SPACE || key == KEY_ESC)) break;
    beep(s);
  }
  if (output_to_screen(s)) {
    // Rows 0 to 3 keep the title and column headings; the next page starts at row 4.
    clear_to_bottom(s, 4);
    set_cursor(s, 4, 0);
  }
  return KEY_SPACE;
}

int list_fields(Session& s) {
  if (choose_output_device(s) == KEY_ESC) return 0;
  set_output_service(s);
  begin_output(s);
  const bool screen = output_to_screen(s);
  bool help = false;
  int help_width = 50;
  if (s.params.user_help_messages) {
    clear_top_line(s);
    put_string(s, "Show help messages/formulas (Y/N)? <N>");
    help = ask_yes_no(s) == 'Y';
    if (help && !screen) {
      clear_top_line(s);
      put_string(s, "Limit line length to 80 (Y/N)? <Y>");
      const int answer = ask_yes_no(s);
      if (answer == KEY_ESC) {
        end_output(s);
        return 0;
      }
      if (answer == 'N') help_width = 59;
    }
  }
  if (screen) {
    clear_to_bottom(s, 0);
    set_cursor(s, 0, 0);
  } else if (output_to_device(s)) {
    use_printer_setup(s);
    clear_top_line(s);
    put_string(s, "When ready, press a key (Esc to abort).");
    const int key = read_key(s);
    if (!s.console.key_extended && key == KEY_ESC) {
      end_output(s);
      return 0;
    }
  }
  std::string title = "Field list for file / screen";
  if (screen) title += " / index";
  title += ": " + s.file.file_name + " / " + s.file.form_name;
  if (screen) title += " / " + s.file.index_name;
  report_text(s, title);
  report_newlines(s, 2);
  report_text(s, " #    Field name   Size Type");
  if (help) report_text(s, "          Help message / formula");
  report_newlines(s, 1);
  report_text(s, "--- -------------- ---- ---- ");
  if (help) report_text(s, std::string(static_cast<size_t>(help_width), '-'));
  report_newlines(s, 1);

  const int end = table_end(s);
  int stopped = end;
  for (int f = 1; f < end && output_ok(s); ++f) {
    const FieldDef d = field_def(s, f);
    if (!listed(d)) continue;
    field_line(s, d, f, help, help_width);
    if (f % (screen ? SCREEN_FIELDS : PAGE_FIELDS) == 0) {
      if (!screen) report_newlines(s, 1);
      if (more_listed_after(s, f, end) && list_pause(s, true) == KEY_ESC) {
        stopped = f;
        break;
      }
    } else {
      report_newlines(s, 1);
    }
  }
  // The summary needs free rows. With 19 fields `end` is 20, and 20 % 19 = 1 pauses and clears
  // first; with 17 fields 18 % 19 = 18 goes straight on.
  if (screen && stopped % SCREEN_FIELDS <= 1) list_pause(s, false);
  report_newlines(s, 1);
  report_text(s, "Record size: " + std::to_string(s.file.record_size));
  report_newlines(s, 1);
  if (screen) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Index fld: %d  Char's: %d  ", index_key_field(s),
                  index_key_length(s));
    report_text(s, buf);
    std::snprintf(buf, sizeof buf, "Max. Flds|Recs|Size: %d|%d|%d", s.params.max_fields - 1,
                  s.params.max_records, s.params.max_record_size);
    report_text(s, buf);
  } else {
    report_put(s, 12);
  }
  end_output(s);
  clear_bottom_line(s);
  put_string(s, "List complete.  ");
  press_space(s);
  return 1;
}

}  // namespace vorn
