// What the report forms and the printer setup file share: the whole-file write that never
// leaves a half-written file behind, the bounded read of a whole file, and a reader for the
// text numbers and words between their raw byte parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

struct Session;

// Writes `bytes` as the whole of `path` through a replacement file: the old file stays until
// the new one is complete on the disk. False when it could not be created or written (a disk
// fault has been shown by the critical-error handler; the caller gives its own message).
bool write_whole_file(Session& s, const std::string& path, std::string_view bytes);

// Reads at most `limit` bytes of `path` into `out`. False when it cannot be opened or read.
bool read_whole_file(Session& s, const std::string& path, size_t limit, std::string& out);

// Reads a stored form front to back.
class FormReader {
 public:
  explicit FormReader(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return pos_ >= bytes_.size(); }
  size_t position() const { return pos_; }
  // The next byte, or -1 at the end.
  int next();
  int peek() const;
  // n raw bytes into `dst`; false (nothing copied) when fewer remain.
  bool raw(void* dst, size_t n);
  // A decimal number as the C library's %d reads it: white space, an optional sign, digits.
  // False, with the position on the offending byte, when no digit follows.
  bool number(long& value);
  // One digit (a flag written as 0 or 1, with no separator after it).
  bool digit(long& value);
  // Skips white space; the next byte or -1.
  int next_nonblank();
  // Skips white space and reads up to `max` bytes of a word.
  std::string word(size_t max);
  void skip_blanks();

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace vorn
