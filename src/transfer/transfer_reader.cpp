#include "transfer/transfer_reader.h"

#include <cstring>

#include "platform/dos.h"
#include "session.h"
#include "transfer/break_chars.h"

namespace vorn {

namespace {

constexpr size_t kBufferSize = 65536;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;

// Where the bytes of one field go: at most `length` of them, the rest of the field NUL.
class FieldSink {
 public:
  FieldSink(uint8_t* destination, int length) : dest_(destination), length_(length) {}
  void put(int c) {
    if (n_ < length_) {
      if (dest_) dest_[n_] = static_cast<uint8_t>(c);
      ++n_;
    } else {
      cut_ = true;
    }
  }
  // Drops what was stored (the bytes before an A field's opening delimiter).
  void reset() { n_ = 0, cut_ = false; }
  void truncate(int n, bool cut) { n_ = n, cut_ = cut; }
  int stored() const { return n_; }
  bool cut() const { return cut_; }
  // Ends the field: NULs up to its length.
  int finish(TransferReader& in, int result) {
    if (dest_ && n_ < length_) std::memset(dest_ + n_, 0, static_cast<size_t>(length_ - n_));
    in.text_cut = cut_;
    return result;
  }

 private:
  uint8_t* dest_;
  int length_;
  int n_ = 0;
  bool cut_ = false;
};

// A carriage return that, with the line feed after it, ends a record (the line feed is taken).
bool crlf_break(TransferReader& in, const BreakChars& b, int c) {
  if (c != kCarriageReturn || b.record_break != kLineFeed || in.peek() != kLineFeed) return false;
  in.get();
  return true;
}

bool record_break(TransferReader& in, const BreakChars& b, int c) {
  return (b.record_break != 0 && c == b.record_break) || crlf_break(in, b, c);
}

int read_delimited(TransferReader& in, const BreakChars& b, bool text_field, FieldSink& out) {
  const int delimiter = b.delimiter;
  bool open = false;
  // A record break met inside the text. Should the text then not close properly, the file is
  // read as it always was: the field ended at that record break.
  long break_at = -1;
  int stored_before = 0;
  bool cut_before = false;
  auto fall_back = [&]() {
    if (!in.seek(break_at)) return out.finish(in, FIELD_BAD);
    out.truncate(stored_before, cut_before);
    return out.finish(in, FIELD_RECORD_ENDS);
  };
  for (;;) {
    const int c = in.get();
    if (c < 0) {
      if (in.failed()) return FIELD_BAD;
      if (open && break_at >= 0) return fall_back();
      in.open_at_end = open;
      return out.finish(in, FIELD_AT_END);
    }
    if (open) {
      if (c == delimiter) {
        if (in.peek() == delimiter) {
          in.get();
          out.put(c);
          continue;
        }
        const int next = in.get();
        if (next < 0) {
          if (in.failed()) return FIELD_BAD;
          return out.finish(in, FIELD_AT_END);
        }
        if (record_break(in, b, next)) return out.finish(in, FIELD_RECORD_ENDS);
        if (b.field_break != 0 && next == b.field_break) return out.finish(in, FIELD_NEXT);
        if (break_at >= 0) return fall_back();
        return FIELD_BAD;
      }
      if (c == 0 && delimiter != 0) return FIELD_BAD;
      if (break_at < 0) {
        const int kept = out.stored();
        const bool cut = out.cut();
        const bool crlf = crlf_break(in, b, c);
        if (crlf || (b.record_break != 0 && c == b.record_break)) {
          break_at = in.tell();
          stored_before = kept;
          cut_before = cut;
          out.put(c);
          if (crlf) out.put(kLineFeed);
          continue;
        }
      }
      out.put(c);
      continue;
    }
    if (record_break(in, b, c)) return out.finish(in, FIELD_RECORD_ENDS);
    // A text file holds no NUL byte: where the delimiter is not NUL, one marks a binary file.
    if (c == 0 && delimiter != 0) return FIELD_BAD;
    if (c == delimiter) {
      open = true;
      if (text_field) out.reset();
      continue;
    }
    if (c == b.field_break) return out.finish(in, FIELD_NEXT);
    out.put(c);
  }
}

int read_fixed(TransferReader& in, const BreakChars& b, FieldSink& out, int length) {
  bool nul = false;
  for (int i = 0; i < length; ++i) {
    const int c = in.get();
    if (c < 0) return in.failed() ? FIELD_BAD : out.finish(in, FIELD_AT_END);
    if (record_break(in, b, c)) return out.finish(in, FIELD_RECORD_ENDS);
    if (nul && c != 0) return FIELD_BAD;
    if (c == 0) nul = true;
    out.put(c);
  }
  return out.finish(in, FIELD_NEXT);
}

}  // namespace

TransferReader::TransferReader(Session& s, int handle)
    : s_(s), handle_(handle), buf_(kBufferSize) {}

bool TransferReader::fill() {
  if (failed_) return false;
  base_ += static_cast<long>(size_);
  at_ = size_ = 0;
  const int n = s_.dos.read(handle_, buf_.data(), static_cast<int>(buf_.size()));
  if (n < 0) {
    failed_ = true;
    return false;
  }
  size_ = static_cast<size_t>(n);
  return n > 0;
}

bool TransferReader::seek(long position) {
  if (position >= base_ && position <= base_ + static_cast<long>(size_)) {
    at_ = static_cast<size_t>(position - base_);
    return true;
  }
  if (s_.dos.seek(handle_, position, 0) != position) return false;
  base_ = position;
  at_ = size_ = 0;
  return true;
}

int read_transfer_field(Session& s, TransferReader& in, int field, bool text_field, int length,
                        uint8_t* destination) {
  const BreakChars& b = s.transfer.breaks;
  in.text_cut = false;
  in.open_at_end = false;
  FieldSink out(field == -1 ? nullptr : destination, length < 0 ? 0 : length);
  if (fixed_length(b)) return read_fixed(in, b, out, length);
  return read_delimited(in, b, text_field, out);
}

bool skip_to_record_break(Session& s, TransferReader& in, bool* extra) {
  const BreakChars& b = s.transfer.breaks;
  *extra = false;
  if (!fixed_length(b)) {
    // The fields beyond the order are read as fields, so that a record break inside a text
    // stays data; should they not read as fields, the bytes are skipped as they come.
    *extra = true;
    const long start = in.tell();
    for (;;) {
      const int r = read_transfer_field(s, in, -1, true, 0, nullptr);
      if (r == FIELD_RECORD_ENDS) return true;
      if (r == FIELD_AT_END) return false;
      if (r == FIELD_BAD) break;
    }
    if (in.failed() || !in.seek(start)) return false;
  }
  for (;;) {
    const int c = in.get();
    if (c < 0) return false;
    if (record_break(in, b, c)) return true;
    *extra = true;
  }
}

}  // namespace vorn
