#include "transfer/export.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "transfer/break_chars.h"
#include "transfer/transfer_order.h"

namespace vorn {

namespace {

// Bytes collected before they go to the file; the export writes in pieces of about this size.
constexpr size_t kFlushSize = 32768;

void flush_export(Session& s) {
  TransferState& t = s.transfer;
  std::vector<uint8_t>& buf = t.export_buffer;
  if (buf.empty()) return;
  const int n = static_cast<int>(buf.size());
  const int written = t.export_handle < 0 ? -1 : s.dos.write(t.export_handle, buf.data(), n);
  if (written < n) t.transfer_write_errors += static_cast<unsigned>(n - std::max(written, 0));
  buf.clear();
}

bool numeric_char(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// One field's bytes: in the fixed-length layout exactly `size` of them.
void write_field(Session& s, const FieldDef& d, const uint8_t* record) {
  const BreakChars& b = s.transfer.breaks;
  const bool fixed = fixed_length(b);
  const bool enclosed = !fixed && d.type == 'A' && b.delimiter != 0;
  const bool in_record = d.size > 0 && d.offset >= 0 && d.offset + d.size <= s.file.record_size;
  int written = 0;
  if (enclosed) put_transfer_char(s, b.delimiter);
  for (int i = 0; in_record && i < d.size; ++i) {
    const uint8_t c = record[d.offset + i];
    if (c == 0) break;
    if (d.type == 'N' && !numeric_char(c)) continue;
    put_transfer_char(s, c);
    ++written;
    // A delimiter inside the text is written twice, so that the text reads back whole.
    if (enclosed && c == b.delimiter) put_transfer_char(s, c);
  }
  if (enclosed) put_transfer_char(s, b.delimiter);
  if (fixed) {
    for (; written < d.size; ++written) put_transfer_char(s, 0);
  }
}

bool write_failed(Session& s) {
  TransferState& t = s.transfer;
  if (t.transfer_write_errors == 0) return false;
  if (!t.export_failed) {
    t.export_failed = true;
    report_disk_error(s, 64, "Bad save - check disk space.");
  }
  return true;
}

}  // namespace

void begin_export(Session& s, int handle) {
  TransferState& t = s.transfer;
  t.export_handle = handle;
  t.export_buffer.clear();
  t.export_buffer.reserve(kFlushSize + 4096);
  t.export_failed = false;
}

void put_transfer_char(Session& s, int c) {
  std::vector<uint8_t>& buf = s.transfer.export_buffer;
  buf.push_back(static_cast<uint8_t>(c));
  if (buf.size() >= 4 * kFlushSize) flush_export(s);
}

int finish_export(Session& s) {
  TransferState& t = s.transfer;
  flush_export(s);
  const bool failed = write_failed(s);
  t.export_handle = -1;
  return failed ? 0 : 1;
}

int export_record(Session& s, int record_number, uint8_t* record, int position) {
  TransferState& t = s.transfer;
  if (t.transfer_mode == TRANSFER_NONE) {
    if (!s.hooks.print_line_record) return 0;
    return s.hooks.print_line_record(s, record_number, record, position);
  }
  if (t.transfer_mode != TRANSFER_OUT || t.export_handle < 0 || t.export_failed) return 0;
  if (position == 1) draw_frame(s);
  // The line says where the records go; a stop question the user said no to had covered it.
  if (position == 1 || t.stop_asked) {
    t.stop_asked = false;
    clear_bottom_line(s);
    put_string(s, "Saving records to [" + t.transfer_path + "]...");
  }
  const std::vector<int> order = transfer_order(s);
  const BreakChars& b = t.breaks;
  for (size_t j = 0; j < order.size(); ++j) {
    write_field(s, field_def(s, order[j]), record);
    if (j + 1 < order.size() && b.field_break != 0) put_transfer_char(s, b.field_break);
    if (write_failed(s)) return 0;
  }
  if (b.record_break != 0) put_transfer_char(s, b.record_break);
  if (t.export_buffer.size() >= kFlushSize) flush_export(s);
  if (write_failed(s)) return 0;
  return check_stop_request(s);
}

int check_stop_request(Session& s) {
  if (poll_key(s) != KEY_ESC || s.console.pending_scan >= 0) {
    // An extended key's second half, if one came, goes with it.
    if (s.console.pending_scan >= 0) poll_key(s);
    return 1;
  }
  // An Esc with a further key straight behind it is the start of a key sequence, not a stop.
  if (poll_key(s) != 0 || s.console.pending_scan >= 0) {
    if (s.console.pending_scan >= 0) poll_key(s);
    return 1;
  }
  for (;;) {
    clear_bottom_line(s);
    put_string(s, "Stop function (Y/N):   ");
    const int answer = ask_yes_no(s);
    if (answer == 'Y') return 0;
    if (answer == 'N') break;
    beep(s);
  }
  clear_bottom_line(s);
  s.transfer.stop_asked = true;
  return 1;
}

}  // namespace vorn
