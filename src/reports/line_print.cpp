// Line report printing. A run takes its columns from the column table once, at its first
// record; each record then becomes one line of fixed-width columns, with the sums of up to six
// columns kept for the sub-totals, the totals and the statistics.
#include "reports/line_print.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/formula.h"
#include "form/recalc.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "reports/form_print.h"
#include "reports/output.h"
#include "session.h"
#include "storage/form_file.h"
#include "transfer/export.h"

namespace vorn {

namespace {

constexpr int FOOTER_LINES = 4;
constexpr int KEY_CHARS = TEXT_KEY_SIZE - 1;

std::string buffer_text(const char* text, size_t size) {
  return std::string(text, strnlen(text, size));
}

// A field's value as a report reads it: its bytes up to a zero byte, at most its size.
std::string_view field_text(const ReportColumn& col, const uint8_t* record) {
  if (col.size <= 0 || record == nullptr) return {};
  const char* text = reinterpret_cast<const char*>(record + col.offset);
  return std::string_view(text, strnlen(text, static_cast<size_t>(col.size)));
}

// The column titles of the field columns, when the set-up kept them (in the form report
// buffer, 16 bytes a column).
std::string column_name(const Session& s, int j) {
  const std::vector<uint8_t>& buffer = s.areas.form_report_buffer;
  const size_t at = static_cast<size_t>(j) * COLUMN_NAME_SIZE;
  if (!s.reports.column_names || at + COLUMN_NAME_SIZE > buffer.size()) return {};
  return buffer_text(reinterpret_cast<const char*>(&buffer[at]), COLUMN_NAME_SIZE - 1);
}

ReportColumn field_column(const Session& s, int j, int field) {
  ReportColumn col;
  col.field = field;
  if (field >= 1 && field < field_count(s)) {
    const FieldDef d = field_def(s, field);
    col.name = d.name;
    col.type = static_cast<char>(d.type);
    col.numeric = d.type == 'N' || d.type == 'C';
    // A field that does not lie inside the record prints as empty.
    if (d.size > 0 && d.offset >= 0 && d.offset + d.size <= s.file.record_size) {
      col.size = d.size;
      col.offset = d.offset;
    }
  }
  col.title = s.reports.column_names ? column_name(s, j) : col.name;
  return col;
}

// The columns of the run and the formula environment of its computed columns.
void prepare_line_run(Session& s) {
  ReportState& r = s.reports;
  const ColumnTable& t = s.transfer.columns;
  r.columns.clear();
  int computed = 0, summed = 0;
  for (int j = 0; j < COLUMN_ENTRIES && t.column_field[j] != 0; ++j) {
    const int field = t.column_field[j];
    ReportColumn col;
    if (field == COMPUTED_COLUMN || field == SUMMED_COMPUTED_COLUMN) {
      col.field = field;
      col.computed = true;
      col.numeric = true;
      col.computed_slot = computed < COMPUTED_SLOTS ? computed : -1;
      ++computed;
      if (col.computed_slot >= 0) {
        const size_t c = static_cast<size_t>(col.computed_slot);
        col.title = col.name = buffer_text(r.labels[c].data(), LABEL_SIZE);
      }
    } else {
      col = field_column(s, j, field);
    }
    col.width = std::max<int>(t.column_width[j], 0);
    col.decimals = t.column_decimals[j];
    if (col.decimals != 0 && field != COMPUTED_COLUMN && summed < SUM_SLOTS)
      col.sum_slot = summed++;
    r.columns.push_back(col);
  }
  r.column_decimals.assign(t.column_decimals.begin(), t.column_decimals.end());
  r.formula_env = form_formula_env(s, r.formula_fields);
  r.formula_env.output_mode = s.view.output_mode != 0;
  r.formula_env.column_decimals = &r.column_decimals;
  r.no_field_reported = false;
}

bool to_screen(const Session& s) {
  return output_to_screen(s);
}

int headings_in_use(const ReportState& r) {
  int n = 0;
  while (n < HEADER_LINES && r.header_lines[static_cast<size_t>(n)][0] != 0) ++n;
  return n;
}

// `text` cut to `limit` characters, then spaces up to `width`.
void write_padded(Session& s, std::string_view text, int limit, int width) {
  const int n = std::min<int>(static_cast<int>(text.size()), std::max(limit, 0));
  report_text(s, text.substr(0, static_cast<size_t>(n)));
  report_spaces(s, width - n);
}

// "%*.*f" of a sum right-aligned in the column, or stars when it does not fit.
void write_sum(Session& s, double value, int decimals, int width) {
  const std::string text = fixed_text(value, std::max(decimals - 1, 0));
  if (static_cast<int>(text.size()) > width) {
    report_text(s, std::string(static_cast<size_t>(width), '*'));
  } else {
    report_spaces(s, width - static_cast<int>(text.size()));
    report_text(s, text);
  }
}

// A rule under the columns: `mark` under the summed ones, spaces under the others.
void write_rule(Session& s, char mark) {
  for (const ReportColumn& col : s.reports.columns) {
    report_text(s, std::string(static_cast<size_t>(col.width), col.sum_slot >= 0 ? mark : ' '));
    column_gap(s);
  }
}

// Sub-total, total and statistics lines are body lines too: on paper a page they fill ends
// with its footer, and the next one begins with its header, so every page keeps its length.
void begin_body_line(Session& s) {
  if (!to_screen(s) && s.reports.header_needed) page_header(s, 0);
}

void end_body_line(Session& s) {
  if (to_screen(s)) {
    report_newlines(s, 1);
    ++s.reports.line_counter;
  } else {
    end_report_line(s);
  }
}

void body_line(Session& s, std::string_view text) {
  begin_body_line(s);
  report_text(s, text);
  end_body_line(s);
}

// The first column is the group key when it is the indexed field and the records come in the
// index's order, as the index search delivers them.
bool groups_by_first_column(const Session& s, const ReportColumn& col) {
  return !col.computed && col.field == index_key_field(s) && !s.file.index_name.empty() &&
         s.view.index_walk;
}

bool same_group(const ReportState& r, const ReportColumn& col, std::string_view value, int limit) {
  if (col.type == 'A') {
    const size_t m = static_cast<size_t>(std::clamp(limit, 0, KEY_CHARS));
    return value.substr(0, m) == buffer_text(r.text_key.data(), TEXT_KEY_SIZE);
  }
  return text_to_number(reinterpret_cast<const uint8_t*>(value.data()),
                        static_cast<int>(value.size())) == r.number_key;
}

void save_group_key(ReportState& r, const ReportColumn& col, std::string_view value, int limit) {
  r.text_key.fill(0);
  if (col.type == 'A') {
    const size_t m = std::min(value.size(), static_cast<size_t>(std::clamp(limit, 0, KEY_CHARS)));
    std::memcpy(r.text_key.data(), value.data(), m);
  } else {
    r.number_key = text_to_number(reinterpret_cast<const uint8_t*>(value.data()),
                                  static_cast<int>(value.size()));
  }
}

void add_to_sums(ReportState& r, int slot, double v) {
  const size_t i = static_cast<size_t>(slot);
  r.subtotal_sums[i] += v;
  r.total_sums[i] += v;
  r.sum_squares[i] += v * v;
  ++r.subtotal_counts[i];
  ++r.total_counts[i];
}

// What the sub-total check decides for the first column.
enum class Group { print, blank, stop };

Group check_group(Session& s, const ReportColumn& col, std::string_view value, int limit,
                  int position) {
  ReportState& r = s.reports;
  if (same_group(r, col, value, limit)) {
    ++r.group_repeats;
    if (!r.page_start) return Group::blank;
    r.page_start = false;
    return Group::print;
  }
  if (r.subtotals) print_subtotals(s);
  save_group_key(r, col, value, limit);
  if (r.subtotals) {
    begin_body_line(s);
    if (!end_report_line(s)) return Group::stop;
    if (r.header_needed) page_header(s, position);
    if (to_screen(s)) set_cursor(s, r.line_counter + 3, 0);
  }
  r.page_start = false;
  return Group::print;
}

}  // namespace

std::string fixed_text(double value, int decimals) {
  char buf[512];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                    std::clamp(decimals, 0, 20));
  if (result.ec != std::errc()) return "*";
  return std::string(buf, result.ptr);
}

void page_header(Session& s, int position) {
  ReportState& r = s.reports;
  const bool screen = to_screen(s);
  const int headings = headings_in_use(r);
  if (position == 1) {
    clear_bottom_line(s);
    set_cursor(s, STATUS_LINE, 60);
    clear_to_eol(s);
    r.body_lines = r.lines_per_page - 10 - (r.subtotals ? 1 : 0) - headings;
    r.screen_lines = r.subtotals ? 19 : 20;
    if (!screen) put_at(s, 13, 29, "** PRINTING **");
  }
  r.lines_on_page = 0;
  if (!screen) {
    r.page_begun = true;
    report_newlines(s, 1);
    for (int h = 0; h < headings; ++h) {
      const std::string text =
          buffer_text(r.header_lines[static_cast<size_t>(h)].data(), HEADER_LINE_LENGTH);
      report_spaces(s, (r.line_length - static_cast<int>(text.size())) / 2);
      report_text(s, text);
      report_newlines(s, 1);
    }
    report_newlines(s, 1);
  } else {
    // The page's lines are written over what the screen showed before.
    scroll_up(s, 3, 0, 22, 79, 0);
  }
  r.line_counter = 0;
  r.header_needed = false;
  r.page_start = true;
  set_cursor(s, TOP_MESSAGE_LINE, 0);
  if (screen) clear_to_eol(s);
  for (const ReportColumn& col : r.columns) {
    const int limit = col.computed ? col.width : std::min<int>(col.title.size(), col.width);
    write_padded(s, col.title, limit, col.width);
    column_gap(s);
  }
  if (r.show_record_number) report_text(s, "Record");
  if (!screen) {
    report_newlines(s, 1);
  } else {
    set_cursor(s, 2, 0);
    clear_to_eol(s);
  }
  for (const ReportColumn& col : r.columns) {
    report_text(s, std::string(static_cast<size_t>(col.width), '-'));
    column_gap(s);
  }
  if (r.show_record_number) report_text(s, std::string(7, '-'));
  report_newlines(s, 1);
}

int end_report_line(Session& s) {
  ReportState& r = s.reports;
  if (!to_screen(s)) {
    report_newlines(s, 1);
    ++r.line_counter;
    // A sub-total block can step over the last body line: the page ends all the same.
    if (r.line_counter >= r.body_lines) {
      report_newlines(s, r.lines_per_page - r.lines_on_page - FOOTER_LINES);
      report_spaces(s, r.line_length / 2 - 3);
      report_text(s, "Page " + std::to_string(r.page_number));
      report_newlines(s, FOOTER_LINES);
      r.header_needed = true;
      r.page_begun = false;
      ++r.page_number;
      if (r.stop_for_page && !page_pause(s)) return 0;
    }
    return output_ok(s) ? 1 : 0;
  }
  ++r.line_counter;
  if (r.line_counter >= r.screen_lines) {
    if (!page_pause(s)) return 0;
    s.form.current_page = 0;
    draw_status_line(s);
    r.header_needed = true;
  }
  return 1;
}

void print_subtotals(Session& s) {
  ReportState& r = s.reports;
  if (!r.subtotals || r.form_report_mode) return;
  if (r.group_repeats == 0) {
    if (!r.page_start) body_line(s, "");
  } else {
    begin_body_line(s);
    write_rule(s, '-');
    end_body_line(s);
    begin_body_line(s);
    for (const ReportColumn& col : r.columns) {
      if (col.sum_slot >= 0) {
        write_sum(s, r.subtotal_sums[static_cast<size_t>(col.sum_slot)], col.decimals, col.width);
      } else {
        report_spaces(s, col.width);
      }
      column_gap(s);
    }
    end_body_line(s);
    r.group_repeats = 0;
  }
  r.subtotal_sums.fill(0.0);
  r.subtotal_counts.fill(0);
}

int print_line_record(Session& s, int record_number, uint8_t* record, int position) {
  ReportState& r = s.reports;
  r.records_printed = true;
  if (r.form_report_mode) return print_form_record(s, record, position);
  if (!output_ok(s)) return 0;
  if (position == 1) prepare_line_run(s);
  if (position == 1 || r.header_needed) {
    page_header(s, position);
  } else {
    clear_bottom_line(s);
  }
  const bool screen = to_screen(s);
  if (screen) set_cursor(s, r.line_counter + 3, 0);
  for (size_t j = 0; j < r.columns.size(); ++j) {
    const ReportColumn& col = r.columns[j];
    const int w = col.width;
    std::string result;
    std::string_view text;
    int limit, size;
    if (col.computed) {
      if (col.computed_slot >= 0) {
        const std::string formula =
            buffer_text(r.formulas[static_cast<size_t>(col.computed_slot)].data(), FORMULA_SIZE);
        result = evaluate_formula(r.formula_env, static_cast<int>(j), formula, record, false);
      }
      text = result;
      limit = size = w;
    } else {
      text = field_text(col, record);
      size = col.size;
      limit = std::min(w, col.size);
    }
    const int n = std::min<int>(static_cast<int>(text.size()), size);
    if (j == 0 && groups_by_first_column(s, col)) {
      const Group g = check_group(s, col, text, limit, position);
      if (g == Group::stop) return 0;
      if (g == Group::blank) {
        report_spaces(s, w + r.column_spacing);
        // The repeated value is only left out of the line; its sum still counts.
        if (col.sum_slot >= 0 && n > 0) {
          add_to_sums(r, col.sum_slot,
                      text_to_number(reinterpret_cast<const uint8_t*>(text.data()), n));
        }
        continue;
      }
    }
    int written = 0;
    if (col.numeric) {
      const int lead = std::max(w - n, 0);
      report_spaces(s, lead);
      written = lead;
    }
    // An error marker of a formula is printed but is not a value to count.
    const bool marker = col.computed && !text.empty() && text[0] == '!';
    if (col.sum_slot >= 0 && n > 0 && !marker) {
      add_to_sums(r, col.sum_slot,
                  text_to_number(reinterpret_cast<const uint8_t*>(text.data()), n));
    }
    const int shown = std::min<int>(static_cast<int>(text.size()), limit);
    report_text(s, text.substr(0, static_cast<size_t>(std::max(shown, 0))));
    written += std::max(shown, 0);
    report_spaces(s, w - written);
    column_gap(s);
  }
  if (r.show_record_number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "[%5d]", record_number);
    report_text(s, buf);
  }
  if (!end_report_line(s)) return 0;
  return check_stop_request(s);
}

void print_totals(Session& s) {
  ReportState& r = s.reports;
  r.totals_printed = true;
  if (!output_ok(s)) return;
  const bool screen = to_screen(s);
  if (r.sums_count == 0 || r.form_report_mode) {
    if (r.labels_across != 0) {
      r.label_slot = r.labels_across;
      label_put(s, '\r');
    } else if (!screen) {
      report_newlines(s, 2);
    }
    return;
  }
  if (screen) set_cursor(s, s.console.cursor_row + 1, 0);
  print_subtotals(s);
  begin_body_line(s);
  write_rule(s, '=');
  end_body_line(s);
  begin_body_line(s);
  for (size_t j = 0; j < r.columns.size(); ++j) {
    const ReportColumn& col = r.columns[j];
    if (col.sum_slot >= 0) {
      write_sum(s, r.total_sums[static_cast<size_t>(col.sum_slot)], col.decimals, col.width);
    } else if (j == 0 && col.width > 4) {
      write_padded(s, "Total", col.width, col.width);
    } else {
      report_spaces(s, col.width);
    }
    column_gap(s);
  }
  end_body_line(s);
  if (!screen) body_line(s, "");
  if (!r.avg_std || r.total_counts[0] <= 1) return;
  if (!screen) {
    body_line(s, "");
  } else {
    clear_bottom_line(s);
    put_string(s, "For statistics,");
    press_space(s);
    s.form.current_page = 0;
    draw_status_line(s);
    scroll_up(s, 3, 0, 22, 79, 0);
    set_cursor(s, 3, 0);
  }
  body_line(s, "Statistics for summed fields:");
  body_line(s, "");
  body_line(s, "     Field        Count     Sum       Average     Std Dev  ");
  body_line(s, "----------------- ----- ----------- ----------- -----------");
  for (const ReportColumn& col : r.columns) {
    if (col.sum_slot < 0) continue;
    const size_t i = static_cast<size_t>(col.sum_slot);
    const unsigned n = r.total_counts[i];
    const double sum = r.total_sums[i];
    // With fewer than two values there is no spread to show (and none to divide by).
    const double mean = n > 0 ? sum / n : 0.0;
    double sd = 0.0;
    if (n > 1) {
      const double variance = (r.sum_squares[i] / n - mean * mean) * n / (n - 1);
      sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-17s %5u ", col.name.c_str(), n);
    std::string line = buf;
    for (double v : {sum, mean, sd}) {
      const std::string t = fixed_text(v, 2);
      if (t.size() < 11) line += std::string(11 - t.size(), ' ');
      line += t + " ";
    }
    line.pop_back();
    body_line(s, line);
  }
}

void finish_line_pages(Session& s) {
  ReportState& r = s.reports;
  if (r.form_report_mode || to_screen(s) || !r.page_begun || !output_ok(s)) return;
  // New lines up to one before the body's end, then the line end that writes the footer; the
  // footer itself fills the page to its length, so the count is what matters here.
  r.line_counter = std::max(r.line_counter, r.body_lines - 1);
  end_report_line(s);
}

}  // namespace vorn
