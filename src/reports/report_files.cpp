/*
 * Moves whole files between disk and memory, and parses loaded bytes with a reader that holds one
 * forward-only position. Text reads skip leading white space while raw reads take the very next
 * byte, so callers must read fields in stored order.
 */
#include "reports/report_files.h"

#include <cstring>

#include "session.h"

namespace vorn {

bool write_whole_file(Session& s, const std::string& path, std::string_view bytes) {
  DosReplacement file(s.dos, path);
  if (!file.ok()) return false;
  const int n = static_cast<int>(bytes.size());
  if (s.dos.write(file.get(), bytes.data(), n) != n) return false;
  // Reached only after the full count was written, so a short write never replaces the old file.
  return file.commit();
}

bool read_whole_file(Session& s, const std::string& path, size_t limit, std::string& out) {
  out.clear();
  DosFile file(s.dos, s.dos.open(path, 0));
  if (!file.ok()) return false;
  out.resize(limit);
  const int n = s.dos.read(file.get(), out.data(), static_cast<int>(limit));
  if (n < 0) {
    out.clear();
    return false;
  }
  // Cuts the buffer to the bytes really read; a file longer than the limit is truncated without an
  // error.
  out.resize(static_cast<size_t>(n));
  return true;
}

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int FormReader::next() {
  // The unsigned cast keeps a 0xFF byte (255) apart from the end mark -1.
  return at_end() ? -1 : static_cast<unsigned char>(bytes_[pos_++]);
}

int FormReader::peek() const {
  return at_end() ? -1 : static_cast<unsigned char>(bytes_[pos_]);
}

bool FormReader::raw(void* dst, size_t n) {
  // pos_ never passes the size, so this subtraction cannot wrap.
  if (bytes_.size() - pos_ < n) return false;
  std::memcpy(dst, bytes_.data() + pos_, n);
  pos_ += n;
  return true;
}

void FormReader::skip_blanks() {
  while (is_blank(peek())) ++pos_;
}

int FormReader::next_nonblank() {
  skip_blanks();
  return next();
}

bool FormReader::number(long& value) {
  skip_blanks();
  bool negative = false;
  if (peek() == '-' || peek() == '+') negative = next() == '-';
  if (!is_digit(peek())) return false;
  long v = 0;
  while (is_digit(peek())) {
    // No stored number comes near this; the cap only keeps a damaged one from overflowing.
    const int d = next() - '0';
    // Later digits are consumed but dropped: 12345678 gives 1234567.
    if (v < 1000000) v = v * 10 + d;
  }
  value = negative ? -v : v;
  return true;
}

bool FormReader::digit(long& value) {
  skip_blanks();
  if (!is_digit(peek())) return false;
  // Takes a single character, so "10" gives 1 and leaves the 0 unread.
  value = next() - '0';
  return true;
}

std::string FormReader::word(size_t max) {
  skip_blanks();
  // A word longer than max is split; its rest stays for the next read.
  std::string w;
  while (w.size() < max && !at_end() && !is_blank(peek())) w.push_back(static_cast<char>(next()));
  return w;
}

}  // namespace vorn
