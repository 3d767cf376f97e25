// Report output. Bytes for a disk file or a device are gathered and handed over in blocks, so a
// report of many thousand lines costs a few hundred writes; a failing write is reported once
// and ends the run, never once per character.
#include "reports/output.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "platform/keys.h"
#include "reports/printer_setup.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

constexpr size_t FLUSH_AT = 8192;
constexpr int SEQUENCE_LENGTH = 10;

int device_service(const Session& s) {
  return s.loop.output_service;
}

DeviceId device_of(const Session& s) {
  return device_service(s) == DEVICE_AUX ? DeviceId::Serial : DeviceId::Printer;
}

void close_output_file(Session& s) {
  ReportState& r = s.reports;
  if (!r.to_file) return;
  if (!s.dos.close(r.out_handle) && !r.output_failed) {
    report_disk_error(s, 64, "Bad save - check disk space.");
    r.output_failed = true;
  }
  r.out_handle = -1;
  r.to_file = false;
}

// Reads one key of the device prompt: a digit 0 to 3, Ret (0) or Esc.
int device_key(Session& s) {
  for (;;) {
    int key = read_key(s);
    if (!s.console.key_extended) {
      if (key == KEY_RET) return '0';
      if (key == KEY_ESC) return KEY_ESC;
      if (key >= '0' && key <= '3') {
        put_char(s, key);
        return key;
      }
    }
    beep(s);
  }
}

// "Output file name: ": the disk file created, or false to ask for the device again.
bool open_output_file(Session& s) {
  clear_top_line(s);
  put_string(s, "Output file name: ");
  set_cursor(s, TOP_MESSAGE_LINE, 18);
  std::string buf;
  if (text_input(s, buf, 14, true) == 0) return false;
  std::string name = input_text(buf);
  // The report is the user's own output and replaces what the name held, but a file that
  // exists (the data file itself, say) is destroyed only when the user says so.
  if (!confirm_overwrite(s, name)) return false;
  set_cursor(s, 3, 0);
  int handle = s.dos.create(name);
  if (handle < 0) return false;
  ReportState& r = s.reports;
  r.out_handle = handle;
  r.to_file = true;
  r.output_device = DEVICE_DISK;
  return true;
}

bool device_not_ready(Session& s, const char* message) {
  clear_top_line(s);
  put_string(s, message);
  press_space(s);
  return true;
}

}  // namespace

int choose_output_device(Session& s) {
  ReportState& r = s.reports;
  close_output_file(s);
  for (;;) {
    clear_top_line(s);
    put_string(s, "Output to  (0:CRT  1:PRN  2:AUX  3:Disk): <0>");
    set_cursor(s, TOP_MESSAGE_LINE, s.console.cursor_col - 2);
    int key = device_key(s);
    if (key == KEY_ESC) return KEY_ESC;
    if (key == '3') {
      if (!open_output_file(s)) continue;
      return DEVICE_DISK;
    }
    int device = key == '1' ? DEVICE_PRN : key == '2' ? DEVICE_AUX : DEVICE_CRT;
    if (device == DEVICE_PRN && !printer_ready(s) &&
        device_not_ready(s, "Printer is not ready. ")) {
      continue;
    }
    if (device == DEVICE_AUX && !serial_ready(s) &&
        device_not_ready(s, "Serial device is not ready. ")) {
      continue;
    }
    r.output_device = device;
    return device;
  }
}

void set_output_service(Session& s) {
  const int d = s.reports.output_device;
  s.loop.output_service = d == DEVICE_PRN || d == DEVICE_AUX ? d : SERVICE_SCREEN;
}

bool output_to_device(const Session& s) {
  const int service = device_service(s);
  return !s.reports.to_file && (service == DEVICE_PRN || service == DEVICE_AUX);
}

bool output_to_screen(const Session& s) {
  return !s.reports.to_file && !output_to_device(s);
}

void begin_output(Session& s) {
  s.reports.output_failed = false;
  s.reports.pending.clear();
}

bool flush_output(Session& s) {
  ReportState& r = s.reports;
  if (r.output_failed) {
    r.pending.clear();
    return false;
  }
  if (r.pending.empty()) return true;
  const int n = static_cast<int>(r.pending.size());
  if (r.to_file) {
    if (s.dos.write(r.out_handle, r.pending.data(), n) != n) {
      report_disk_error(s, 64, "Bad save - check disk space.");
      r.output_failed = true;
    }
  } else if (output_to_device(s)) {
    // A failing device has shown "Device error. " through the critical-error handler.
    if (!s.devices.write(device_of(s), r.pending.data(), n)) r.output_failed = true;
  }
  r.pending.clear();
  return !r.output_failed;
}

bool output_ok(const Session& s) {
  return !s.reports.output_failed;
}

void end_output(Session& s) {
  ReportState& r = s.reports;
  if (r.setup_used && output_to_device(s)) {
    for (int i = SEQUENCE_LENGTH; i < PRINTER_CODES && r.printer_codes[i] != 0; ++i) {
      report_put(s, r.printer_codes[i]);
    }
  }
  r.setup_used = false;
  flush_output(s);
  close_output_file(s);
  if (output_to_device(s)) {
    // A command that failed or quit early is reported unless a write already was.
    if (!s.devices.end_report(device_of(s)) && !r.output_failed) {
      critical_error_handler(s, true);
      r.output_failed = true;
    }
  }
  r.pending.clear();
}

void report_put(Session& s, int ch) {
  ReportState& r = s.reports;
  if (r.output_failed) return;
  if (!output_to_screen(s)) {
    r.pending.push_back(static_cast<char>(ch));
    if (r.pending.size() >= FLUSH_AT) flush_output(s);
    return;
  }
  // On the screen a line report or field list line is cut at the wrap column; a form report
  // is written through as the screen writer wraps it.
  if (r.form_report_mode || s.console.cursor_col < s.console.wrap_column) put_char_wrap(s, ch);
}

void report_newlines(Session& s, int n) {
  ReportState& r = s.reports;
  for (int i = 0; i < n; ++i) {
    if (r.labels_across == 0 && output_to_screen(s)) {
      clear_to_eol(s);
      s.console.cursor_col = 0;
    }
    label_put(s, '\n');
    label_put(s, '\r');
    ++r.lines_on_page;
  }
}

void report_text(Session& s, std::string_view text) {
  for (unsigned char ch : text) report_put(s, ch);
}

void report_spaces(Session& s, int n) {
  for (int i = 0; i < n; ++i) report_put(s, ' ');
}

void column_gap(Session& s) {
  report_spaces(s, s.reports.column_spacing);
}

void left_margin(Session& s) {
  if (s.reports.output_device != DEVICE_CRT) report_spaces(s, s.reports.left_offset);
}

void label_reset(Session& s) {
  ReportState& r = s.reports;
  r.label_buffer.fill(' ');
  r.label_slot = r.label_row = r.label_col = 0;
}

namespace {

// The characters of a row of labels: labels_across labels of label_width each.
int label_row_length(const ReportState& r) {
  return std::clamp(r.labels_across * r.label_width, 0, LABEL_ROW_SIZE);
}

void print_label_rows(Session& s) {
  ReportState& r = s.reports;
  const int rows = std::clamp(r.label_rows, 0, LABEL_ROWS_MAX);
  const int length = label_row_length(r);
  for (int row = 0; row < rows; ++row) {
    left_margin(s);
    const uint8_t* text = &r.label_buffer[static_cast<size_t>(row * LABEL_ROW_SIZE)];
    for (int i = 0; i < length; ++i) report_put(s, text[i]);
    if (output_to_screen(s)) {
      clear_to_eol(s);
      s.console.cursor_col = 0;
    }
    report_put(s, '\n');
    report_put(s, '\r');
  }
  label_reset(s);
}

}  // namespace

void label_put(Session& s, int ch) {
  ReportState& r = s.reports;
  if (r.labels_across == 0) {
    report_put(s, ch);
    return;
  }
  if (r.label_slot >= r.labels_across) print_label_rows(s);
  if (ch == '\n') return;
  if (ch == '\r') {
    ++r.label_row;
    r.label_col = 0;
    return;
  }
  const int position = r.label_slot * r.label_width + r.label_col;
  // Past its own width a label's text is dropped, so it never runs into its neighbour's.
  if (r.label_row < LABEL_ROWS_MAX && r.label_col < r.label_width &&
      position < label_row_length(r)) {
    r.label_buffer[static_cast<size_t>(r.label_row * LABEL_ROW_SIZE + position)] =
        static_cast<uint8_t>(ch);
  }
  ++r.label_col;
}

int page_pause(Session& s) {
  flush_output(s);
  clear_bottom_line(s);
  put_string(s, "Press <space> to cont., <Esc> to stop: ");
  int key = read_key(s);
  return !s.console.key_extended && key == KEY_ESC ? 0 : 1;
}

int use_printer_setup(Session& s) {
  ReportState& r = s.reports;
  clear_top_line(s);
  put_string(s, "Use printer setup file (Y/N)? <N>");
  if (ask_yes_no(s) != 'Y') return 0;
  if (!list_files(s, s.startup.data_path, "psu")) return 0;
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  if (!load_printer_codes(s, file_path(s.file.drive_prefix, name, ".psu"), r.printer_codes)) {
    return 0;
  }
  clear_bottom_line(s);
  put_string(s, "Make sure printer is on, ");
  put_string(s, "then press Ret (Esc to exit).");
  beep(s);
  int key = read_key(s);
  if (s.console.key_extended || key != KEY_ESC) {
    for (int i = 0; i < SEQUENCE_LENGTH && r.printer_codes[static_cast<size_t>(i)] != 0; ++i) {
      r.pending.push_back(static_cast<char>(r.printer_codes[static_cast<size_t>(i)]));
    }
  }
  clear_bottom_line(s);
  r.setup_used = true;
  return 1;
}

}  // namespace vorn
