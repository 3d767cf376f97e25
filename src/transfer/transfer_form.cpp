/*
 * Turns a transfer's break characters and column table into the bytes of a form file and back, and
 * runs the dialogues that save and load one. Saving encodes the session's transfer state; loading
 * decodes straight into it, so a form that fails halfway has already changed the session. Both
 * directions walk the table through table_entry, which keeps the numbers in the same order in the
 * file and in memory.
 */
#include "transfer/transfer_form.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "platform/dos.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn {

namespace {

// A sound form is about 2.5 KB; a longer file is read this far, which leaves any of its bytes
// beyond that unread as a damaged form would be.
constexpr long kMaxFormBytes = 16384;
constexpr int kOwnerWidth = 8;

// Index i runs through the field row, then the widths, then the decimals: with 114 entries a row,
// 113 is the last field, 114 the first width and 228 the first decimals entry. The caller keeps i
// from 0 to FORM_NUMBERS - 1.
int16_t& table_entry(ColumnTable& t, int i) {
  if (i < COLUMN_ENTRIES) return t.column_field[static_cast<size_t>(i)];
  if (i < 2 * COLUMN_ENTRIES) return t.column_width[static_cast<size_t>(i - COLUMN_ENTRIES)];
  return t.column_decimals[static_cast<size_t>(i - 2 * COLUMN_ENTRIES)];
}

int16_t table_entry(const ColumnTable& t, int i) {
  return table_entry(const_cast<ColumnTable&>(t), i);
}

// Reads the bytes as a formatted reader does: numbers and words after blanks.
class FormScanner {
 public:
  explicit FormScanner(const std::string& bytes) : b_(bytes) {}
  int get() { return at_ < b_.size() ? static_cast<unsigned char>(b_[at_++]) : -1; }
  void skip_blanks() {
    while (at_ < b_.size() && is_blank(b_[at_])) ++at_;
  }
  // An optionally signed decimal number; false (nothing consumed) when none stands here. A
  // number too large for the entry keeps the low 16 bits of its clamped value.
  bool number(int16_t& out) {
    skip_blanks();
    size_t i = at_;
    bool negative = false;
    if (i < b_.size() && (b_[i] == '-' || b_[i] == '+')) negative = b_[i++] == '-';
    if (i >= b_.size() || b_[i] < '0' || b_[i] > '9') return false;
    long value = 0;
    for (; i < b_.size() && b_[i] >= '0' && b_[i] <= '9'; ++i) {
      // Digits past the limit are still consumed, so the next read starts behind the whole number.
      // In 16 bits 70000 becomes 4464 (70000 - 65536), and a value clamped to INT_MAX becomes -1.
      if (value < INT_MAX) value = std::min<long>(value * 10 + (b_[i] - '0'), INT_MAX);
    }
    // The position moves past the sign and digits only here, so a '|' or a lone sign stays for the
    // next read.
    at_ = i;
    out = static_cast<int16_t>(negative ? -value : value);
    return true;
  }
  // The next word of at most n characters.
  std::string word(size_t n) {
    skip_blanks();
    std::string w;
    while (at_ < b_.size() && !is_blank(b_[at_]) && w.size() < n) w += b_[at_++];
    return w;
  }

 private:
  static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  const std::string& b_;
  size_t at_ = 0;
};

std::string form_path(const Session& s, const std::string& name, const std::string& extension) {
  return file_path(s.file.drive_prefix, name, "." + extension);
}

}  // namespace

std::string encode_transfer_form(const BreakChars& breaks, const ColumnTable& columns,
                                 const std::string& file_name) {
  std::string out;
  out += static_cast<char>(breaks.field_break);
  out += static_cast<char>(breaks.delimiter);
  out += static_cast<char>(breaks.record_break);
  out += ' ';
  for (int i = 0; i < FORM_NUMBERS; ++i) out += std::to_string(table_entry(columns, i)) + ' ';
  out += '|';
  char owner[16];
  // The width pads a short name on the left and the precision cuts a long one: "STOCK" is written
  // as three blanks and STOCK.
  std::snprintf(owner, sizeof owner, "%*.*s", kOwnerWidth, kOwnerWidth, file_name.c_str());
  return out + owner;
}

bool decode_transfer_form(const std::string& bytes, BreakChars& breaks, ColumnTable& columns,
                          std::string* owner) {
  FormScanner in(bytes);
  uint8_t* raw[] = {&breaks.field_break, &breaks.delimiter, &breaks.record_break};
  // These are taken byte by byte, without skipping blanks, because a break character may itself be
  // a blank or a line feed.
  for (uint8_t* b : raw) {
    const int c = in.get();
    if (c < 0) return false;
    *b = static_cast<uint8_t>(c);
  }
  for (int i = 0; i < FORM_NUMBERS; ++i) {
    // A missing number only ends the loop: a form with fewer entries still passes if the '|' comes
    // next, and the entries not reached keep their earlier values.
    if (!in.number(table_entry(columns, i))) break;
  }
  in.skip_blanks();
  if (in.get() != '|') return false;
  const std::string name = in.word(kOwnerWidth);
  if (owner) *owner = name;
  return true;
}

int save_transfer_form(Session& s, const std::string& extension) {
  clear_name_list(s);
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  const std::string bytes =
      encode_transfer_form(s.transfer.breaks, s.transfer.columns, s.file.file_name);
  DosReplacement file(s.dos, form_path(s, name, extension));
  if (!file.ok()) return report_disk_error(s, 47, "Can't open form file.");
  const int n = static_cast<int>(bytes.size());
  // A short write counts as a failure and returns before commit() is reached.
  if (s.dos.write(file.get(), bytes.data(), n) != n || !file.commit()) {
    return report_disk_error(s, 47, "Can't write form file.");
  }
  return 1;
}

int load_transfer_form(Session& s, const std::string& extension) {
  if (!list_files(s, s.startup.data_path, extension)) return 0;
  std::string name;
  if (enter_name(s, name) == 0) return 0;
  std::string bytes;
  {
    DosFile file(s.dos, s.dos.open(form_path(s, name, extension), 0));
    if (!file.ok()) return report_disk_error(s, 48, "Can't open form file.");
    std::vector<char> buf(static_cast<size_t>(kMaxFormBytes));
    const int n = s.dos.read(file.get(), buf.data(), static_cast<int>(buf.size()));
    // After a failed or empty read the bytes stay empty, and decoding fails at its first get()
    // with the message below.
    if (n > 0) bytes.assign(buf.data(), static_cast<size_t>(n));
  }
  std::string owner;
  if (!decode_transfer_form(bytes, s.transfer.breaks, s.transfer.columns, &owner)) {
    clear_bottom_line(s);
    put_string(s, "Form file reading error.");
    beep(s);
    press_space(s);
    return 0;
  }
  // The saved name was cut to 8 characters, so no more are compared. The form is already in the
  // session here, whatever the user answers.
  if (compare_nocase(owner, s.file.file_name, kOwnerWidth) != 0) {
    return confirm_form_file(s, owner);
  }
  return 1;
}

}  // namespace vorn
