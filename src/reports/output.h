// The report output layer every report writes through: the device prompt, characters to the
// screen, a disk file, the printer or the serial port, line ends, margins, the label buffer that
// collects labels side by side, the page pause and the printer setup codes.
#pragma once

#include <string_view>

namespace vorn {

struct Session;

// The device prompt: DEVICE_CRT, DEVICE_PRN, DEVICE_AUX, or DEVICE_DISK with the output file
// created; 27 when the user pressed Esc.
int choose_output_device(Session& s);
// output_service from output_device: the screen for the screen and a disk file.
void set_output_service(Session& s);
// The report goes to the screen (not to a file or a device).
bool output_to_screen(const Session& s);
// The report goes to the printer or the serial port.
bool output_to_device(const Session& s);

void report_put(Session& s, int ch);
void report_newlines(Session& s, int n);
// Writes `text` as it stands, character by character.
void report_text(Session& s, std::string_view text);
void report_spaces(Session& s, int n);
void column_gap(Session& s);
void left_margin(Session& s);
void label_put(Session& s, int ch);
void label_reset(Session& s);
// "Press <space> to cont., <Esc> to stop: "; 0 after Esc.
int page_pause(Session& s);

// "Use printer setup file (Y/N)? <N>": loads a setup file and sends its setup sequence; 1 when
// codes were loaded (the reset sequence is then sent at the end).
int use_printer_setup(Session& s);

// A new run: nothing failed yet, nothing waiting.
void begin_output(Session& s);
// Hands waiting bytes to the file or device. False once a write has failed (already reported).
bool flush_output(Session& s);
// False once a write of this run failed: the run stops.
bool output_ok(const Session& s);
// The end of a run: the reset sequence when setup codes were used, the waiting bytes, the disk
// file closed, the device's report ended (a pipe's command waited for).
void end_output(Session& s);

}  // namespace vorn
