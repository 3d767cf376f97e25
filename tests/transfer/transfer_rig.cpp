/*
 * Builds a small file set byte by byte, loads it into a session, and runs one task step over it
 * while recording the screens shown. The constructor writes form, records and optional index to
 * the rig's directory before loading them, so run starts from a session already set up. During
 * run, a wait hook fills the vectors that wait_showing searches; nothing here clears them, so they
 * grow from one run to the next.
 */
#include "transfer/transfer_rig.h"

#include <algorithm>

#include "index/index_hooks.h"
#include "loop_state.h"
#include "platform/script_terminal.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "storage/record_file.h"

namespace vorn::testing {

std::vector<Field> items_fields() {
  return {{"NAME", 'A', 12}, {"QTY", 'N', 6}, {"NOTE", 'A', 10}, {"TOTAL", 'C', 8, "[2]*2"}};
}

int record_size_of(const std::vector<Field>& fields) {
  int size = 2;
  for (const Field& f : fields) size += f.size;
  // The minimum comes before the rounding: a sum of 10 gives 14, a sum of 17 gives 18.
  size = std::max(size, 14);
  return size + (size & 1);
}

std::string scn_file(const std::string& owner, const std::vector<Field>& fields) {
  const int f = static_cast<int>(fields.size()) + 1;
  // Offset of the help texts: a 16-byte header, f entries and one blank entry of 30 bytes each,
  // then a zero byte. ITEMS has f = 5, so h = 16 + 180 + 1 = 197. Changing an entry's width means
  // changing this sum.
  const int h = 16 + (f + 1) * 30 + 1;
  std::string out = zero_padded(owner, 8) + le16(f) + le16(14) + le16(h) + le16(0);
  // Entry 0: the status word.
  out += le16(1) + std::string(14, '\0') + '\0' + 'N' + std::string(8, '\0') + le16(2) + le16(0);
  std::string help(60, '\0');
  int offset = 2;
  int row = 3;
  for (const Field& d : fields) {
    out += le16(1) + zero_padded(d.name, 14) + '\0' + d.type + le16(0) + le16(row) + le16(15) +
           le16(row) + le16(d.size) + le16(offset);
    help += zero_padded(d.help, 60);
    offset += d.size;
    // The twentieth field lands on row 22; any later ones share that row.
    if (row < 22) ++row;
  }
  out += std::string(30, '\0');
  return out + '\0' + help + std::string(60, '\0');
}

std::string record(const std::vector<Field>& fields, const std::vector<std::string>& values,
                   unsigned status) {
  std::string out = le16(status);
  for (size_t i = 0; i < fields.size(); ++i) {
    out += zero_padded(i < values.size() ? values[i] : "", static_cast<size_t>(fields[i].size));
  }
  out.resize(static_cast<size_t>(record_size_of(fields)), '\0');
  return out;
}

std::string item(const std::string& name, const std::string& qty, const std::string& note,
                 const std::string& total, unsigned status) {
  return record(items_fields(), {name, qty, note, total}, status);
}

std::string header(int size, int count, int first_deleted) {
  // Padded to a full record, so record n starts at n * size: record 1 of ITEMS at byte 38.
  return zero_padded(le16(size) + le16(count) + le16(first_deleted), static_cast<size_t>(size));
}

std::string items_file(const std::vector<std::string>& records, int first_deleted) {
  std::string out = header(kItemSize, static_cast<int>(records.size()), first_deleted);
  for (const std::string& r : records) out += r;
  return out;
}

std::string empty_index(const std::string& owner, int key_length, int n) {
  // Each entry takes the key plus two bytes: 20 entries with 12-byte keys make a block of 280.
  const size_t block = static_cast<size_t>(n) * static_cast<size_t>(key_length + 2);
  return zero_padded(owner, 8) + le16(1) + le16(key_length) + le16(n) + le16(1) + le16(0) +
         std::string(2 * block, '\0');
}

TransferRig::TransferRig(const std::string& keys, const std::string& fil, RigOptions options)
    : rig_(keys) {
  dir().write("ITEMS.FIL", fil);
  dir().write("ITEMS.SCN", scn_file("ITEMS", options.fields));
  if (options.with_index) {
    dir().write("ITEMS.NDX", empty_index("ITEMS", options.index_key_length, 20));
  }
  Session& s = rig_.s();
  Params& p = s.params;
  p.max_fields = 20;
  p.max_records = 1800;
  p.file_ram_size = 2000;
  p.index_ram_size = 4000;
  MemoryAreas& a = s.areas;
  a.field_flags.assign(static_cast<size_t>(p.max_fields) * 2 + 4, 0);
  a.edit_buffer.assign(1600, 0);
  a.record_buffer.assign(static_cast<size_t>(p.max_record_size) + 2, 0);
  a.overlay_buffer.assign(1640, 0);
  a.form_buffer.assign(
      static_cast<size_t>(p.max_fields + 1) * 30 + 64 + static_cast<size_t>(p.max_fields) * 60, 0);
  a.file_ram.assign(static_cast<size_t>(p.file_ram_size), 0);
  a.index_ram.assign(static_cast<size_t>(p.index_ram_size), 0);
  s.startup.startup_dir = s.startup.data_path = "C:\\";
  s.file.drive_prefix = "C:";
  s.file.file_name = s.file.form_name = "ITEMS";
  s.file.index_name = options.with_index ? "ITEMS" : "";
  build_file_paths(s);
  s.file.overlay_state.fill(OVERLAY_MISSING);
  // A failed load doesn't stop construction; a test sees it through loaded().
  loaded_ = load_active_file(s) == 1;
  s.loop.current_task = TASK_TRANSFER;
}

bool TransferRig::run(const std::function<int(Session&)>& step) {
  Session& s = rig_.s();
  rig_.terminal().on_wait = [this](const Screen& screen) {
    bottom_lines.push_back(trimmed_row(screen, 24));
    top_lines.push_back(trimmed_row(screen, 1));
    waits.push_back(screen);
    // Called after the screen is stored, so the recorded copies show it as it was before the
    // test's change.
    if (at_wait) at_wait(rig_.s(), screen);
  };
  try {
    // If the hold is refused, the step is skipped and result keeps its earlier value, -1 at first,
    // yet run still returns true.
    if (hold_record_file(s, true)) result = step(s);
    after_task_index_update(s);
    hold_record_file(s, false);
    if (s.file.header_changed) {
      load_active_file(s);
      s.file.header_changed = false;
    }
  } catch (const PowerOff&) {
    // The exception skipped the release above, so it is done here; the index update and the reload
    // are left out.
    hold_record_file(s, false);
    return false;
  }
  return true;
}

const Screen* TransferRig::wait_showing(int row, const std::string& text) const {
  for (const Screen& screen : waits) {
    // Matches only at column one, since leading blanks are kept. The pointer refers into waits, so
    // a later run may invalidate it.
    if (trimmed_row(screen, row).rfind(text, 0) == 0) return &screen;
  }
  return nullptr;
}

std::string trimmed_row(const Screen& screen, int row) {
  std::string text = row_utf8(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace vorn::testing
