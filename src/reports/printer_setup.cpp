/*
 * Fills a 20-byte array of printer codes from the keyboard and saves it, or loads it from disk.
 * The dialogue types straight into the session's printer_codes and writes that array whole;
 * use_printer_setup passes the same array to be loaded, so either path replaces what the other
 * left there. Places not typed are 0, while places missing from a short file are 255.
 */
#include "reports/printer_setup.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "platform/keys.h"
#include "reports/report_files.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"

namespace vorn {

namespace {

constexpr int VALUE_COLUMN = 7;

// Up to ten values typed one after another from column 7 of `row`; an empty entry ends them.
void enter_sequence(Session& s, int row, const char* label, uint8_t* codes) {
  put_at(s, row, 0, label);
  set_cursor(s, row, VALUE_COLUMN);
  for (int i = 0; i < SEQUENCE_BYTES; ++i) {
    std::string buf;
    if (number_input(s, buf, 2) == 0) break;
    // Only the low eight bits are kept, so 300 becomes 44. A code of 0 ends the sequence when it
    // is sent, even if more were typed after it.
    codes[i] = static_cast<uint8_t>(decimal_value(input_text(buf)) & 0xFF);
    put_string(s, "  ");
  }
}

}  // namespace

bool load_printer_codes(Session& s, const std::string& path,
                        std::array<uint8_t, PRINTER_FILE_SIZE>& codes) {
  std::string bytes;
  if (!read_whole_file(s, path, PRINTER_FILE_SIZE, bytes)) {
    report_disk_error(s, 53, "Can't open printer file.");
    return false;
  }
  // 255 does not end a sequence: a 12-byte file leaves places 12 to 19 at 255, so its reset
  // sequence runs to the full ten bytes unless byte 10 or 11 is 0.
  codes.fill(255);
  std::memcpy(codes.data(), bytes.data(), bytes.size());
  if (bytes.size() < PRINTER_FILE_SIZE) {
    // The missing codes are sent as 255, as such a file always was; the user is told.
    clear_bottom_line(s);
    put_string(s, "Printer file is short: missing codes are 255. ");
    beep(s);
    press_space(s);
    clear_bottom_line(s);
  }
  return true;
}

int edit_printer_setup(Session& s) {
  s.console.screen_title = " PRINTER SETUP ";
  draw_frame(s);
  std::array<uint8_t, PRINTER_FILE_SIZE>& codes = s.reports.printer_codes;
  // Must come before the entry: enter_sequence leaves untyped places alone, and these zeros end a
  // sequence shorter than ten codes.
  codes.fill(0);
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) {
    // Esc leaves the dialogue; an empty name without it becomes printer.psu.
    if (s.console.input_escaped) return 0;
    name = "printer";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "File: %-18s ", (name + ".psu").c_str());
  put_at(s, STATUS_LINE, 0, buf);
  clear_top_line(s);
  put_at(s, 4, 0, "Enter decimal value and <Ret> ");
  put_string(s, "for up to 10 characters.");
  put_at(s, 5, 0, "Press <Ret> alone when done with each set:");
  enter_sequence(s, 8, "Setup: ", &codes[SETUP_SEQUENCE]);
  enter_sequence(s, 10, "Reset: ", &codes[RESET_SEQUENCE]);
  clear_bottom_line(s);
  put_string(s, "Save printer file (Y/N)? <Y>");
  int answer = ask_yes_no(s);
  if (answer == 'N' || answer == KEY_ESC) return 0;
  // Column 26 is the Y between the brackets of the prompt.
  if (answer == KEY_RET) put_at(s, BOTTOM_MESSAGE_LINE, 26, "Y");
  const std::string path = file_path(s.file.drive_prefix, name, ".psu");
  if (!write_whole_file(
          s, path, std::string_view(reinterpret_cast<const char*>(codes.data()), codes.size()))) {
    clear_bottom_line(s);
    put_string(s, "Can't open file.");
    press_space(s);
    return 0;
  }
  return 1;
}

}  // namespace vorn
