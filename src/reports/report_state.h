// The state reports keep for the whole run: the output device, the line report's settings, the
// form report's page values, the printing counters and totals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "form/formula.h"

namespace vorn {

// Where a report goes.
enum OutputDevice : int { DEVICE_CRT = 0, DEVICE_DISK = 1, DEVICE_AUX = 4, DEVICE_PRN = 5 };
// The output service of the screen (the disk file goes by to_file).
constexpr int SERVICE_SCREEN = 6;

constexpr int HEADER_LINES = 3;
constexpr int HEADER_LINE_SIZE = 62;  // up to 60 characters
constexpr int HEADER_LINE_LENGTH = 60;
constexpr int COMPUTED_SLOTS = 6;
constexpr int FORMULA_SIZE = 41;  // up to 40 characters
constexpr int LABEL_SIZE = 14;    // up to 13 characters
constexpr int SUM_SLOTS = 6;
constexpr int COLUMN_NAME_SIZE = 16;  // up to 15 characters, in the form report buffer
constexpr int COMPUTED_COLUMN = 998;
constexpr int SUMMED_COMPUTED_COLUMN = 999;
constexpr int PRINTER_CODES = 20;  // setup sequence, then reset sequence, 10 bytes each
constexpr int LABEL_ROWS_MAX = 10;
constexpr int LABEL_ROW_SIZE = 160;
constexpr int TEXT_KEY_SIZE = 21;

// One column of a line report as a run prints it, taken from the column table when it starts.
struct ReportColumn {
  int field = 0;  // a field number, COMPUTED_COLUMN or SUMMED_COMPUTED_COLUMN
  int width = 0;
  int decimals = 0;  // the column table's entry: places + 1, 0 for a plain field column
  bool computed = false;
  int computed_slot = -1;  // which formula and label
  int sum_slot = -1;       // -1: not summed
  bool numeric = false;    // right-aligned
  int size = 0;            // a field column's bytes in the record (0: nothing to print)
  int offset = 0;
  char type = 'A';
  std::string title;  // the column title, before it is cut to the width
  std::string name;   // the statistics line's name
};

struct ReportState {
  // The output layer.
  int output_device = DEVICE_CRT;
  bool to_file = false;
  int out_handle = -1;  // the disk output file while to_file is set
  bool form_report_mode = false;
  int column_spacing = 1;
  int left_offset = 0;
  int labels_across = 0;
  int label_width = 0;
  int label_rows = 0;
  int lines_on_page = 0;
  std::array<uint8_t, LABEL_ROWS_MAX * LABEL_ROW_SIZE> label_buffer{};
  int label_slot = 0;
  int label_row = 0;
  int label_col = 0;
  std::array<uint8_t, PRINTER_CODES> printer_codes{};
  bool setup_used = false;     // the printer codes came from a file: send the reset at the end
  bool output_failed = false;  // a write failed and was reported: the run stops
  std::string pending;         // bytes on their way to the disk file or the device

  // The line report's settings.
  std::array<std::array<char, HEADER_LINE_SIZE>, HEADER_LINES> header_lines{};
  std::array<std::array<char, FORMULA_SIZE>, COMPUTED_SLOTS> formulas{};
  std::array<std::array<char, LABEL_SIZE>, COMPUTED_SLOTS> labels{};
  bool column_names = false;  // the column titles are in use (in the form report buffer)
  int line_length = 0;
  int lines_per_page = 66;
  bool stop_for_page = false;
  bool show_record_number = false;
  int sums_count = 0;
  bool avg_std = false;
  bool subtotals = false;
  bool text_file = false;
  int line_limit = 78;

  // Printing.
  int page_number = 1;
  int line_counter = 0;
  int body_lines = 0;
  int screen_lines = 20;
  bool header_needed = false;
  bool page_start = false;
  bool page_begun = false;       // a line report page is open on a printed device
  bool records_printed = false;  // the run has printed a record
  bool totals_printed = false;   // and its totals
  int group_repeats = 0;
  std::array<double, SUM_SLOTS> subtotal_sums{};
  std::array<unsigned, SUM_SLOTS> subtotal_counts{};
  std::array<double, SUM_SLOTS> total_sums{};
  std::array<unsigned, SUM_SLOTS> total_counts{};
  std::array<double, SUM_SLOTS> sum_squares{};
  std::array<char, TEXT_KEY_SIZE> text_key{};
  double number_key = 9999.0;
  std::vector<ReportColumn> columns;
  // The formula view of the form and the columns' decimals, taken when a run starts.
  std::vector<FormulaField> formula_fields;
  std::vector<int> column_decimals;
  FormulaEnv formula_env;

  // Form report printing.
  int record_lines = 0;
  int line_chars = 0;
  int screen_count = 0;
  bool margin_due = false;         // the left margin goes before the next character of the line
  bool no_field_reported = false;  // a tag naming no field was shown once this run

  // What the main loop resets at the start of each pass: outside the Reports menu no report is
  // held, so the totals step of a search writes nothing.
  void new_pass() {
    output_device = DEVICE_CRT;
    to_file = false;
    form_report_mode = false;
    labels_across = 0;
    sums_count = 0;
    avg_std = false;
    subtotals = false;
    page_begun = false;
  }
};

}  // namespace vorn
