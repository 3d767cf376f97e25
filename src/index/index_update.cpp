#include "index/index_update.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "session.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

// Keys are placed by the same order the build sorts them with, so that built and maintained
// parts of an index never disagree about where a key belongs.
struct Place {
  int root_entry = -1;  // i
  int block = 0;        // its block number
};

bool used(const uint8_t* block, int j, int k, int es) {
  return entry_record(entry_at(block, j, es), k) != 0;
}

// The used entries of a block, which come first.
int used_entries(const uint8_t* block, int n, int k) {
  int in_use = 0;
  while (in_use < n && used(block, in_use, k, k + 2)) ++in_use;
  return in_use;
}

// The first used root entry whose key is not below `key`; -1 when the key is above all. The
// root's keys ascend in an index that is current (the load marks one whose root does not), so
// the entry is found by halving.
int root_entry_for(const Session& s, const uint8_t* key, const KeyOrder& order) {
  int e = index_last_block(s);
  int es = index_entry_size(s);
  const uint8_t* root = index_root(s);
  int lo = 0, hi = e;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (order(key, entry_at(root, mid, es)) <= 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo < e ? lo : -1;
}

int root_entry_for(const Session& s, const uint8_t* key) {
  return root_entry_for(s, key, key_order(s));
}

// The place of a new key in a block: behind every used entry whose key is not above it (equal
// keys go behind the ones there). The used entries come first and ascend; place_among is
// told how many there are (and may be told a place the key is not before), place_in_block
// counts them.
int place_among(const uint8_t* block, const uint8_t* key, int in_use, int k, const KeyOrder& order,
                int from = 0) {
  int es = k + 2;
  int lo = from, hi = in_use;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (order(key, entry_at(block, mid, es)) >= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int place_in_block(const uint8_t* block, const uint8_t* key, int n, int k, const KeyOrder& order) {
  return place_among(block, key, used_entries(block, n, k), k, order);
}

// What a failed change must put back in RAM so that memory and file agree again.
struct Snapshot {
  std::vector<uint8_t> header_and_root;
  void take(const Session& s) {
    long B = index_block_size(s);
    const uint8_t* ram = s.areas.index_ram.data();
    header_and_root.assign(ram, ram + INDEX_HEADER_SIZE + B);
  }
  void restore(Session& s) const {
    std::copy(header_and_root.begin(), header_and_root.end(), s.areas.index_ram.begin());
  }
};

// A change reached the file only in part: the file can no longer be trusted, so the index is
// frozen and the window forgotten (the next reads come from the file).
void abandon_partial_change(Session& s, const Snapshot& before) {
  before.restore(s);
  drop_index_window(s);
  mark_index_not_current(s);
}

// Splits the full block `blk` of root entry i (its entries in `leaf`) into two halves; the
// upper half becomes block e + 1. Both go into the window, changed; the root and the header
// are saved at the end of the task. 1, or 0 when the root is full or a block could not be
// stored.
int split_block(Session& s, int i, int blk, std::vector<uint8_t>& leaf) {
  int n = index_block_entries(s);
  int e = index_last_block(s);
  int k = index_key_length(s);
  int es = k + 2;
  long B = index_block_size(s);
  if (e >= n) {
    mark_index_not_current(s);
    return 0;
  }
  Snapshot before;
  before.take(s);

  int fresh = e + 1;
  int half = n / 2;
  uint8_t* spare = index_split_buffer(s);
  std::fill(spare, spare + B, 0);
  std::memcpy(spare, entry_at(leaf.data(), half, es), static_cast<size_t>((n - half) * es));
  std::fill(leaf.begin() + half * es, leaf.end(), 0);

  uint8_t* root = index_root(s);
  std::memcpy(entry_at(root, i, es), entry_at(leaf.data(), half - 1, es), static_cast<size_t>(k));
  std::memmove(entry_at(root, i + 2, es), entry_at(root, i + 1, es),
               static_cast<size_t>((e - i - 1) * es));
  uint8_t* added = entry_at(root, i + 1, es);
  std::memcpy(added, entry_at(spare, n - half - 1, es), static_cast<size_t>(k));
  set_entry_record(added, k, fresh);
  set_index_last_block(s, fresh);

  if (!store_index_block(s, fresh, spare) || !store_index_block(s, blk, leaf.data())) {
    report_disk_error(s, 26, " ");
    abandon_partial_change(s, before);
    return 0;
  }
  s.file.index_dirty = true;
  return 1;
}

// Removes entry j of `content` (block blk of root entry i), dropping the block when it held
// the only key; `content` receives what block blk is to hold afterwards. 0 after a report.
int remove_entry(Session& s, int i, int blk, int j, std::vector<uint8_t>& content) {
  int n = index_block_entries(s);
  int e = index_last_block(s);
  int k = index_key_length(s);
  int es = k + 2;
  long B = index_block_size(s);
  uint8_t* root = index_root(s);
  uint8_t* block = content.data();

  auto remove_root_entry = [&](int at) {
    std::memmove(entry_at(root, at, es), entry_at(root, at + 1, es),
                 static_cast<size_t>((e - at - 1) * es));
    std::fill_n(entry_at(root, e - 1, es), es, 0);
  };

  if (j == 0 && !used(block, 1, k, es) && e > 1) {
    if (blk == e) {
      std::fill(content.begin(), content.end(), 0);
      remove_root_entry(i);
    } else {
      uint8_t* last = get_index_block(s, e);
      if (!last) {
        report_disk_error(s, 36, " ");
        return 0;
      }
      std::copy(last, last + B, content.begin());
      remove_root_entry(i);
      int moved = -1;
      for (int r = 0; r < e - 1; ++r) {
        if (entry_record(entry_at(root, r, es), k) == e) {
          moved = r;
          break;
        }
      }
      if (moved < 0) {
        report_disk_error(s, 35, " ");
        return 0;
      }
      set_entry_record(entry_at(root, moved, es), k, blk);
    }
    set_index_last_block(s, e - 1);
    return 1;
  }

  int m = n - 1;
  while (m > 0 && !used(block, m, k, es)) --m;
  if (m != j) {
    std::memmove(entry_at(block, j, es), entry_at(block, j + 1, es),
                 static_cast<size_t>((m - j) * es));
  } else if (m > 0) {
    std::memcpy(entry_at(root, i, es), entry_at(block, m - 1, es), static_cast<size_t>(k));
  } else {
    std::fill_n(entry_at(root, i, es), es, 0);
  }
  std::fill_n(entry_at(block, m, es), es, 0);
  return 1;
}

}  // namespace

bool index_active(const Session& s) {
  return !s.file.index_name.empty() && s.areas.index_ram.size() >= INDEX_HEADER_SIZE;
}

bool index_is_current(const Session& s) {
  return index_active(s) && s.areas.index_ram[IH_CURRENT_MARK] != NOT_CURRENT_MARK;
}

void mark_index_not_current(Session& s) {
  if (!index_active(s)) return;
  s.areas.index_ram[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
  if (s.file.inspect_only) return;
  // Should the mark not reach the disk now, the end of the task tries again.
  s.index.mark_unsaved = !(save_index_header(s) && s.dos.sync_file(s.file.index_file_path));
}

int begin_index_change(Session& s) {
  IndexState& ix = s.index;
  if (ix.marked_on_disk) return 1;
  if (s.file.inspect_only) return 0;
  // From here on the disk carries the mark; only the end of the task takes it off.
  ix.marked_on_disk = true;
  if (save_index_header(s) && s.dos.sync_file(s.file.index_file_path)) return 1;
  // Whether the mark is there or not, it is not known to be: the next change tries again.
  ix.marked_on_disk = false;
  return 0;
}

int record_file_changing(Session& s, bool index_wrong) {
  if (!index_is_current(s)) return 1;
  if (index_wrong) {
    mark_index_not_current(s);
    return 1;
  }
  if (begin_index_change(s)) return 1;
  // Without an index file there is no index on the disk to be left wrong.
  return s.dos.exists(s.file.index_file_path) ? 0 : 1;
}

void index_save_failed(Session& s) {
  if (!index_active(s)) return;
  s.index.marked_on_disk = true;
  mark_index_not_current(s);
  clear_bottom_line(s);
  put_string(s, INDEX_NOT_SAVED);
  beep(s);
  press_space(s);
}

namespace {

int insert_key(Session& s, int record_number, const uint8_t* record, const KeyField& field) {
  IndexChange change(s.index);
  if (!begin_index_change(s)) return 0;
  s.file.index_dirty = true;
  int n = index_block_entries(s);
  int k = field.length;
  int es = k + 2;
  std::vector<uint8_t> key(static_cast<size_t>(k));
  make_key(field, record, key.data());
  const KeyOrder order = key_order(s, field);

  for (;;) {
    int e = index_last_block(s);
    int i = root_entry_for(s, key.data(), order);
    if (i < 0) i = e > 0 ? e - 1 : 0;
    uint8_t* root_entry = entry_at(index_root(s), i, es);
    std::vector<uint8_t> saved_root_entry(root_entry, root_entry + es);
    int blk = entry_record(root_entry, k);
    if (blk == 0 && index_key_count(s) == 0) {
      set_entry_record(root_entry, k, 1);
      blk = 1;
    }
    if (blk == 0) {
      report_disk_error(s, 30, " Index update. ");
      return 0;
    }
    uint8_t* leaf = get_index_block(s, blk);
    if (!leaf) {
      std::copy(saved_root_entry.begin(), saved_root_entry.end(), root_entry);
      report_disk_error(s, 29, " Index update. ");
      return 0;
    }
    if (used(leaf, n - 1, k, es)) {
      std::copy(saved_root_entry.begin(), saved_root_entry.end(), root_entry);
      std::vector<uint8_t> full(leaf, leaf + index_block_size(s));
      if (!split_block(s, i, blk, full)) return 0;
      continue;
    }

    int j = place_in_block(leaf, key.data(), n, k, order);
    // The block is changed where the window holds it: it reaches the file when its slot is
    // wanted for another block, or at the end of the task.
    uint8_t* block = leaf;
    std::memmove(entry_at(block, j + 1, es), entry_at(block, j, es),
                 static_cast<size_t>((n - 1 - j) * es));
    std::memcpy(entry_at(block, j, es), key.data(), static_cast<size_t>(k));
    set_entry_record(entry_at(block, j, es), k, record_number);
    bool highest = j == n - 1 || !used(block, j + 1, k, es);
    store_index_block(s, blk, block);  // held: only marked changed
    set_index_key_count(s, index_key_count(s) + 1);
    if (highest) std::memcpy(root_entry, key.data(), static_cast<size_t>(k));
    return 1;
  }
}

int remove_key(Session& s, int record_number, const uint8_t* record, const KeyField& field) {
  IndexChange change(s.index);
  int n = index_block_entries(s);
  int e = index_last_block(s);
  int k = field.length;
  int es = k + 2;
  std::vector<uint8_t> key(static_cast<size_t>(k));
  make_key(field, record, key.data());
  KeyOrder order = key_order(s);

  int i = root_entry_for(s, key.data());
  if (i < 0) {
    report_disk_error(s, 34, " ");
    return 0;
  }
  // Find the entry: past the smaller keys of the block, then along the equal keys, which may
  // go on in the blocks of the following root entries.
  int blk = entry_record(entry_at(index_root(s), i, es), k);
  if (blk == 0) {
    report_disk_error(s, 35, " Index del. ");
    return 0;
  }
  uint8_t* leaf = get_index_block(s, blk);
  if (!leaf) {
    report_disk_error(s, 36, " Index read. ");
    return 0;
  }
  int j = 0;
  while (j < n && used(leaf, j, k, es) && order(entry_at(leaf, j, es), key.data()) != 0) ++j;
  if (j == n || !used(leaf, j, k, es)) {
    report_disk_error(s, 37, " Index ptr. ");
    return 0;
  }
  for (;;) {
    for (; j < n && used(leaf, j, k, es); ++j) {
      const uint8_t* entry = entry_at(leaf, j, es);
      if (order(entry, key.data()) != 0) {
        report_disk_error(s, 38, " ");
        return 0;
      }
      if (entry_record(entry, k) == record_number) break;
    }
    if (j < n && used(leaf, j, k, es)) break;
    if (++i >= e) {
      report_disk_error(s, 38, " ");
      return 0;
    }
    blk = entry_record(entry_at(index_root(s), i, es), k);
    if (blk == 0) {
      report_disk_error(s, 35, " ");
      return 0;
    }
    leaf = get_index_block(s, blk);
    if (!leaf) {
      report_disk_error(s, 36, " ");
      return 0;
    }
    j = 0;
  }

  if (!begin_index_change(s)) return 0;
  Snapshot before;
  before.take(s);
  std::vector<uint8_t> content(leaf, leaf + index_block_size(s));
  if (!remove_entry(s, i, blk, j, content)) {
    before.restore(s);
    return 0;
  }
  set_index_key_count(s, std::max(index_key_count(s) - 1, 0));
  // The root and the header are saved at the end of the task, the block when its slot is
  // wanted or then too.
  if (!store_index_block(s, blk, content.data())) {
    before.restore(s);
    return 0;
  }
  s.file.index_dirty = true;
  return 1;
}

}  // namespace

// The record file has the change already: an index that could not take it is wrong from now on
// and says so, whoever called.
int index_insert(Session& s, int record_number, const uint8_t* record) {
  KeyField field;
  if (!index_is_current(s) || !key_field_of(s, &field)) return 0;
  if (insert_key(s, record_number, record, field)) return 1;
  mark_index_not_current(s);
  return 0;
}

int index_delete(Session& s, int record_number, const uint8_t* record) {
  KeyField field;
  if (!index_is_current(s) || !key_field_of(s, &field)) return 0;
  if (remove_key(s, record_number, record, field)) return 1;
  mark_index_not_current(s);
  return 0;
}

namespace {

// A key waiting for the batch: the record's number, where its key and record copy lie in the
// batch's buffers, and the root entry whose block takes it.
struct Waiting {
  int record;
  size_t place;
  int target = -1;
};

struct Batch {
  int k = 0, r = 0;
  std::vector<Waiting> keys;
  std::vector<int> in_use;  // by root entry: the used entries of its block, where keys go
  std::vector<uint8_t> key_bytes, records;
  const uint8_t* key(const Waiting& w) const { return key_bytes.data() + w.place * k; }
  const uint8_t* record(const Waiting& w) const { return records.data() + w.place * r; }
};

// Whether the batch can go in in key order: with every target block taking its new keys
// without a split, each block's entries come out the same whatever the order of the keys,
// and the blocks are each visited once. A split depends on the keys a block holds when it
// fills, so a batch that splits one goes in the order its records were stored. Notes each
// key's target.
bool fits_without_split(Session& s, Batch& batch, const KeyOrder& order) {
  int n = index_block_entries(s);
  int e = index_last_block(s);
  int k = index_key_length(s);
  int es = k + 2;
  if (e < 1) return false;
  std::vector<int> added(static_cast<size_t>(e), 0);
  batch.in_use.assign(static_cast<size_t>(e), 0);
  for (Waiting& w : batch.keys) {
    int i = root_entry_for(s, batch.key(w), order);
    if (i < 0) i = e - 1;
    w.target = i;
    ++added[static_cast<size_t>(i)];
  }
  const uint8_t* root = index_root(s);
  for (int i = 0; i < e; ++i) {
    if (added[static_cast<size_t>(i)] == 0) continue;
    int blk = entry_record(entry_at(root, i, es), k);
    if (blk == 0) return false;
    const uint8_t* block = get_index_block(s, blk);
    if (!block) return false;
    const int in_use = used_entries(block, n, k);
    if (in_use + added[static_cast<size_t>(i)] > n) return false;
    batch.in_use[static_cast<size_t>(i)] = in_use;
  }
  return true;
}

// Puts keys sorted in key order into their blocks, a block at a time: each key's place among
// the block's entries is found by halving, and the entries move once, from the end. That
// leaves the block as inserting the keys one by one in that order does (equal keys behind
// the ones there, a new highest key in the root). 1, or 0 after the report (the index is then
// marked not current by the caller).
int merge_into_blocks(Session& s, const Batch& batch, const KeyOrder& order) {
  // No key to put in (no record of the batch could be read): the index is not changed, so the
  // disk gets no mark, and a mark that cannot be written does not make it not current.
  if (batch.keys.empty()) return 1;
  IndexChange change(s.index);
  if (!begin_index_change(s)) return 0;
  s.file.index_dirty = true;
  const int n = index_block_entries(s);
  const int k = index_key_length(s);
  const int es = k + 2;
  std::vector<int> places;
  size_t first = 0;
  while (first < batch.keys.size()) {
    const int i = batch.keys[first].target;
    size_t end = first + 1;
    while (end < batch.keys.size() && batch.keys[end].target == i) ++end;
    uint8_t* root_entry = entry_at(index_root(s), i, es);
    const int blk = entry_record(root_entry, k);
    uint8_t* block = blk == 0 ? nullptr : get_index_block(s, blk);
    if (!block) {
      report_disk_error(s, 29, " Index update. ");
      return 0;
    }
    const int in_use = batch.in_use[static_cast<size_t>(i)];
    const int m = static_cast<int>(end - first);
    places.resize(static_cast<size_t>(m));
    // In key order, each key goes no earlier than the one before it.
    for (int j = 0, from = 0; j < m; ++j) {
      from = place_among(block, batch.key(batch.keys[first + static_cast<size_t>(j)]), in_use, k,
                         order, from);
      places[static_cast<size_t>(j)] = from;
    }
    // The unused entries move along as the one-by-one shifts move them.
    std::memmove(entry_at(block, in_use + m, es), entry_at(block, in_use, es),
                 static_cast<size_t>((n - in_use - m) * es));
    int old_end = in_use;
    for (int j = m - 1; j >= 0; --j) {
      const int p = places[static_cast<size_t>(j)];
      std::memmove(entry_at(block, p + j + 1, es), entry_at(block, p, es),
                   static_cast<size_t>((old_end - p) * es));
      const Waiting& w = batch.keys[first + static_cast<size_t>(j)];
      std::memcpy(entry_at(block, p + j, es), batch.key(w), static_cast<size_t>(k));
      set_entry_record(entry_at(block, p + j, es), k, w.record);
      old_end = p;
    }
    if (places[static_cast<size_t>(m - 1)] == in_use) {
      std::memcpy(root_entry, batch.key(batch.keys[end - 1]), static_cast<size_t>(k));
    }
    store_index_block(s, blk, block);  // held: only marked changed
    set_index_key_count(s, index_key_count(s) + m);
    first = end;
  }
  return 1;
}

}  // namespace

void batch_update_index(Session& s, const std::vector<int>& records) {
  if (!index_is_current(s)) {
    clear_bottom_line(s);
    put_string(s, "Corrupt index - can't update. ");
    press_space(s);
    return;
  }
  IndexChange change(s.index);
  clear_top_line(s);
  put_string(s, "Batch updating index...");
  KeyField field;
  if (!key_field_of(s, &field)) return;
  // The records are read first; one that fails to read is skipped. Each is read alone: they
  // were stored just now, mostly past the record window, and only their keys are wanted. What
  // the record buffer held (the record stored last, for the next one's copies) is kept.
  ActiveFile& f = s.file;
  Batch batch;
  batch.k = field.length;
  batch.r = f.record_size;
  batch.keys.reserve(records.size());
  batch.key_bytes.resize(records.size() * static_cast<size_t>(batch.k));
  batch.records.resize(records.size() * static_cast<size_t>(batch.r));
  {
    // Put back however the reads end, also when a read's error dialogue ends the program.
    struct ReadAlone {
      Session& s;
      const std::vector<uint8_t> previous = s.areas.record_buffer;
      const bool single = s.file.single_record_mode;
      ~ReadAlone() {
        s.file.single_record_mode = single;
        s.areas.record_buffer = previous;
      }
    } alone{s};
    f.single_record_mode = true;
    for (int n : records) {
      const uint8_t* record = read_record(s, n, false);
      if (!record) continue;
      Waiting w{n, batch.keys.size()};
      make_key(field, record, batch.key_bytes.data() + w.place * static_cast<size_t>(batch.k));
      std::memcpy(batch.records.data() + w.place * static_cast<size_t>(batch.r), record,
                  static_cast<size_t>(batch.r));
      batch.keys.push_back(w);
    }
  }
  const KeyOrder order = key_order(s, field);
  if (fits_without_split(s, batch, order)) {
    // Equal keys keep the order of their records, as one by one they go behind each other.
    // The root's keys ascend, so sorting by the block a key goes to first is key order too,
    // and only keys for the same block are compared.
    std::stable_sort(batch.keys.begin(), batch.keys.end(), [&](const Waiting& a, const Waiting& b) {
      if (a.target != b.target) return a.target < b.target;
      return order(batch.key(a), batch.key(b)) < 0;
    });
    if (!merge_into_blocks(s, batch, order)) mark_index_not_current(s);
    return;
  }
  for (const Waiting& w : batch.keys) {
    if (!index_insert(s, w.record, batch.record(w))) {
      mark_index_not_current(s);
      break;
    }
  }
}

int save_index_changes(Session& s) {
  IndexState& ix = s.index;
  s.file.index_dirty = false;
  if (!index_active(s) || index_block_size(s) == 0) {
    ix.marked_on_disk = ix.mark_unsaved = false;
    return 1;
  }
  if (s.file.inspect_only) return 1;
  if (s.loop.add_restart && ix.marked_on_disk && index_is_current(s)) {
    // Between two runs of the add task: the changes and the header go to the file (the reload
    // reads them), the records are flushed, and the mark stays.
    bool kept = write_changed_blocks(s) && save_index_block(s, index_root(s), 0) &&
                save_index_header(s) && flush_record_file(s);
    if (!kept) {
      index_save_failed(s);
      return 0;
    }
    ix.mark_kept = true;
    return 1;
  }
  const std::string& path = s.file.index_file_path;
  // The root, then everything flushed: the records the index names and the index itself, side
  // by side; only once both are on the disk does the header go without the task's mark, and
  // is flushed in its turn. The records' flush is waited for also when the index's failed:
  // its own failure is then told as a record flush, and the records are flushed again.
  bool ok =
      write_changed_blocks(s) && save_index_block(s, index_root(s), 0) && start_record_flush(s);
  if (ok) {
    const bool index_flushed = s.dos.sync_file(path, true);
    ok = flush_record_file(s) && index_flushed;
  }
  if (ok) {
    ix.marked_on_disk = false;
    ok = save_index_header(s) && s.dos.sync_file(path);
  }
  if (!ok) {
    index_save_failed(s);
    return 0;
  }
  ix.mark_unsaved = false;
  return 1;
}

bool index_changes_pending(const Session& s) {
  const IndexState& ix = s.index;
  return s.file.index_dirty || ix.marked_on_disk || ix.mark_unsaved;
}

}  // namespace vorn
