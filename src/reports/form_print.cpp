// Form report printing. The design is copied to the output byte by byte; each tag becomes a
// field's value or a formula's result, wrapped at word boundaries within the line limit and
// padded to the tag's width. Every record takes exactly P lines, a page or one label.
#include "reports/form_print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/formula.h"
#include "form/recalc.h"
#include "reports/form_design.h"
#include "reports/output.h"
#include "session.h"
#include "storage/form_file.h"
#include "transfer/export.h"

namespace vorn {

namespace {

constexpr int SETUP_LINE_SCAN = 80;
constexpr int SCREEN_PAGE = 19;
constexpr int MAX_FORMULA = 58;
// Larger than any value's length, so the smaller of the two is the length, and too large for
// write_value to pad to.
constexpr int UNLIMITED = 1 << 30;
constexpr int GRAVE = '`';

// The page setup values of a design without a setup line.
void default_page_values(ReportState& r) {
  // Set before the setup line is read, so a letter missing from that line keeps its value from
  // here.
  r.label_rows = 66;
  r.left_offset = 0;
  r.line_limit = 70;
  r.label_width = 0;
  r.labels_across = 0;
}

void message_and_wait(Session& s, const std::string& text) {
  clear_bottom_line(s);
  put_string(s, text);
  beep(s);
  press_space(s);
}

// A character of the record's text: the margin first when the line has none yet.
void put_form_char(Session& s, int ch) {
  ReportState& r = s.reports;
  // The margin waits for the first character, so an empty line gets none. With labels across,
  // margin_due stays false and no margin is written here.
  if (r.margin_due) {
    left_margin(s);
    r.margin_due = false;
  }
  label_put(s, ch);
}

// Has to follow every line end written for a record, because record_lines decides when the record
// has its P lines.
void count_line(ReportState& r) {
  r.line_chars = 0;
  ++r.record_lines;
  ++r.screen_count;
  r.margin_due = r.labels_across == 0;
}

// The end of a design line. On the screen the output scrolls at its last row, pausing after
// each screenful; labels and other devices take a plain line end.
void design_line_end(Session& s) {
  ReportState& r = s.reports;
  if (output_to_screen(s) && r.labels_across == 0) {
    clear_to_eol(s);
    // Above row 22 a plain line end is enough. On row 22 only rows 3 to 22 are scrolled, which
    // leaves the lines above and below them in place.
    if (s.console.cursor_row < 22) {
      // The next branch is skipped for the record's last line: with P66 that line ends while
      // record_lines is 65, so the page stays in view for the pause that follows.
      report_put(s, '\n');
    } else if (r.record_lines < r.label_rows - 1) {
      if (r.screen_count >= SCREEN_PAGE) {
        clear_bottom_line(s);
        put_string(s, "<Space> for more.");
        read_key(s);
        clear_bottom_line(s);
        r.screen_count = 0;
      }
      scroll_up(s, 3, 0, 22, 79, 1);
      set_cursor(s, 22, 0);
    }
  } else {
    report_newlines(s, 1);
  }
  count_line(r);
}

// Filled by read_formula_tag or read_field_tag and used by write_value. The defaults matter, since
// a reader sets only what its tag calls for; extra_lines is the number of line feeds between the
// brackets.
struct Tag {
  size_t end = 0;         // the position of its "]"
  int width = UNLIMITED;  // w
  int extra_lines = 0;    // t
  std::string value;
};

// Writes a value over the tag's width, breaking lines at spaces and at grave accents.
void write_value(Session& s, const Tag& tag) {
  ReportState& r = s.reports;
  const std::string& v = tag.value;
  const int length = static_cast<int>(v.size());
  const int limit = std::min(length, tag.width);
  const int line_limit = r.line_limit;
  int written = 0, value_lines = 0;
  // Returns false when the value may not go on: the record is full, or a tag spanning lines has
  // used them up. With extra_lines 2 the value gets two lines, and the second line end stops it.
  auto new_line = [&]() {
    report_newlines(s, 1);
    count_line(r);
    ++value_lines;
    return r.record_lines < r.label_rows && (tag.extra_lines == 0 || value_lines < tag.extra_lines);
  };
  for (int i = 0; i < length && written < limit; ++i) {
    const unsigned char ch = static_cast<unsigned char>(v[static_cast<size_t>(i)]);
    // A grave accent ends the line without being printed or counted against the width.
    if (ch == GRAVE) {
      if (!new_line()) break;
      continue;
    }
    put_form_char(s, ch);
    ++r.line_chars;
    ++written;
    bool wrap;
    if (ch == ' ') {
      // Measures the next word, including the space or grave accent that ends it. With a limit of
      // 20 and 14 characters written, a last word of 6 gives 20 and stays; with a space after it
      // the sum is 21 and the line breaks before it.
      int g = 0;
      for (int k = i + 1; k < length && written + g < limit; ++k) {
        ++g;
        const char c = v[static_cast<size_t>(k)];
        if (c == ' ' || c == GRAVE) break;
      }
      wrap = r.line_chars + g > line_limit;
    } else {
      wrap = r.line_chars > line_limit;
    }
    // No line is begun when the value has just been written in full.
    if (wrap && written < limit && !new_line()) break;
  }
  if (r.record_lines >= r.label_rows) return;
  // Pads a short value so that the design text behind the tag keeps its column: "Smith" in a tag
  // of width 10 gets 5 spaces. Tags of unlimited width are never padded.
  if (tag.width <= line_limit) {
    for (; written < tag.width && r.line_chars < line_limit; ++written) {
      put_form_char(s, ' ');
      ++r.line_chars;
    }
  }
  if (tag.extra_lines > 0) {
    // Gives the tag as many line ends as it has in the design, however short the value, so the
    // lines below it do not move up. The lines left in the record set the upper limit.
    const int more = std::min(tag.extra_lines - value_lines, r.label_rows - r.record_lines);
    for (int i = 0; i < more; ++i) {
      report_newlines(s, 1);
      count_line(r);
    }
  }
}

// "[=" formula "=" ... "]": the formula's result over the characters from the formula to the
// "]". False when the tag is malformed.
bool read_formula_tag(Session& s, const uint8_t* design, size_t pos, const uint8_t* record,
                      Tag& tag) {
  const size_t end = DESIGN_LINES * DESIGN_SLOT_SIZE;
  const size_t start = pos + 2;
  size_t k = start;
  int depth = 0;
  std::string formula;
  for (; k < end && design[k] != '='; ++k) {
    const uint8_t c = design[k];
    // A formula must close on its own design line and have at most MAX_FORMULA characters.
    if (c == 0 || c == '\n' || formula.size() >= MAX_FORMULA) return false;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    formula.push_back(static_cast<char>(c));
  }
  if (k >= end || depth != 0) return false;
  size_t close = k;
  while (close < end && design[close] != ']' && design[close] != '\n' && design[close] != 0) {
    ++close;
  }
  if (close >= end || design[close] != ']') return false;
  tag.end = close;
  // Counts from the first character of the formula: "[=A+B=   ]" gives 3 + 1 + 3 = 7, so spaces
  // before the bracket widen the result.
  tag.width = static_cast<int>(close - start);
  // The second argument is -1 because there is no report column here; the line report passes its
  // column index.
  tag.value = evaluate_formula(s.reports.formula_env, -1, formula, record, false);
  return true;
}

// "[" digits ... "]": the field's value over the characters between the brackets. False when
// no "]" closes it.
bool read_field_tag(Session& s, const uint8_t* design, size_t pos, const uint8_t* record,
                    Tag& tag) {
  ReportState& r = s.reports;
  const size_t end = DESIGN_LINES * DESIGN_SLOT_SIZE;
  size_t k = pos + 1;
  int field = 0, digits = 0;
  while (k < end && digits < 4 && std::isdigit(design[k])) {
    field = field * 10 + (design[k] - '0');
    ++digits;
    ++k;
  }
  const bool bare = k < end && design[k] == ']';
  // The digits count towards the width: "[12    ]" is 2 + 4 = 6 wide. Zero bytes are skipped, as
  // they only fill up the slots of a tag that spans lines.
  int width = digits;
  for (; k < end && design[k] != ']'; ++k) {
    if (design[k] == '\n') {
      ++tag.extra_lines;
    } else if (design[k] != 0) {
      ++width;
    }
  }
  if (k >= end) return false;
  tag.end = k;
  // "[12]" alone and tags that span lines take the value at its full length; the latter are held
  // by their line count instead.
  tag.width = bare || tag.extra_lines > 0 ? UNLIMITED : width;
  if (field >= 1 && field < field_count(s)) {
    const FieldDef d = field_def(s, field);
    // A field that does not lie wholly inside the record is never read; it prints as an empty
    // value, padded like any other.
    if (record != nullptr && d.size > 0 && d.offset >= 0 &&
        d.offset + d.size <= s.file.record_size) {
      const char* text = reinterpret_cast<const char*>(record + d.offset);
      // A value that fills its field has no zero byte, so the length is limited to the field's
      // size.
      tag.value.assign(text, strnlen(text, static_cast<size_t>(d.size)));
    }
  } else if (!r.no_field_reported) {
    // Printed as an empty value; said once a run, not once a record.
    r.no_field_reported = true;
    message_and_wait(s, "Tag [" + std::to_string(field) + "] names no field of this file. ");
  }
  return true;
}

// The tag at `pos`; `pos` moves past its "]". 0 when the run must stop.
int print_tag(Session& s, const uint8_t* design, size_t& pos, const uint8_t* record) {
  Tag tag;
  // Looking one byte ahead stays inside the buffer even at the last design byte, because slot 66
  // follows it.
  if (design[pos + 1] == '=') {
    if (!read_formula_tag(s, design, pos, record, tag)) {
      message_and_wait(s, "Formula error. ");
      return 0;
    }
  } else if (!read_field_tag(s, design, pos, record, tag)) {
    message_and_wait(s, "Form format error. ");
    return 0;
  }
  write_value(s, tag);
  pos = tag.end + 1;
  return 1;
}

// Runs once, at the first record; the later records rely on the page values and the formula
// environment it leaves in ReportState.
void prepare_form_run(Session& s, const uint8_t* design) {
  ReportState& r = s.reports;
  default_page_values(r);
  if (design[0] == '.') {
    const char* line = reinterpret_cast<const char*>(design);
    parse_page_setup(s, std::string_view(line, strnlen(line, DESIGN_SLOT_SIZE)));
  }
  if (r.labels_across != 0) label_reset(s);
  r.formula_env = form_formula_env(s, r.formula_fields);
  r.formula_env.output_mode = false;
  r.no_field_reported = false;
  r.screen_count = 0;
}

}  // namespace

void parse_page_setup(Session& s, std::string_view line) {
  ReportState& r = s.reports;
  const size_t end = std::min(line.size(), static_cast<size_t>(SETUP_LINE_SCAN) + 1);
  // Starts behind the leading "." of the line.
  size_t i = 1;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // Everything after ";" is a remark. Without this stop its letters would be read as settings.
    if (c == '\n' || c == ';' || c == 0) break;
    if (!std::isalpha(c)) {
      ++i;
      continue;
    }
    const int letter = std::toupper(c);
    ++i;
    long value = 0;
    // Takes at most five digits, which always fit in a long. A letter without digits counts as 0,
    // and a value above 99 leaves the setting as it was.
    for (int d = 0; d < 5 && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
         ++d, ++i) {
      value = value * 10 + (line[i] - '0');
    }
    if (value < 0 || value > 99) continue;
    const int v = static_cast<int>(value);
    switch (letter) {
      case 'P':
        r.label_rows = v;
        break;
      case 'O':
        r.left_offset = v;
        break;
      case 'L':
        r.line_limit = v;
        break;
      case 'C':
        // C0 and C1 both mean plain pages; only 2 to 9 turn on labels across.
        r.labels_across = v >= 2 && v <= 9 ? v : 0;
        break;
      case 'S':
        r.label_width = v;
        break;
      default:
        break;
    }
  }
  if (r.labels_across <= 1) r.labels_across = 0;
  if (r.labels_across == 0) return;
  bool cut = false;
  const int widest = (LABEL_ROW_SIZE - 2) / r.labels_across;
  // The order matters: the label width is cut to its share of the row first, and the line limit is
  // then held to the width that results.
  if (r.label_width > widest) r.label_width = widest, cut = true;
  if (r.line_limit > r.label_width) r.line_limit = r.label_width, cut = true;
  if (r.label_rows > LABEL_ROWS_MAX) r.label_rows = LABEL_ROWS_MAX, cut = true;
  if (!cut) return;
  char buf[80];
  std::snprintf(buf, sizeof buf, ".P%d O%d L%d C%d S%d   ", r.label_rows, r.left_offset,
                r.line_limit, r.labels_across, r.label_width);
  clear_bottom_line(s);
  put_string(s, "Parameters reset to: ");
  put_string(s, buf);
  press_space(s);
  clear_bottom_line(s);
}

int print_form_record(Session& s, const uint8_t* record, int position) {
  ReportState& r = s.reports;
  const uint8_t* design = design_buffer(s);
  if (design == nullptr || !output_ok(s)) return 0;
  // The run has to begin with position 1, or the settings of an earlier run would still apply.
  if (position == 1) prepare_form_run(s, design);
  // A setup line is not printed; the whole first slot is skipped.
  size_t pos = design[0] == '.' ? DESIGN_SLOT_SIZE : 0;
  clear_bottom_line(s);
  set_cursor(s, 3, 0);
  clear_to_eol(s);
  r.record_lines = 0;
  r.line_chars = 0;
  r.margin_due = r.labels_across == 0;
  const size_t end = DESIGN_LINES * DESIGN_SLOT_SIZE;
  while (pos < end && r.record_lines < r.label_rows) {
    const uint8_t c = design[pos];
    if (c == DESIGN_END) break;
    if (c == '\n') {
      design_line_end(s);
      // Goes past the line feed and then the zeros that fill up the slot, so the next byte read is
      // the start of the next line.
      ++pos;
      while (pos < end && design[pos] == 0) ++pos;
      continue;
    }
    if (c == '[') {
      if (!print_tag(s, design, pos, record)) return 0;
      continue;
    }
    // Design text beyond the line limit is dropped, whereas values are wrapped by write_value.
    if (c != 0 && c != '\r' && r.line_chars < r.line_limit) {
      put_form_char(s, c);
      ++r.line_chars;
    }
    ++pos;
  }
  // Fills the record up to its P lines: with P66 and 10 lines written, 56 line ends follow, so the
  // next record starts at the same place on its page.
  report_newlines(s, r.label_rows - r.record_lines);
  int result;
  if (!output_to_screen(s)) {
    result = r.stop_for_page ? page_pause(s) : check_stop_request(s);
  } else if (r.labels_across == 0) {
    result = page_pause(s);
  } else {
    // On the screen labels pause only when label_slot is 0, and not at the first record; the
    // others follow without a stop.
    result = r.label_slot == 0 && position > 1 ? page_pause(s) : 1;
  }
  r.label_col = r.label_row = 0;
  ++r.label_slot;
  // A failed output device ends the run whatever the pause returned.
  return output_ok(s) ? result : 0;
}

}  // namespace vorn
