// The report set-up: a new line report's columns (fields, computed columns, widths, titles and
// sums), or a form report's design, then the output questions; a report held in memory is run
// again after asking only for the device. Every Esc at a question abandons the set-up.
#include "reports/report_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "platform/keys.h"
#include "reports/form_design.h"
#include "reports/line_print.h"
#include "reports/output.h"
#include "reports/report_forms.h"
#include "session.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "transfer/export.h"
#include "view/selection.h"

namespace vorn {

namespace {

// The largest size taken for a computed column typed as "-size". It matches the width range of 0
// to 999 that columns_fit accepts, so a layout saved from this set-up passes that check when
// loaded again.
constexpr int MAX_COLUMN_WIDTH = 999;
constexpr int WIDE_LINE = 79;

// What a question in the set-up came to: Ret takes the default the question shows.
enum class Answer { yes, no, escape };

// Esc is tested first, so it is never taken for the default. Any key other than Esc, Y or a Ret
// that stands for yes counts as no.
Answer answer_of(int key, bool default_yes) {
  if (key == KEY_ESC) return Answer::escape;
  if (key == 'Y' || (key == KEY_RET && default_yes)) return Answer::yes;
  return Answer::no;
}

// A question on row 1 ending in "<Y>" or "<N>".
Answer ask_top(Session& s, const std::string& question) {
  clear_top_line(s);
  put_string(s, question);
  // The default comes from the wording itself: Ret means yes only when the text ends exactly in
  // "<Y>". A trailing space after it would turn Ret into a no.
  return answer_of(ask_yes_no(s), question.ends_with("<Y>"));
}

Answer ask_bottom(Session& s, const std::string& question) {
  clear_bottom_line(s);
  put_string(s, question);
  return answer_of(ask_yes_no(s), question.ends_with("<Y>"));
}

// A number typed on row 1 after `prompt`; false after Esc. `value` keeps its default when
// nothing was typed.
bool ask_number(Session& s, const std::string& prompt, int digits, int& value, bool& typed) {
  clear_top_line(s);
  put_string(s, prompt);
  std::string buf;
  typed = number_input(s, buf, digits) > 0;
  // Esc is checked before the value is stored, so an abandoned entry leaves `value` alone even
  // when digits had been typed.
  if (s.console.input_escaped) return false;
  if (typed) value = static_cast<int>(decimal_value(input_text(buf)));
  return true;
}

// "Decimal places (0 - 6): <2>": the digit, or -1 after Esc when Esc may leave.
int ask_decimals(Session& s, bool esc_leaves) {
  clear_top_line(s);
  put_string(s, "Decimal places (0 - 6): <2>");
  // Steps back from just after ">" onto the 2 of "<2>", so the typed digit replaces the default
  // shown there.
  set_cursor(s, TOP_MESSAGE_LINE, s.console.cursor_col - 2);
  for (;;) {
    const int key = read_key(s);
    // Extended keys are refused before any comparison, since their codes could coincide with those
    // of ordinary characters.
    if (!s.console.key_extended) {
      if (key == KEY_RET) return 2;
      if (key >= '0' && key <= '6') {
        put_char(s, key);
        return key - '0';
      }
      if (key == KEY_ESC && esc_leaves) return -1;
    }
    beep(s);
  }
}

int column_count(const Session& s) {
  const ColumnTable& t = s.transfer.columns;
  int k = 0;
  while (k < COLUMN_ENTRIES && t.column_field[k] != 0) ++k;
  return k;
}

bool to_device(const ReportState& r) {
  return r.output_device == DEVICE_PRN || r.output_device == DEVICE_AUX;
}

// The state of a new set-up.
void new_setup(Session& s) {
  ReportState& r = s.reports;
  // Forgets the report in memory. The kind is set again in run_report, so a set-up abandoned
  // before that point starts afresh next time instead of counting as a rerun.
  s.loop.report_kind.clear();
  r.lines_per_page = 66;
  r.line_limit = 78;
  r.to_file = false;
  r.subtotals = false;
  r.text_file = false;
  r.sums_count = 0;
  r.line_length = 0;
  r.labels_across = 0;
  r.label_slot = r.label_row = r.label_col = 0;
  clear_bottom_line(s);
  draw_status_line(s);
  r.printer_codes.fill(0);
  s.transfer.columns = ColumnTable{};
}

// Builds the column table one entry at a time. `k` is the number of finished columns and also the
// slot being filled; `computed` indexes the label and formula slots. `summed` moves together with
// sums_count, and columns_fit recounts the sums when a saved form is loaded, so the two must stay
// in step. `ask_sums` silences the sum question for field columns only.
struct ColumnLoop {
  Session& s;
  int listed = 0;  // what show_field_list returned
  int k = 0;
  int computed = 0;
  int summed = 0;
  bool ask_sums = true;

  ReportState& r() { return s.reports; }
  ColumnTable& t() { return s.transfer.columns; }

  bool already_chosen(int field) {
    for (int j = 0; j < k; ++j) {
      if (t().column_field[j] == field) return true;
    }
    return false;
  }

  void set_column_name(int j, const std::string& name) {
    // Titles lie in fixed-size entries in the same buffer that holds a form report's design, so
    // the two cannot be kept at once. Clearing the entry and copying at most COLUMN_NAME_SIZE - 1
    // bytes keeps a terminating zero.
    uint8_t* entry = &s.areas.form_report_buffer[static_cast<size_t>(j) * COLUMN_NAME_SIZE];
    std::memset(entry, 0, COLUMN_NAME_SIZE);
    std::memcpy(entry, name.data(), std::min<size_t>(name.size(), COLUMN_NAME_SIZE - 1));
  }

  // The chosen field shown in the list when it is on the page left on screen, else confirmed
  // on row 24. False when the user declined it.
  bool confirm_field(int field, const FieldDef& d, int width) {
    char buf[64];
    if (57 * (listed / 58) < field && field <= listed) {
      // The list is laid out as 57 entries to a page, in three columns of 19 rows starting at row
      // 4 and 26 positions apart. Field 80 gives e = 79 % 57 = 22, hence row 4 + 3 = 7 and
      // position 26.
      const int e = (field - 1) % 57;
      std::snprintf(buf, sizeof buf, "%3d. %-*s %4d", field, 14, d.name.c_str(), d.size);
      if (s.params.reverse_data) reverse_video(s);
      put_at(s, 4 + e % 19, 26 * (e / 19), buf);
      normal_video(s);
      return true;
    }
    clear_bottom_line(s);
    std::snprintf(buf, sizeof buf, "%3d. %-*s %4d <%d>  ", field, 14, d.name.c_str(), d.size,
                  width);
    if (s.params.reverse_data) reverse_video(s);
    put_string(s, buf);
    normal_video(s);
    put_string(s, "Correct (Y/N)? <Y>");
    return answer_of(ask_yes_no(s), true) == Answer::yes;
  }

  void add_width(int width) {
    // The spacing is counted after every column, the last included: widths 10 and 8 with a spacing
    // of 2 make 12 + 10 = 22.
    r().line_length += width + r().column_spacing;
    // Only now does the column count as chosen. Its table entries must be complete before this,
    // because they are written at index `k`.
    ++k;
    clear_bottom_line(s);
  }

  // A field column. False when the set-up was abandoned.
  bool field_column(int field) {
    // Only Esc at the width or name prompt returns false and abandons the set-up. Refusing one of
    // the other questions, by N or Esc, drops just this field and returns true, so run() asks for
    // the next one.
    const FieldDef d = field_def(s, field);
    if (already_chosen(field) && ask_bottom(s, "Select field again (Y/N)? <Y>") != Answer::yes) {
      clear_bottom_line(s);
      return true;
    }
    if (d.type == 'C' && d.size == 0) {
      clear_bottom_line(s);
      put_string(s, "Use '-size' to set up this field.  ");
      beep(s);
      press_space(s);
      return true;
    }
    int width = d.size;
    bool typed;
    if (!ask_number(s, "Column width <" + std::to_string(d.size) + ">:", 2, width, typed)) {
      return false;
    }
    width = std::max(width, 0);
    std::string name = d.name;
    if (r().column_names) {
      clear_top_line(s);
      put_string(s, "Column name <" + d.name + ">:");
      std::string buf;
      // Ret alone leaves the field's own name as the title.
      if (text_input(s, buf, 15, true) > 0) name = input_text(buf);
      if (s.console.input_escaped) return false;
    }
    // Asked only when this column carries the line across the limit: at length 70 a width of 12
    // gives 82 and asks. Once the length has reached 79, further columns are added without the
    // question.
    if (r().line_length < WIDE_LINE && r().line_length + width > WIDE_LINE) {
      const Answer a = ask_bottom(s, "Line length will be over 80. OK (Y/N)? <Y>");
      if (a == Answer::no || a == Answer::escape) return true;
    }
    if (!confirm_field(field, d, width)) {
      clear_bottom_line(s);
      return true;
    }
    // The table is written only after the last question that can refuse the field, so a declined
    // field leaves slot `k` untouched.
    t().column_field[k] = static_cast<int16_t>(field);
    t().column_width[k] = static_cast<int16_t>(width);
    // Zero marks a field column that is not summed; ask_sum overwrites it when the user wants a
    // sum.
    t().column_decimals[k] = 0;
    if (r().column_names) set_column_name(k, name);
    if ((d.type == 'N' || d.type == 'C') && ask_sums && summed < SUM_SLOTS) ask_sum(k);
    add_width(width);
    return true;
  }

  void ask_sum(int j) {
    const Answer a = ask_top(s, "Sum this field (Y/N, <Esc>=no sums)? <N>");
    if (a == Answer::escape) {
      // Esc stops this question for all later field columns, while computed columns still ask
      // theirs.
      ask_sums = false;
      return;
    }
    if (a != Answer::yes) return;
    // Average and sub-totals are settings of the whole report, so each question comes back with
    // later summed fields only until it has been answered yes.
    if (!r().avg_std &&
        ask_top(s, "Generate avg/std for summed fields (Y/N)? <N>") == Answer::yes) {
      r().avg_std = true;
    }
    // Stored as places plus one, so that a sum with 0 decimals still differs from "not summed": 2
    // places are kept as 3. Esc is not allowed here, so the result is always 1 to 7.
    t().column_decimals[j] = static_cast<int16_t>(ask_decimals(s, false) + 1);
    if (!r().subtotals && ask_top(s, "Print sub-totals (Y/N): <N>") == Answer::yes) {
      r().subtotals = true;
    }
    ++r().sums_count;
    ++summed;
  }

  // A computed column of `width`; Esc at its prompts drops only the column.
  void computed_column(int width) {
    // The next free label and formula slot. `computed` is raised only at the very end, so a column
    // dropped half-way leaves its slot to be overwritten by the next attempt. The caller has
    // checked that a slot is free.
    const size_t c = static_cast<size_t>(computed);
    clear_bottom_line(s);
    put_string(s, "Enter label for computed field (width=" + std::to_string(width) + ").");
    clear_top_line(s);
    put_string(s, "Label: ");
    set_cursor(s, TOP_MESSAGE_LINE, 7);
    std::string buf;
    text_input(s, buf, LABEL_SIZE - 1, true);
    if (s.console.input_escaped) return;
    // Clearing the whole slot, with input limited to one byte less than its size, leaves the text
    // terminated and removes the tail of a longer earlier label.
    std::memset(r().labels[c].data(), 0, LABEL_SIZE);
    std::memcpy(r().labels[c].data(), buf.c_str(), input_text(buf).size());
    clear_bottom_line(s);
    put_string(s, "Operations: * / + -   Field n: [n]   ");
    put_string(s, "Example: ([3]*1.08)+[4]");
    clear_top_line(s);
    put_string(s, "Formula: ");
    set_cursor(s, TOP_MESSAGE_LINE, 9);
    text_input(s, buf, FORMULA_SIZE - 1, true);
    if (s.console.input_escaped) return;
    std::memset(r().formulas[c].data(), 0, FORMULA_SIZE);
    std::memcpy(r().formulas[c].data(), buf.c_str(), input_text(buf).size());
    const int places = ask_decimals(s, true);
    if (places < 0) return;
    t().column_field[k] = COMPUTED_COLUMN;
    // A computed column always holds a non-zero value here, and columns_fit rejects one with zero.
    // Whether it is summed is therefore told by the column code, not by this entry.
    t().column_decimals[k] = static_cast<int16_t>(places + 1);
    if (summed < SUM_SLOTS) {
      const Answer a = ask_top(s, "Sum this field (Y/N)? <N>");
      if (a == Answer::escape) {
        // The entry was already written above, and column_count walks the table up to the first
        // zero field. Left in place, the dropped column would be counted and saved with the form.
        t().column_field[k] = 0;
        t().column_decimals[k] = 0;
        return;
      }
      if (a == Answer::yes) {
        t().column_field[k] = SUMMED_COMPUTED_COLUMN;
        ++r().sums_count;
        ++summed;
      }
    }
    ++computed;
    t().column_width[k] = static_cast<int16_t>(width);
    add_width(width);
  }

  // Steps through the columns until Ret alone and a device. False when abandoned.
  bool run() {
    listed = show_field_list(s);
    clear_bottom_line(s);
    put_string(s, "Enter report parameters");
    while (k < COLUMN_ENTRIES) {
      // The spacing is part of every width added to the line length, so it is settled before the
      // first column. If the first field is refused, `k` is still 0 and the question comes again.
      if (k == 0) {
        int spacing = r().column_spacing;
        bool typed;
        if (!ask_number(s, "Space between columns <" + std::to_string(spacing) + ">:", 2, spacing,
                        typed)) {
          return false;
        }
        // The same 0 to 99 range that read_line_report_form accepts.
        r().column_spacing = std::clamp(spacing, 0, 99);
      }
      clear_bottom_line(s);
      put_string(s, "Enter report parameters. -size=calc fld.");
      put_at(s, BOTTOM_MESSAGE_LINE, 60, "Line length: " + std::to_string(r().line_length));
      clear_top_line(s);
      put_string(s, "Enter field & <Ret>, or <Ret> when done: ");
      std::string buf;
      const int length = text_input(s, buf, 13, true);
      if (s.console.input_escaped) return false;
      if (length == 0) {
        clear_bottom_line(s);
        // Esc at the device question goes back to choosing columns; it does not abandon the
        // set-up.
        if (choose_output_device(s) == KEY_ESC) continue;
        return true;
      }
      // A negative result is taken as the width of a computed column: -12 asks for one 12 wide.
      // When all computed slots are used, such an entry ends up as "Bad field".
      const int n = find_field(s, input_text(buf));
      if (n >= 1 && n < field_count(s) && !field_def(s, n).name.empty()) {
        if (!field_column(n)) return false;
      } else if (n < 0 && -n <= MAX_COLUMN_WIDTH && computed < COMPUTED_SLOTS) {
        computed_column(-n);
      } else {
        clear_bottom_line(s);
        put_string(s, "Bad field.  ");
        beep(s);
        press_space(s);
      }
    }
    return true;
  }
};

// The heading lines, on paper only; the first left empty ends them.
void edit_headings(Session& s) {
  ReportState& r = s.reports;
  for (int h = 0; h < HEADER_LINES; ++h) {
    clear_top_line(s);
    put_at(s, TOP_MESSAGE_LINE, 66, "<-- Header " + std::to_string(h + 1));
    auto& line = r.header_lines[static_cast<size_t>(h)];
    // The line is edited in place, so heading text already in memory, such as that of a loaded
    // form, is the starting point.
    edit_line(s, TOP_MESSAGE_LINE, reinterpret_cast<uint8_t*>(line.data()), HEADER_LINE_LENGTH);
    line[HEADER_LINE_LENGTH] = line[HEADER_LINE_SIZE - 1] = 0;
    if (line[0] == 0) break;
  }
  clear_top_line(s);
  clear_bottom_line(s);
}

// The questions of the device just chosen, and the offer to save the layout. False when
// abandoned.
bool output_questions(Session& s, bool form, bool rerun) {
  // Relies on output_device being chosen already. Headings are asked for any line report that
  // leaves the screen, page length only for printer or serial port.
  ReportState& r = s.reports;
  if (!form && r.output_device != DEVICE_CRT) {
    edit_headings(s);
    if (to_device(r)) {
      for (;;) {
        // Set anew on each pass, so Ret gives 66 even after a refused number or when a loaded form
        // held another length.
        int lines = 66;
        bool typed;
        if (!ask_number(s, "Lines per page (min is 20) <66>:", 3, lines, typed)) return false;
        if (lines >= 20) {
          r.lines_per_page = lines;
          break;
        }
        beep(s);
      }
    }
  }
  if (to_device(r)) {
    const Answer a = ask_top(s, "Stop for page change (Y/N)? <N>");
    if (a == Answer::escape) return false;
    r.stop_for_page = a == Answer::yes;
  }
  if (!r.to_file && !rerun) {
    const Answer a = ask_top(s, "Save report form (Y/N)? <N>");
    if (a == Answer::escape) return false;
    if (a == Answer::yes) {
      // The result of saving is not looked at: a cancelled or failed save does not stop the
      // report.
      if (form) {
        save_form_report_form(s);
      } else {
        save_line_report_form(s, column_count(s));
      }
    }
  }
  clear_top_line(s);
  return true;
}

// The line report's own questions after its columns. 0 abandoned, 1 go on, 2 end without a run.
int line_questions(Session& s) {
  ReportState& r = s.reports;
  if (r.output_device == DEVICE_CRT && r.line_length >= 80) {
    clear_top_line(s);
    put_string(s, "Line will be truncated on CRT.  ");
    put_string(s, "Proceed (Y/N)? <N>");
    beep(s);
    const int a = ask_yes_no(s);
    if (a == KEY_ESC) return 0;
    // Anything but Y ends the set-up without a run, in line with the <N> default; report_setup
    // still returns 1 for it, unlike Esc.
    if (a != 'Y') return 2;
  }
  // On the screen the question is asked only for lines shorter than 72; otherwise
  // show_record_number keeps the value it had.
  if (r.output_device != DEVICE_CRT || r.line_length < 72) {
    clear_top_line(s);
    put_string(s, "Show record number (Y/N) <Y>");
    const int a = ask_yes_no(s);
    if (a == KEY_ESC) return 0;
    r.show_record_number = a != 'N';
  }
  return 1;
}

// A printer or serial port that is not ready when a run would start from a loaded form.
bool device_ready(Session& s) {
  // Screen and disk always count as ready. After a false result report_setup asks for the device
  // again.
  const int d = s.reports.output_device;
  if (d == DEVICE_PRN && !printer_ready(s)) {
    clear_top_line(s);
    put_string(s, "Printer is not ready. ");
  } else if (d == DEVICE_AUX && !serial_ready(s)) {
    clear_top_line(s);
    put_string(s, "Serial device is not ready. ");
  } else {
    return true;
  }
  press_space(s);
  return false;
}

// The disk output file and a device's report are ended whatever way the set-up leaves.
struct OutputGuard {
  // Created before the first return of report_setup, so end_output also runs when the set-up was
  // abandoned and begin_output was never reached.
  Session& s;
  ~OutputGuard() { end_output(s); }
};

void run_table_records(Session& s) {
  const std::vector<uint16_t>& table = s.areas.record_table;
  int count = 0;
  // The table ends at its first zero entry or at its full size.
  for (size_t i = 0; i < table.size() && table[i] != 0; ++i) {
    uint8_t* record = read_record(s, table[i], false);
    if (record == nullptr) break;
    ++count;
    if (!export_record(s, table[i], record, count)) break;
  }
  // Table mode is off only while the search is ended. This function is reached only with the mode
  // on, so setting it back to true restores it.
  s.loop.table_mode = false;
  end_search(s, count);
  s.loop.table_mode = true;
}

}  // namespace

void run_report(Session& s, bool form) {
  ReportState& r = s.reports;
  set_output_service(s);
  // The first letter of this is what report_setup tests to recognise a rerun of the same kind of
  // report.
  s.loop.report_kind = form ? "Form" : "Line";
  r.text_key.fill(0);
  s.view.output_mode = to_device(r) ? 2 : 1;
  begin_output(s);
  if (to_device(r)) use_printer_setup(s);
  DosFile text(s.dos, -1);
  if (r.text_file) {
    clear_top_line(s);
    put_string(s, "Text file name: ");
    set_cursor(s, TOP_MESSAGE_LINE, 16);
    std::string buf;
    text_input(s, buf, 58, true);
    const std::string name = input_text(buf);
    // An empty name is not passed to open; it takes the same path as a file that cannot be opened.
    // The report then goes on without a text file.
    text = DosFile(s.dos, name.empty() ? -1 : s.dos.open(name, 0));
    if (!text.ok()) {
      clear_bottom_line(s);
      put_string(s, "Can't open " + name + ".  ");
      press_space(s);
      r.text_file = false;
    }
  }
  // Cleared before any record is handed over, so the check for missing totals after the run speaks
  // of this run alone.
  r.records_printed = r.totals_printed = false;
  bool table = false;
  if (s.loop.table_mode) {
    table = ask_top(s, "Use records in table (Y/N)? <N>") == Answer::yes;
  }
  if (table) {
    run_table_records(s);
  } else {
    // The selection runs with table mode off, and the user's mode is put back afterwards.
    const bool saved = s.loop.table_mode;
    s.loop.table_mode = false;
    select_records(s);
    s.loop.table_mode = saved;
  }
  // A run the user stopped ends its search without the totals step; they are printed here,
  // as is the last, partly filled row of labels.
  if (r.records_printed && !r.totals_printed) print_totals(s);
  if (!form) finish_line_pages(s);
}

int report_setup(Session& s, bool form) {
  ReportState& r = s.reports;
  s.console.screen_title = form ? "  FORM REPORT  " : "  LINE REPORT  ";
  draw_frame(s);
  OutputGuard guard{s};
  const std::string& kind = s.loop.report_kind;
  // Worked out before new_setup, which empties the string that `kind` refers to. A form report in
  // memory does not count as a rerun for a line report, or the other way round.
  const bool rerun = !kind.empty() && kind[0] == (form ? 'F' : 'L');
  bool choose_device = rerun;
  if (!rerun) {
    new_setup(s);
    const Answer use = ask_top(s, "Use report form file (Y/N)? <N>");
    if (use == Answer::escape) return 0;
    // When no form is wanted, or loading fails or is declined, the set-up carries on with the
    // questions for a new report.
    const bool loaded =
        use == Answer::yes && (form ? load_form_report_form(s) : load_line_report_form(s));
    if (loaded) {
      // Esc here counts as no: the loaded form is run as it stands.
      const Answer change = ask_top(s, form ? "Modify form/output parameters (Y/N)? <N>"
                                            : "Change output parameters (Y/N)? <N>");
      if (change == Answer::yes) {
        choose_device = true;
        if (form && !design_form_report(s, false)) return 0;
      }
      // A disk file named at the set-up is not part of the form: it is asked for again.
      if (r.output_device == DEVICE_DISK) choose_device = true;
    } else if (form) {
      if (!design_form_report(s, true)) return 0;
      if (choose_output_device(s) == KEY_ESC) return 0;
      if (!output_questions(s, true, false)) return 0;
    } else {
      if (s.areas.form_report_usable > 0) {
        // Titles of an earlier report or lines of a form design would otherwise remain behind the
        // entries written now.
        std::fill(s.areas.form_report_buffer.begin(), s.areas.form_report_buffer.end(), 0);
      }
      draw_status_line(s);
      ColumnLoop columns{s};
      // Finishing without a single column is treated as abandoning. The device has normally been
      // chosen inside run(), so it is not asked for again below.
      if (!columns.run() || columns.k == 0) return 0;
      const int next = line_questions(s);
      if (next == 0) return 0;
      if (next == 2) return 1;
      if (!output_questions(s, false, false)) return 0;
    }
  }
  // Repeats until the device is ready or the user presses Esc. A device that is not ready brings
  // back the device choice and its output questions, but not the columns or the design.
  for (;;) {
    if (choose_device) {
      if (choose_output_device(s) == KEY_ESC) return 0;
      if (!output_questions(s, form, rerun)) return 0;
      choose_device = false;
    }
    if (device_ready(s)) break;
    choose_device = true;
  }
  run_report(s, form);
  return 1;
}

}  // namespace vorn
