// The report form files. Both are byte layouts with a few numbers as decimal text between raw
// parts; they are read into a copy first and taken into the session only when every part is
// sound, so a damaged file leaves the report in memory as it was.
#include "reports/report_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "reports/form_design.h"
#include "reports/report_files.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

constexpr size_t FORM_FILE_LIMIT = 1 << 16;
constexpr int COLUMN_NAME_BLOCKS = COLUMN_ENTRIES + 1;

std::string owner_field(const Session& s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8s", s.file.file_name.substr(0, 8).c_str());
  return buf;
}

std::string numbers(std::initializer_list<long> values, bool leading_space) {
  std::string out;
  bool first = true;
  for (long v : values) {
    if (!first || leading_space) out += ' ';
    out += std::to_string(v);
    first = false;
  }
  return out;
}

bool valid_device(long d) {
  return d == DEVICE_CRT || d == DEVICE_DISK || d == DEVICE_AUX || d == DEVICE_PRN;
}

bool in_range(long v, long low, long high) {
  return v >= low && v <= high;
}

void show_error(Session& s, const std::string& text) {
  clear_bottom_line(s);
  put_string(s, text);
  beep(s);
  press_space(s);
  clear_bottom_line(s);
}

char shown_char(int c) {
  return c <= 0 ? ' ' : static_cast<char>(c);
}

// "Report file reading error <%c>. " with the byte where the line report form went wrong.
bool line_form_error(Session& s, int c) {
  show_error(s, std::string("Report file reading error <") + shown_char(c) + ">. ");
  return false;
}

// "Report file reading error [%x]<%c>. " for the form report form.
bool form_file_error(Session& s, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Report file reading error [%x]<%c>. ", c < 0 ? 0 : c,
                shown_char(c));
  show_error(s, buf);
  return false;
}

// The name word at the end: the same file, or one the user accepts.
bool owner_accepted(Session& s, FormReader& in) {
  const std::string owner = in.word(8);
  if (compare_nocase(owner, s.file.file_name, 8) == 0) return true;
  return confirm_form_file(s, owner) != 0;
}

// The columns of a line report must be fields of this file or computed columns, with at most
// six computed and six summed ones and sensible widths.
bool columns_fit(const Session& s, const ColumnTable& t, long sums_count) {
  int computed = 0, summed = 0;
  for (int j = 0; j < COLUMN_ENTRIES && t.column_field[j] != 0; ++j) {
    const int f = t.column_field[j];
    const bool is_computed = f == COMPUTED_COLUMN || f == SUMMED_COMPUTED_COLUMN;
    if (!is_computed && (f < 1 || f >= field_count(s))) return false;
    if (!in_range(t.column_width[j], 0, 999) || !in_range(t.column_decimals[j], 0, 7)) return false;
    if (is_computed && (++computed > COMPUTED_SLOTS || t.column_decimals[j] == 0)) return false;
    if (t.column_decimals[j] != 0 && f != COMPUTED_COLUMN) ++summed;
  }
  return summed == sums_count;
}

int column_count(const ColumnTable& t) {
  int k = 0;
  while (k < COLUMN_ENTRIES && t.column_field[k] != 0) ++k;
  return k;
}

bool column_names_available(const Session& s) {
  return s.areas.form_report_usable > 0 &&
         s.areas.form_report_buffer.size() >=
             static_cast<size_t>(COLUMN_NAME_BLOCKS) * COLUMN_NAME_SIZE;
}

// A typed name (the list of names is emptied first), then the whole file written under it.
bool save_form_file(Session& s, const char* extension, const std::string& bytes,
                    const char* failure) {
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) return false;
  if (!write_whole_file(s, file_path(s.file.drive_prefix, name, extension), bytes)) {
    report_disk_error(s, 47, failure);
    return false;
  }
  return true;
}

// A form file chosen from the list of those with `extension`, read whole.
bool chosen_file(Session& s, const char* extension, std::string& bytes) {
  if (!list_files(s, s.startup.data_path, extension)) return false;
  std::string name;
  if (enter_name(s, name) == 0) return false;
  const std::string path = file_path(s.file.drive_prefix, name, std::string(".") + extension);
  if (!read_whole_file(s, path, FORM_FILE_LIMIT, bytes)) {
    report_disk_error(s, 48, "Can't open form file.");
    return false;
  }
  return true;
}

}  // namespace

std::string line_report_form_bytes(const Session& s, int column_count) {
  const ReportState& r = s.reports;
  if (!r.column_names || !column_names_available(s)) column_count = 0;
  column_count = std::clamp(column_count, 0, COLUMN_ENTRIES);
  std::string out;
  for (const auto& line : r.header_lines) out.append(line.data(), line.size());
  for (int i = 0; i < COMPUTED_SLOTS; ++i) {
    out.append(r.formulas[static_cast<size_t>(i)].data(), FORMULA_SIZE);
    out.append(r.labels[static_cast<size_t>(i)].data(), LABEL_SIZE);
  }
  out += numbers({r.output_device, r.label_rows, r.line_limit}, false);
  out += numbers({r.sums_count, r.avg_std, r.subtotals, r.text_file, r.column_spacing}, true);
  out += numbers({r.line_length, r.stop_for_page, r.lines_per_page, r.show_record_number}, true);
  const BreakChars& b = s.transfer.breaks;
  out += static_cast<char>(b.field_break);
  out += static_cast<char>(b.delimiter);
  out += static_cast<char>(b.record_break);
  out += ' ';
  const ColumnTable& t = s.transfer.columns;
  for (const auto* row : {&t.column_field, &t.column_width, &t.column_decimals}) {
    for (int16_t v : *row) out += std::to_string(v) + ' ';
  }
  out += std::to_string(column_count);
  if (column_count != 0) {
    out.append(reinterpret_cast<const char*>(s.areas.form_report_buffer.data()),
               static_cast<size_t>(column_count + 1) * COLUMN_NAME_SIZE);
  }
  out += '!';
  out += owner_field(s);
  return out;
}

bool read_line_report_form(Session& s, std::string_view bytes) {
  FormReader in(bytes);
  ReportState& r = s.reports;
  decltype(r.header_lines) headers{};
  decltype(r.formulas) formulas{};
  decltype(r.labels) labels{};
  bool ok = true;
  for (auto& line : headers) ok = ok && in.raw(line.data(), line.size());
  for (int i = 0; ok && i < COMPUTED_SLOTS; ++i) {
    ok = in.raw(formulas[static_cast<size_t>(i)].data(), FORMULA_SIZE) &&
         in.raw(labels[static_cast<size_t>(i)].data(), LABEL_SIZE);
  }
  if (!ok) return line_form_error(s, in.peek());
  // output_device, label_rows, line_limit, sums_count, avg_std, subtotals, text_file,
  // column_spacing, line_length, stop_for_page, lines_per_page, show_record_number; the last a
  // flag written with no separator before the break characters.
  static constexpr long low[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0};
  static constexpr long high[12] = {5, 99, 99, SUM_SLOTS, 1, 1, 1, 99, 32767, 1, 999, 1};
  long v[12];
  for (int i = 0; i < 12; ++i) {
    in.skip_blanks();
    const int first = in.peek();
    const bool read = i == 11 ? in.digit(v[i]) : in.number(v[i]);
    if (!read) return line_form_error(s, in.peek());
    if (!in_range(v[i], low[i], high[i]) || (i == 0 && !valid_device(v[i]))) {
      return line_form_error(s, first);
    }
  }
  uint8_t raw_breaks[3];
  if (!in.raw(raw_breaks, 3)) return line_form_error(s, in.peek());
  ColumnTable table;
  for (auto* row : {&table.column_field, &table.column_width, &table.column_decimals}) {
    for (int16_t& entry : *row) {
      long n;
      if (!in.number(n) || !in_range(n, -32768, 32767)) return line_form_error(s, in.peek());
      entry = static_cast<int16_t>(n);
    }
  }
  // The title blocks follow the count directly, and a title may begin with a digit; the count
  // is the number of columns in the table (or 0), so it is matched as that text.
  in.skip_blanks();
  const std::string expected = std::to_string(column_count(table));
  const bool full = bytes.substr(in.position(), expected.size()) == expected;
  if (!full && in.peek() != '0') return line_form_error(s, in.peek());
  const int k = full ? column_count(table) : 0;
  std::vector<char> count_text(full ? expected.size() : 1);
  in.raw(count_text.data(), count_text.size());
  std::vector<uint8_t> names;
  if (k != 0) {
    names.resize(static_cast<size_t>(k + 1) * COLUMN_NAME_SIZE);
    if (!in.raw(names.data(), names.size())) return line_form_error(s, in.peek());
  }
  const int mark = in.next_nonblank();
  if (mark != '!') return line_form_error(s, mark);
  if (!owner_accepted(s, in)) return false;
  if (!columns_fit(s, table, v[3])) {
    show_error(s, "Report form does not fit this file. ");
    return false;
  }
  r.output_device = static_cast<int>(v[0]);
  r.label_rows = static_cast<int>(v[1]);
  r.line_limit = static_cast<int>(v[2]);
  r.sums_count = static_cast<int>(v[3]);
  r.avg_std = v[4] != 0;
  r.subtotals = v[5] != 0;
  r.text_file = v[6] != 0;
  r.column_spacing = static_cast<int>(v[7]);
  r.line_length = static_cast<int>(v[8]);
  r.stop_for_page = v[9] != 0;
  r.lines_per_page = static_cast<int>(v[10]);
  r.show_record_number = v[11] != 0;
  // Texts are held with their terminator, whatever the file had in the last byte.
  for (auto& line : headers) line[HEADER_LINE_LENGTH] = line[HEADER_LINE_SIZE - 1] = 0;
  for (auto& f : formulas) f[FORMULA_SIZE - 1] = 0;
  for (auto& l : labels) l[LABEL_SIZE - 1] = 0;
  r.header_lines = headers;
  r.formulas = formulas;
  r.labels = labels;
  r.column_names = k != 0 && column_names_available(s);
  if (r.column_names) {
    for (size_t b = 0; b < names.size(); b += COLUMN_NAME_SIZE) names[b + COLUMN_NAME_SIZE - 1] = 0;
    std::copy(names.begin(), names.end(), s.areas.form_report_buffer.begin());
  }
  s.transfer.breaks = BreakChars{raw_breaks[0], raw_breaks[1], raw_breaks[2]};
  s.transfer.columns = table;
  s.view.output_mode = 1;
  return true;
}

bool save_line_report_form(Session& s, int column_count) {
  return save_form_file(s, ".lrp", line_report_form_bytes(s, column_count),
                        "Can't create form file.");
}

bool load_line_report_form(Session& s) {
  std::string bytes;
  return chosen_file(s, "lrp", bytes) && read_line_report_form(s, bytes);
}

std::string form_report_form_bytes(const Session& s) {
  const ReportState& r = s.reports;
  const std::vector<uint8_t>& buffer = s.areas.form_report_buffer;
  std::string out;
  for (int n = 0; n < DESIGN_LINES; ++n) {
    const size_t at = static_cast<size_t>(n) * DESIGN_SLOT_SIZE;
    if (at + DESIGN_SLOT_SIZE > buffer.size()) break;
    const char* line = reinterpret_cast<const char*>(&buffer[at]);
    out.append(line, strnlen(line, DESIGN_SLOT_SIZE));
    out += '\0';
    if (line[0] == DESIGN_END) break;
  }
  out += '^';
  out += numbers({r.output_device, r.label_rows, r.line_limit}, true);
  out += numbers({r.labels_across, r.label_width, r.text_file, r.stop_for_page}, true);
  out += '#';
  out += owner_field(s);
  return out;
}

bool read_form_report_form(Session& s, std::string_view bytes) {
  uint8_t* buffer = design_buffer(s);
  if (buffer == nullptr) return false;
  FormReader in(bytes);
  std::vector<uint8_t> design(DESIGN_BYTES, 0);
  int line = 0, column = 0;
  for (;;) {
    const int c = in.next();
    if (c < 0) return form_file_error(s, c);
    // The list's end mark stands where a line would begin; inside a line it is text.
    if (c == '^' && column == 0) break;
    if (c == 0) {
      column = 0;
      if (++line == DESIGN_LINES) {
        int skip;
        while ((skip = in.next()) != '^') {
          if (skip < 0) return form_file_error(s, skip);
        }
        break;
      }
      continue;
    }
    if (column >= DESIGN_SLOT_SIZE - 1) return form_file_error(s, c);
    design[static_cast<size_t>(line * DESIGN_SLOT_SIZE + column++)] = static_cast<uint8_t>(c);
  }
  long v[7];
  for (long& n : v) {
    if (!in.number(n)) return form_file_error(s, in.peek());
  }
  const int mark = in.next();
  if (mark != '#') return form_file_error(s, mark);
  if (!valid_device(v[0]) || !in_range(v[1], 0, 99) || !in_range(v[2], 0, 99) ||
      !in_range(v[3], 0, 9) || !in_range(v[4], 0, 99) || !in_range(v[5], 0, 1) ||
      !in_range(v[6], 0, 1)) {
    return form_file_error(s, mark);
  }
  if (!owner_accepted(s, in)) return false;
  std::copy(design.begin(), design.end(), buffer);
  ReportState& r = s.reports;
  r.output_device = static_cast<int>(v[0]);
  r.label_rows = static_cast<int>(v[1]);
  r.line_limit = static_cast<int>(v[2]);
  r.labels_across = v[3] >= 2 ? static_cast<int>(v[3]) : 0;
  r.label_width = static_cast<int>(v[4]);
  r.text_file = v[5] != 0;
  r.stop_for_page = v[6] != 0;
  s.view.output_mode = 1;
  return true;
}

bool save_form_report_form(Session& s) {
  return save_form_file(s, ".frp", form_report_form_bytes(s), "47.1 Can't create form file.");
}

bool load_form_report_form(Session& s) {
  std::string bytes;
  return chosen_file(s, "frp", bytes) && read_form_report_form(s, bytes);
}

}  // namespace vorn
