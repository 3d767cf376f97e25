/*
 * Checks an index against its own layout rules and, on request, against the records it was made
 * from, collecting the problems found as text in a report. A Checker runs the steps, and its
 * header check comes first because it sets the sizes the later steps calculate with. The full
 * check reads the index file, lays the window's changed blocks over that copy, and walks the
 * blocks in root order. The check at load works on index RAM instead, and walks the data blocks
 * only when all of them are there and nothing failed before.
 */
#include "index/index_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "index/index_file.h"
#include "platform/dos.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

// Arguments the format has no place for are ignored, so one function serves messages with one to
// three numbers. Each number is passed as an int, so a long must be cast by the caller; text
// beyond 159 characters is cut.
std::string format(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// The whole index file as stored; shorter than asked when the file is.
std::vector<uint8_t> read_file(Session& s, long length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
  DosFile file(s.dos, s.dos.open(s.file.index_file_path, 0));
  // A file that cannot be opened gives an empty vector, which the caller meets as a file shorter
  // than header and root.
  if (!file.ok()) return {};
  long got = 0;
  while (got < length) {
    // Pieces of at most 1 MiB keep the count within the int that the read takes.
    int chunk = static_cast<int>(std::min<long>(length - got, 1 << 20));
    int r = s.dos.read(file.get(), bytes.data() + got, chunk);
    // The end of the file and a read error both stop here; the caller learns of either only
    // through the shorter length.
    if (r <= 0) break;
    got += r;
  }
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// The state of one check. check_header must have returned true before another check method runs,
// since n, e, k, es and B are zero until then.
struct Checker {
  Session& s;
  IndexReport report;
  KeyField field;
  KeyOrder order;
  // n is the entries per block, e the last block's number, k the key length and es the size of an
  // entry: the key and two bytes of record number.
  int n = 0, e = 0, k = 0, es = 0;
  long B = 0;

  void fail(const std::string& problem) { report.problems.push_back(problem); }

  bool check_header() {
    n = index_block_entries(s);
    e = index_last_block(s);
    k = index_key_length(s);
    es = k + 2;
    if (n < 10 || n > 256 || n % 2 != 0) {
      fail(format("block_entries %d is not an even number from 10 to 256", n));
      return false;
    }
    // The root is a single block with one entry per data block, so it can name no more than n of
    // them.
    if (e > n) {
      fail(format("last_block %d exceeds the root's %d entries", e, n));
      return false;
    }
    if (!key_field_of(s, &field)) {
      fail(format("key field %d with key length %d does not fit the form", index_key_field(s), k));
      return false;
    }
    order = key_order(s);
    B = index_block_size(s);
    if ((index_ram_bytes(s) - INDEX_RAM_OVERHEAD) / B < 3) {
      fail("the index does not fit index RAM");
      return false;
    }
    return true;
  }

  // The root's keys ascend, the entries behind the last block are unused, and the key count
  // is one that e blocks can hold (every block but an empty last one holds a key).
  void check_root_and_count() {
    const uint8_t* root = index_root(s);
    // Only a descending pair fails: equal keys may run on from one block into the next, and then
    // two root keys are the same.
    for (int i = 1; i < e; ++i) {
      if (order(entry_at(root, i - 1, es), entry_at(root, i, es)) > 0) {
        fail(format("root keys %d and %d are out of order", i - 1, i));
      }
    }
    for (int i = e; i < n; ++i) {
      if (entry_record(entry_at(root, i, es), k) != 0) {
        fail(format("root entry %d is used behind the last block %d", i, e));
      }
    }
    long count = index_key_count(s);
    // With n = 10 and e = 3, counts from 2 to 30 pass: 30 fills three blocks, and 2 is one key in
    // each block before an empty last one. With no blocks the count must be 0.
    if (e == 0 ? count != 0 : count > static_cast<long>(e) * n || count < e - 1) {
      fail(format("key_count %d does not fit %d blocks of %d entries", static_cast<int>(count), e,
                  n));
    }
  }

  // The data blocks in root order, checked one by one and across; the entries' record
  // numbers are collected in `entries` (when given), or each checked against `record_count`
  // (when not negative). `file` holds the index as stored (header, root, the data blocks), as
  // far as it goes.
  void check_blocks(std::span<const uint8_t> file, std::multimap<int, const uint8_t*>* entries,
                    int record_count = -1) {
    bool outside_told = false;
    const uint8_t* root = index_root(s);
    // Indexed by block number from 1 to e; element 0 stays unused.
    std::vector<int> seen(static_cast<size_t>(e) + 1, 0);
    for (int i = e; i < n; ++i) {
      if (entry_record(entry_at(root, i, es), k) != 0) {
        fail(format("root entry %d is used behind the last block %d", i, e));
      }
    }
    // Kept from block to block, so the first key of a block is also compared with the last key of
    // the block walked before it.
    const uint8_t* previous_key = nullptr;
    int total = 0;
    int highest = 0;
    for (int i = 0; i < e; ++i) {
      const uint8_t* root_entry = entry_at(root, i, es);
      int blk = entry_record(root_entry, k);
      if (i > 0 && order(entry_at(root, i - 1, es), root_entry) > 0) {
        fail(format("root keys %d and %d are out of order", i - 1, i));
      }
      if (blk == 0 && e == 1 && index_key_count(s) == 0) {
        // An empty index whose root names no block yet: its first insert goes into block 1,
        // which must hold nothing.
        long at = INDEX_HEADER_SIZE + B;
        // The bound on the file size lets the file end before or inside block 1; only entries
        // wholly present are looked at.
        for (int j = 0; j < n && at + (j + 1) * es <= static_cast<long>(file.size()); ++j) {
          if (entry_record(file.data() + at + j * es, k) != 0) {
            fail(format("block 1 of the empty index holds an entry at %d", j));
            break;
          }
        }
        continue;
      }
      // This range test has to come before the number is used as an index into `seen` and as a
      // file position.
      if (blk < 1 || blk > e) {
        fail(format("root entry %d names block %d outside 1 to %d", i, blk, e));
        continue;
      }
      if (seen[static_cast<size_t>(blk)]++) {
        fail(format("block %d is named by two root entries", blk));
        continue;
      }
      // The root takes the first block's space behind the header, so block 1 starts at header + B
      // and block b at header + b * B.
      long at = INDEX_HEADER_SIZE + blk * B;
      if (at + B > static_cast<long>(file.size())) {
        fail(format("block %d lies behind the end of the file", blk));
        continue;
      }
      const uint8_t* block = file.data() + at;
      // A record number of 0 marks an unused entry. Entries fill a block from the front, so the
      // first unused one ends the block, and a used one behind it is a gap.
      int used = 0;
      while (used < n && entry_record(entry_at(block, used, es), k) != 0) ++used;
      for (int j = used; j < n; ++j) {
        if (entry_record(entry_at(block, j, es), k) != 0) {
          fail(format("block %d has a gap before entry %d", blk, j));
          break;
        }
      }
      if (used == 0) {
        // An empty last block is normal: a build of 20 keys with n = 10 makes 20 / 10 + 1 = 3
        // blocks, the third without entries. Its root key is only a copy of the key before it, so
        // it is not compared with the block.
        if (i != e - 1) fail(format("block %d is empty but not the last one", blk));
        continue;
      }
      for (int j = 0; j < used; ++j) {
        const uint8_t* entry = entry_at(block, j, es);
        if (previous_key && order(previous_key, entry) > 0) {
          fail(format("block %d entry %d is below the key before it", blk, j));
        }
        previous_key = entry;
        const int number = entry_record(entry, k);
        highest = std::max(highest, number);
        if (entries) entries->emplace(number, entry);
        // Told once per walk, so that a record count that is too low does not fill the report with
        // one line per entry.
        if (record_count >= 0 && !outside_told && number > record_count) {
          fail(format("an entry names record %d outside 1 to %d", number, record_count));
          outside_told = true;
        }
      }
      // Equality under the key order is enough here; the bytes of the two keys are not compared.
      if (order(root_entry, entry_at(block, used - 1, es)) != 0) {
        fail(format("root entry %d is not the highest key of block %d", i, blk));
      }
      total += used;
    }
    // Blocks skipped above add nothing to the total, so one bad root entry can lead to this second
    // message as well.
    if (total != index_key_count(s)) {
      fail(format("key_count %d but %d entries present", index_key_count(s), total));
    }
    report.highest_record = highest;
  }

  // Every entry names a record of the file.
  void check_record_numbers(const std::multimap<int, const uint8_t*>& entries, int record_count) {
    for (const auto& [number, entry] : entries) {
      if (number < 1 || number > record_count) {
        fail(format("an entry names record %d outside 1 to %d", number, record_count));
        return;
      }
    }
  }

  // A block the window holds unchanged must be a copy of the file's.
  void check_window(std::span<const uint8_t> file) {
    const IndexState& ix = s.index;
    for (size_t i = 0; i < ix.slot_block.size(); ++i) {
      int b = ix.slot_block[i];
      // A changed block is meant to differ from the file until it is written back, so only
      // unchanged slots are compared.
      if (b < 1 || b > e || ix.slot_dirty[i]) continue;
      const uint8_t* held = window_block(s, b);
      long at = INDEX_HEADER_SIZE + b * B;
      if (held && at + B <= static_cast<long>(file.size()) &&
          std::memcmp(held, file.data() + at, static_cast<size_t>(B)) != 0) {
        fail(format("the window's copy of block %d differs from the file", b));
      }
    }
  }

  // Goes from the records to the entries, the opposite way to the block walk: a live record needs
  // exactly one entry and a deleted one none. This finds missing, doubled and stale entries that a
  // well-ordered index can still hold.
  void check_records(const std::multimap<int, const uint8_t*>& entries) {
    std::vector<uint8_t> key(static_cast<size_t>(k));
    check_record_numbers(entries, s.file.record_count);
    for (int r = 1; r <= s.file.record_count; ++r) {
      const uint8_t* record = read_record(s, r, false);
      if (!record) {
        fail(format("record %d cannot be read", r));
        return;
      }
      bool live = get_u16(record) == 0;
      auto [lo, hi] = entries.equal_range(r);
      int count = static_cast<int>(std::distance(lo, hi));
      if (!live) {
        if (count != 0) fail(format("deleted record %d has %d entries", r, count));
        continue;
      }
      if (count != 1) {
        fail(format("live record %d has %d entries", r, count));
        continue;
      }
      make_key(field, record, key.data());
      // The key is made again from the record and compared byte for byte, so a difference the key
      // order would overlook, such as upper and lower case in a text key, is reported too.
      if (std::memcmp(key.data(), lo->second, static_cast<size_t>(k)) != 0) {
        fail(format("the entry of record %d does not hold its key", r));
      }
    }
  }
};

}  // namespace

IndexReport check_index(Session& s, bool with_records) {
  Checker c{s, {}, {}, {}};
  if (s.file.index_name.empty() || s.areas.index_ram.size() < INDEX_HEADER_SIZE) {
    c.fail("no index is loaded");
    return c.report;
  }
  if (!c.check_header()) return c.report;
  // One block more than e, for the root: with e = 3 the length is the header and four blocks.
  std::vector<uint8_t> file = read_file(s, INDEX_HEADER_SIZE + (c.e + 1) * c.B);
  if (static_cast<long>(file.size()) < INDEX_HEADER_SIZE + c.B) {
    c.fail("the index file is shorter than its header and root");
    return c.report;
  }
  // While the header or root has unsaved changes, RAM is ahead of the file and a comparison would
  // report a false difference.
  if (!s.file.index_dirty) {
    // The mark a task keeps on the disk while its changes are half saved is no difference.
    std::vector<uint8_t> held(s.areas.index_ram.begin(),
                              s.areas.index_ram.begin() + INDEX_HEADER_SIZE + c.B);
    if (s.index.marked_on_disk) held[IH_CURRENT_MARK] = file[IH_CURRENT_MARK];
    if (std::memcmp(file.data(), held.data(), held.size()) != 0) {
      c.fail("the header and root in RAM differ from the file");
    }
  }
  // The index as the session holds it: blocks changed in the window and not written back yet
  // count as they are there.
  const IndexState& ix = s.index;
  for (size_t i = 0; i < ix.slot_block.size(); ++i) {
    int b = ix.slot_block[i];
    long at = INDEX_HEADER_SIZE + b * c.B;
    if (b < 1 || b > c.e || !ix.slot_dirty[i]) continue;
    // A changed block may lie beyond the stored end. The copy grows with zeros, so blocks in
    // between that were never written read as empty.
    if (static_cast<long>(file.size()) < at + c.B) file.resize(static_cast<size_t>(at + c.B), 0);
    const uint8_t* held = window_block(s, b);
    std::copy(held, held + c.B, file.begin() + at);
  }
  // The map holds pointers into `file`, so the copy must not be resized from here on; the changed
  // blocks are laid over it before this point for that reason.
  std::multimap<int, const uint8_t*> entries;
  c.check_blocks(file, &entries);
  c.check_window(file);
  if (with_records) c.check_records(entries);
  return c.report;
}

// True when index RAM can be read as if it were the file: header, root and the data blocks up to
// the last one, at the same offsets.
bool whole_index_in_ram(const Session& s) {
  return window_in_file_order(s) &&
         INDEX_HEADER_SIZE + (index_last_block(s) + 1) * index_block_size(s) <=
             static_cast<long>(s.areas.index_ram.size());
}

// Reads neither the index file nor the records. A negative stored_size leaves out the size test,
// and a negative record_count the test of record numbers.
IndexReport check_index_at_load(Session& s, long stored_size, int record_count) {
  Checker c{s, {}, {}, {}};
  if (!c.check_header()) return c.report;
  long whole = INDEX_HEADER_SIZE + (c.e + 1) * c.B;
  if (stored_size >= 0 && stored_size < whole) {
    c.fail(format("the file holds %d bytes of the %d its header and root describe",
                  static_cast<int>(stored_size), static_cast<int>(whole)));
    return c.report;
  }
  c.check_root_and_count();
  // For an index too large for RAM the report covers only header, size, root and key count, and
  // highest_record is not set by a block walk.
  if (!c.report.ok() || !whole_index_in_ram(s)) return c.report;
  c.check_blocks(std::span<const uint8_t>(s.areas.index_ram.data(), static_cast<size_t>(whole)),
                 nullptr, record_count);
  return c.report;
}

bool index_sound_at_load(Session& s, long stored_size, int record_count) {
  return check_index_at_load(s, stored_size, record_count).ok();
}

}  // namespace vorn
