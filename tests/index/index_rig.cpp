/*
 * Composes the form, record and index files of SALES as byte strings and puts them before a
 * session in a temporary directory. IndexRig::load writes the files first and then has the session
 * load them, whereas empty_index lays a header in the session's index RAM, writes it out and loads
 * it back. Key waits are logged by a callback set in the constructor. index_entries reads through
 * the session's own root and block access, so tests can compare the index in use with the bytes on
 * disk.
 */
#include "index/index_rig.h"

#include <cstring>

#include "harness/session_setup.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/file_names.h"

namespace vorn::testing {

namespace {

// An entry takes 30 bytes, 2 + 14 + 1 + 1 + 6 * 2; the offset in the form's header and the closing
// zero entry rely on that length.
std::string field_entry(unsigned page, const std::string& name, char type, unsigned row,
                        unsigned size, unsigned offset) {
  return le16(page) + zero_padded(name, 14) + std::string(1, '\0') + std::string(1, type) +
         le16(5) + le16(row) + le16(20) + le16(row) + le16(size) + le16(offset);
}

}  // namespace

std::string sales_form_file(const std::string& owner, unsigned amount_size) {
  const unsigned f = 5;
  // The last number is where the 60-byte texts begin: 16 header bytes, six entries of 30 with the
  // zero one, and one byte, 197 in all.
  std::string bytes = zero_padded(owner, 8) + le16(f) + le16(14) + le32(16 + (f + 1) * 30 + 1);
  // This nameless entry covers the record's status word, so that NAME becomes field 1.
  bytes += field_entry(1, "", 'N', 0, 2, 0);
  bytes += field_entry(1, "NAME", 'A', 5, 12, 2);
  bytes += field_entry(1, "AMOUNT", 'N', 6, amount_size, 14);
  bytes += field_entry(1, "TOTAL", 'C', 7, 8, 22);
  bytes += field_entry(1, "CODE", 'A', 8, 4, 30);
  bytes += std::string(30, '\0');
  bytes += std::string(1, '\0');
  bytes += zero_padded(owner, 60) + zero_padded("", 60) + zero_padded("", 60) +
           zero_padded("AMOUNT*2", 60) + zero_padded("", 60) + zero_padded("", 60);
  return bytes;
}

std::string record_bytes(const Rec& r) {
  return le16(r.deleted ? 0x8000 : 0) + zero_padded(r.name, 12) + zero_padded(r.amount, 8) +
         zero_padded("", 8) + zero_padded(r.code, 4);
}

std::string record_file(const std::vector<Rec>& records) {
  // The header fills a whole record slot, so record n starts at n * 34; deleted records are
  // counted too.
  std::string bytes = le16(RECORD_SIZE) + le16(static_cast<unsigned>(records.size())) + le16(0) +
                      zero_padded("", RECORD_SIZE - 6);
  for (const Rec& r : records) bytes += record_bytes(r);
  return bytes;
}

std::string ndx_header(const std::string& owner, unsigned field, unsigned k, unsigned n, unsigned e,
                       unsigned count) {
  return zero_padded(owner, 8) + le16(field) + le16(k) + le16(n) + le16(e) + le16(count);
}

std::string ndx_block(const std::vector<NdxEntry>& entries, unsigned k, unsigned n) {
  std::string bytes;
  for (const NdxEntry& e : entries) bytes += zero_padded(e.key, k) + le16(e.record);
  // The zero fill matters to readers: a record number of 0 ends the used entries of a block.
  return zero_padded(bytes, n * (k + 2));
}

IndexRig::IndexRig(const std::string& keys, IndexRigSizes sizes) : rig_(keys) {
  Session& session = rig_.s();
  size_buffers(session, sizes.file_ram_size, sizes.index_ram_size);
  name_active_file(session, "SALES");
  // The callback captures this, so a rig must stay at the address where it was built.
  rig_.terminal().on_wait = [this](const Screen& screen) {
    waits.push_back(screen);
    bottom_lines.push_back(trimmed(row_text(screen, 24)));
    if (at_wait) at_wait(rig_.s());
  };
}

std::string trimmed(const std::string& text) {
  std::string out = text;
  while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
  return out;
}

std::string IndexRig::row(int r) const {
  return trimmed(row_text(rig_.screen(), r));
}

int IndexRig::load(const std::vector<Rec>& records, const std::string& ndx) {
  dir().write("SALES.SCN", sales_form_file());
  dir().write("SALES.FIL", record_file(records));
  if (!ndx.empty()) dir().write("SALES.NDX", ndx);
  return load_active_file(s());
}

void IndexRig::empty_index(int field, int k, int n) {
  std::vector<uint8_t>& ram = s().areas.index_ram;
  std::fill(ram.begin(), ram.end(), 0);
  std::string h = ndx_header("SALES", static_cast<unsigned>(field), static_cast<unsigned>(k),
                             static_cast<unsigned>(n), 1, 0);
  std::copy(h.begin(), h.end(), ram.begin());
  s().file.index_name = "SALES";
  build_file_paths(s());
  write_index_file(s());
  load_index(s());
}

std::vector<NdxEntry> index_entries(Session& s) {
  std::vector<NdxEntry> out;
  int e = index_last_block(s), n = index_block_entries(s), k = index_key_length(s);
  int es = k + 2;
  for (int i = 0; i < e; ++i) {
    int blk = entry_record(entry_at(index_root(s), i, es), k);
    // The root entry of an empty index names no block yet.
    if (blk == 0) continue;
    const uint8_t* block = get_index_block(s, blk);
    if (!block) break;
    std::vector<uint8_t> copy(block, block + static_cast<long>(n) * es);
    for (int j = 0; j < n; ++j) {
      const uint8_t* entry = entry_at(copy.data(), j, es);
      int number = entry_record(entry, k);
      if (number == 0) break;
      out.push_back({std::string(reinterpret_cast<const char*>(entry), static_cast<size_t>(k)),
                     static_cast<unsigned>(number)});
    }
  }
  return out;
}

}  // namespace vorn::testing
