// Reading the transfer data file: a buffered byte reader over a DOS handle that can look one
// byte ahead and go back to an earlier place, and the reading of one field in either layout.
//
// Delimited layout: an A field's text stands between delimiters, a delimiter inside it doubled;
// inside the delimiters the field and record breaks are data. An A field without delimiters is
// read up to its break, as any other field is. A carriage return before a line feed ends a
// record as the line feed does where the record break is a line feed, outside a text.
// Fixed-length layout: each field is exactly its size, NUL-padded; a record break ends the
// record early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

struct Session;

class TransferReader {
 public:
  TransferReader(Session& s, int handle);
  TransferReader(const TransferReader&) = delete;
  TransferReader& operator=(const TransferReader&) = delete;

  // The next byte, or -1 at the end of the file (or after a read error: see failed()).
  int get() {
    if (at_ == size_ && !fill()) return -1;
    return buf_[at_++];
  }
  int peek() {
    if (at_ == size_ && !fill()) return -1;
    return buf_[at_];
  }
  // The place of the next byte in the file, and a return to such a place.
  long tell() const { return base_ + static_cast<long>(at_); }
  bool seek(long position);
  // A read failed (the critical-error handler has told the user).
  bool failed() const { return failed_; }

  // Set by read_transfer_field: the last field's text was longer than the room for it, and
  // the file ended inside a delimited text.
  bool text_cut = false;
  bool open_at_end = false;

 private:
  bool fill();

  Session& s_;
  int handle_;
  std::vector<uint8_t> buf_;
  size_t at_ = 0, size_ = 0;
  long base_ = 0;  // the file position of buf_[0]
  bool failed_ = false;
};

// What read_transfer_field met at the field's end.
constexpr int FIELD_AT_END = -1;      // the end of the file
constexpr int FIELD_BAD = -2;         // a format error (or a failed read)
constexpr int FIELD_NEXT = 1;         // the field break, or the field's full length
constexpr int FIELD_RECORD_ENDS = 2;  // the record break

// Reads one field of at most `length` bytes into `destination` (NUL-filled to `length`); field
// number -1 (a skip entry, or any field of a skipped record) reads and discards, and so does a
// null destination. `text_field` says whether the field is of type A.
int read_transfer_field(Session& s, TransferReader& in, int field, bool text_field, int length,
                        uint8_t* destination);

// Skips the rest of a record, up to and including its record break; false at the end of the
// file. `extra` is set when anything but a carriage return before the line feed was skipped.
bool skip_to_record_break(Session& s, TransferReader& in, bool* extra);

}  // namespace vorn
