// Table form files: writing and reading the table view's columns.
#include "view/table_form.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "platform/dos.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "view/view_common.h"

namespace vorn {

namespace {

// Turns the table's columns into a short text and back, and moves that text to and from disk.
// Saving formats the session's columns and commits the file after a complete write. Loading goes
// through read_table_form, which reads a bounded amount, parses it with Reader into a local
// TableForm, checks the data file's name and the field numbers, and replaces the session's columns
// as its last step, so a refused file leaves them as they were.
constexpr int STORED_NUMBERS = 2 * TABLE_COLUMNS;
constexpr int NAME_WIDTH = 8;
// A table form is a few hundred bytes; a file longer than this is no table form.
constexpr int MAX_FORM_BYTES = 8192;

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the text as "%d" ... "%1s" "%8s" read it: each item after blanks.
class Reader {
 public:
  explicit Reader(const std::string& text) : t_(text) {}

  // The limit is tested at each digit, so a long run of digits cannot overflow. 32768 passes the
  // loop because -32768 is valid; the positive value is turned down after the sign is applied.
  bool number(int* out) {
    skip();
    size_t i = p_;
    bool negative = false;
    if (i < t_.size() && (t_[i] == '-' || t_[i] == '+')) negative = t_[i++] == '-';
    const size_t digits = i;
    long value = 0;
    while (i < t_.size() && t_[i] >= '0' && t_[i] <= '9') {
      value = value * 10 + (t_[i] - '0');
      if (value > 32768) return false;
      ++i;
    }
    if (i == digits) return false;
    value = negative ? -value : value;
    if (value > 32767) return false;
    p_ = i;
    *out = static_cast<int>(value);
    return true;
  }

  // Stopping at at_most lets items touch: in "!CUSTOMER" a call for one character takes "!" and
  // the next, for eight, takes the name.
  bool word(size_t at_most, std::string* out) {
    skip();
    out->clear();
    while (p_ < t_.size() && !blank(t_[p_]) && out->size() < at_most) *out += t_[p_++];
    return !out->empty();
  }

 private:
  void skip() {
    while (p_ < t_.size() && blank(t_[p_])) ++p_;
  }
  // A reference, so the text must outlive the Reader.
  const std::string& t_;
  size_t p_ = 0;
};

// The first field in use that the active file has not, or 0.
int foreign_field(const Session& s, const TableColumns& columns) {
  for (const TableColumn& c : columns) {
    if (c.field == 0) break;
    if (c.field < 1 || c.field >= field_count(s)) return c.field;
  }
  return 0;
}

}  // namespace

// Fields 3 and 5 with widths 20 and 10 give "3 5 ", the other field numbers, "20 10 ", the other
// widths, then "!  ORDERS" for a file named ORDERS.
std::string format_table_form(const TableColumns& columns, const std::string& file_name) {
  std::string out;
  char buf[16];
  for (const TableColumn& c : columns) {
    std::snprintf(buf, sizeof buf, "%d ", c.field);
    out += buf;
  }
  for (const TableColumn& c : columns) {
    std::snprintf(buf, sizeof buf, "%d ", c.width);
    out += buf;
  }
  out += '!';
  std::snprintf(buf, sizeof buf, "%8s", file_name.substr(0, NAME_WIDTH).c_str());
  return out + buf;
}

bool parse_table_form(const std::string& text, TableForm* out) {
  Reader r(text);
  int numbers[STORED_NUMBERS];
  for (int& n : numbers) {
    if (!r.number(&n)) return false;
  }
  std::string bang;
  if (!r.word(1, &bang) || bang != "!") return false;
  TableForm form;
  if (!r.word(NAME_WIDTH, &form.file_name)) return false;
  bool in_use = true;
  for (int i = 0; i < TABLE_COLUMNS; ++i) {
    TableColumn& c = form.columns[static_cast<size_t>(i)];
    // Once a field 0 is met, in_use stays false: later columns are skipped unchecked, even if
    // their numbers are not zero.
    in_use = in_use && numbers[i] != 0;
    if (!in_use) continue;
    const int width = numbers[TABLE_COLUMNS + i];
    if (numbers[i] < 0 || width < MIN_COLUMN_WIDTH || width > MAX_COLUMN_WIDTH) return false;
    c.field = static_cast<int16_t>(numbers[i]);
    c.width = static_cast<int16_t>(width);
  }
  *out = form;
  return true;
}

int save_table_form(Session& s) {
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  const std::string path = file_path(s.file.drive_prefix, name, ".tbl");
  const std::string text = format_table_form(s.view.columns, s.file.file_name);
  DiskCursor cursor(s);
  DosReplacement file(s.dos, path);
  if (!file.ok()) return report_disk_error(s, 47, "Can't open form file.");
  const int size = static_cast<int>(text.size());
  // A short write counts as a failure, and the commit is not attempted after one.
  if (s.dos.write(file.get(), text.data(), size) != size || !file.commit()) {
    return report_disk_error(s, 47, "Can't write form file.");
  }
  return 1;
}

int load_table_form(Session& s) {
  if (!list_files(s, s.startup.data_path, "tbl")) return 0;
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  return read_table_form(s, file_path(s.file.drive_prefix, name, ".tbl"));
}

int read_table_form(Session& s, const std::string& path) {
  std::string text;
  {
    DiskCursor cursor(s);
    DosFile file(s.dos, s.dos.open(path, 0));
    if (!file.ok()) return report_disk_error(s, 48, "Can't open form file.");
    char buf[1024];
    for (;;) {
      const int got = s.dos.read(file.get(), buf, sizeof buf);
      if (got < 0) return report_disk_error(s, 48, "Can't open form file.");
      if (got == 0) break;
      text.append(buf, static_cast<size_t>(got));
      // Reading stops as soon as the limit is passed, after at most nine full blocks; the same
      // test below then refuses the file.
      if (text.size() > MAX_FORM_BYTES) break;
    }
  }
  TableForm form;
  if (text.size() > MAX_FORM_BYTES || !parse_table_form(text, &form)) {
    view::refuse(s, "Form file reading error. ");
    return 0;
  }
  if (compare_nocase(form.file_name, s.file.file_name, NAME_WIDTH) != 0 &&
      !confirm_form_file(s, form.file_name)) {
    return 0;
  }
  // This holds even when the user has accepted a form made for another file: a field number
  // missing here would have no definition to draw from.
  if (const int bad = foreign_field(s, form.columns)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Field %d of the table form is not in this file. ", bad);
    view::refuse(s, buf);
    return 0;
  }
  s.view.columns = form.columns;
  return 1;
}

}  // namespace vorn
