#include "index/index_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/dos.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

constexpr int kExtractFailed = -1;
constexpr long kStreamBuffer = 1 << 16;

// Where the sorted entries of a build come from: one run, or all the runs merged.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // Reads up to n bytes of entries; fewer only at the end or after a read error.
  virtual long read(uint8_t* dst, long n) = 0;
  virtual bool failed() const = 0;
};

// Sequential reads of a run file through a buffer: a run is read entry by entry.
class RunReader : public EntrySource {
 public:
  RunReader(Dos& dos, int handle, long buffer = kStreamBuffer)
      : dos_(dos), file_(dos, handle), buf_(static_cast<size_t>(buffer)) {}
  bool ok() const { return file_.ok(); }
  bool failed() const override { return failed_; }

  long read(uint8_t* dst, long n) override {
    long got = 0;
    while (got < n) {
      if (pos_ == len_ && !fill()) break;
      long take = std::min(n - got, len_ - pos_);
      std::memcpy(dst + got, buf_.data() + pos_, static_cast<size_t>(take));
      pos_ += take;
      got += take;
    }
    return got;
  }

 private:
  bool fill() {
    if (at_end_) return false;
    int r = dos_.read(file_.get(), buf_.data(), static_cast<int>(buf_.size()));
    if (r < 0) failed_ = true;
    if (r <= 0) {
      at_end_ = true;
      return false;
    }
    pos_ = 0;
    len_ = r;
    return true;
  }

  Dos& dos_;
  DosFile file_;
  std::vector<uint8_t> buf_;
  long pos_ = 0, len_ = 0;
  bool at_end_ = false, failed_ = false;
};

// Sequential writes through a buffer; a short write (a full disk) fails the whole file. The
// writer owns the handle it is given unless `owned` is false (a replacement's handle, which
// its owner commits).
class RunWriter {
 public:
  RunWriter(Dos& dos, int handle, bool owned = true)
      : dos_(dos), file_(dos, owned ? handle : -1), handle_(handle) {}
  bool ok() const { return handle_ >= 0; }
  bool failed() const { return failed_; }

  void put(const uint8_t* src, long n) {
    if (failed_) return;
    buf_.insert(buf_.end(), src, src + n);
    if (static_cast<long>(buf_.size()) >= kStreamBuffer) flush();
  }
  bool flush() {
    if (!failed_ && !buf_.empty()) {
      int n = static_cast<int>(buf_.size());
      if (dos_.write(handle_, buf_.data(), n) != n) failed_ = true;
      buf_.clear();
    }
    return !failed_;
  }
  // Flushes and closes; true when every byte reached the file.
  bool finish() {
    bool ok = flush();
    return file_.reset() && ok;
  }

 private:
  Dos& dos_;
  DosFile file_;
  int handle_;
  std::vector<uint8_t> buf_;
  bool failed_ = false;
};

struct BuildPlan {
  KeyField field;
  KeyOrder order;
  int n = 0;
  int es = 0;
  long B = 0;
  long capacity = 0;      // entries the window takes
  bool no_keys = false;   // the records were read, and none is live
  std::vector<int> runs;  // run files on the disk
};

uint8_t* window_start(Session& s, const BuildPlan& plan) {
  return s.areas.index_ram.data() + INDEX_HEADER_SIZE + plan.B;
}

// A text key as the key order sees it: from its first byte that is not a blank, a-z as A-Z,
// ended by a zero byte, zero-filled to k bytes. Two such keys compare as bytes (memcmp) in
// the order the comparison gives the keys themselves, so that a sort or merge makes each key's
// form once instead of at every comparison.
void sortable_key(const uint8_t* key, int k, uint8_t* out) {
  int i = 0;
  while (i < k && key[i] == ' ') ++i;
  int o = 0;
  // Eight bytes at a time, a-z made A-Z by a mask, up to the word holding the first zero byte:
  // a build makes this form of every key twice, and a byte at a time it took a quarter of the
  // build's time.
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  for (; i + 8 <= k; i += 8, o += 8) {
    uint64_t x;
    std::memcpy(&x, key + i, 8);
    const uint64_t zeros = (x - kOnes) & ~x & kHigh;  // its lowest bit marks the first zero
    const uint64_t low7 = x & ~kHigh;                 // no sum below carries into the next byte
    const uint64_t from_a = (low7 + (0x80 - 'a') * kOnes) & kHigh;
    const uint64_t past_z = (low7 + (0x80 - 'z' - 1) * kOnes) & kHigh;
    x -= (from_a & ~past_z & ~x) >> 2;  // ~x: the byte's own high bit is clear; 0x80 >> 2 is 32
    if (zeros == 0) {
      std::memcpy(out + o, &x, 8);
      continue;
    }
    if constexpr (std::endian::native != std::endian::little) break;
    // The bytes from the first zero on become zero, and so does the rest of the key.
    const int kept = std::countr_zero(zeros) / 8;
    x &= kept == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * kept);
    std::memcpy(out + o, &x, 8);
    for (o += 8; o < k; ++o) out[o] = 0;
    return;
  }
  for (; i < k && key[i] != 0; ++i) {
    uint8_t c = key[i];
    out[o++] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c;
  }
  std::fill(out + o, out + k, uint8_t{0});
}

// memcmp of two sortable keys of k bytes, eight bytes at a time: the keys of a build share long
// prefixes, and a call per comparison was most of the sort's time.
int compare_sortable(const uint8_t* a, const uint8_t* b, int k) {
  int i = 0;
  for (; i + 8 <= k; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
  for (; i < k; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Sorts the entry numbers in order[0, n) by their sortable keys (k bytes each in `keys`), from
// byte `depth` on (the bytes before it are the same for all of them); equal keys keep the
// order they come in. A byte at a time, each pass a stable counting sort into `spare`, so that
// keys sharing long prefixes cost a pass per shared byte rather than a comparison of the whole
// prefix at every step; a few entries are sorted by insertion.
void radix_sort(int* order, int* spare, int n, const uint8_t* keys, int k, int depth) {
  for (;;) {
    if (n < 2) return;
    if (n <= 32 || depth >= k) {
      for (int i = 1; i < n; ++i) {
        const int e = order[i];
        const uint8_t* key = keys + static_cast<long>(e) * k + depth;
        int j = i;
        // Equal keys stop the move: the earlier entry stays first.
        while (j > 0 && depth < k &&
               compare_sortable(keys + static_cast<long>(order[j - 1]) * k + depth, key,
                                k - depth) > 0) {
          order[j] = order[j - 1];
          --j;
        }
        order[j] = e;
      }
      return;
    }
    std::array<int, 257> start{};
    for (int i = 0; i < n; ++i) ++start[keys[static_cast<long>(order[i]) * k + depth] + 1u];
    // All under one byte: nothing moves, the next byte decides.
    const uint8_t first = keys[static_cast<long>(order[0]) * k + depth];
    if (start[first + 1u] == n) {
      ++depth;
      continue;
    }
    for (int b = 0; b < 256; ++b) start[b + 1u] += start[b];
    std::array<int, 256> at{};
    std::copy(start.begin(), start.end() - 1, at.begin());
    for (int i = 0; i < n; ++i) {
      spare[at[keys[static_cast<long>(order[i]) * k + depth]]++] = order[i];
    }
    std::copy(spare, spare + n, order);
    // Under byte 0 the keys have ended: the rest of them is zeros, and they are equal.
    for (int b = 1; b < 256; ++b) {
      const int from = start[b], to = start[b + 1u];
      if (to - from > 1) radix_sort(order + from, spare + from, to - from, keys, k, depth + 1);
    }
    return;
  }
}

// Sorts `count` entries in place by key; equal keys keep their record order.
void sort_entries(uint8_t* entries, int count, const BuildPlan& plan) {
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  long es = plan.es;
  const int k = plan.field.length;
  if (plan.order.numeric) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return plan.order(entries + a * es, entries + b * es) < 0;
    });
  } else {
    // Each key turned into its sortable form once; equal keys by entry number, which is
    // record order.
    std::vector<uint8_t> keys(static_cast<size_t>(count) * static_cast<size_t>(k));
    for (int i = 0; i < count; ++i) {
      sortable_key(entries + i * es, k, keys.data() + static_cast<long>(i) * k);
    }
    std::vector<int> spare(static_cast<size_t>(count));
    radix_sort(order.data(), spare.data(), count, keys.data(), k, 0);
  }
  std::vector<uint8_t> sorted(static_cast<size_t>(count * es));
  for (int i = 0; i < count; ++i) {
    std::memcpy(sorted.data() + i * es, entries + order[static_cast<size_t>(i)] * es,
                static_cast<size_t>(es));
  }
  std::copy(sorted.begin(), sorted.end(), entries);
}

// The first eight bytes of a sortable key as a number that orders as they do.
uint64_t sortable_prefix(const uint8_t* key, int k) {
  uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, key, static_cast<size_t>(std::min(k, 8)));
  uint64_t x = 0;
  for (uint8_t b : bytes) x = x << 8 | b;
  return x;
}

// The runs 1 to r as the build once merged them, two by two (runs j and j + 1 into run r + 1,
// for j = 1, 3, 5, ...; the first of two taken on equal keys): the rank of each run among
// equal keys, lowest first. Run j's rank, by merge tree from the root, left side first.
std::vector<int> tie_ranks(int r) {
  std::vector<std::pair<int, int>> children(static_cast<size_t>(2 * r + 1), {0, 0});
  int last = r;
  for (int j = 1; j < last; j += 2) {
    ++last;
    children[static_cast<size_t>(last)] = {j, j + 1};
  }
  std::vector<int> rank(static_cast<size_t>(r) + 1, 0);
  int next = 0;
  std::vector<int> stack = {last};
  while (!stack.empty()) {
    int node = stack.back();
    stack.pop_back();
    if (node <= r) {
      rank[static_cast<size_t>(node)] = next++;
      continue;
    }
    stack.push_back(children[static_cast<size_t>(node)].second);
    stack.push_back(children[static_cast<size_t>(node)].first);
  }
  return rank;
}

// The entries of all runs in key order, read from each run as it is needed.
class RunMerge : public EntrySource {
 public:
  RunMerge(Dos& dos, const BuildPlan& plan, std::vector<int> ranks)
      : dos_(dos), plan_(plan), ranks_(std::move(ranks)) {}

  // Adds the next run (runs are added in order, 1 first); false when it cannot be read.
  bool add(int handle) {
    const size_t runs = ranks_.size() - 1;
    // The buffers together take no more than a pairwise merge's three did.
    const long buffer = std::max<long>(4096, 3 * kStreamBuffer / static_cast<long>(runs));
    in_.push_back(std::make_unique<RunReader>(dos_, handle, buffer));
    if (!in_.back()->ok()) return false;
    const size_t i = in_.size() - 1;
    entries_.emplace_back(static_cast<size_t>(plan_.es));
    keys_.emplace_back(static_cast<size_t>(plan_.field.length));
    prefixes_.push_back(0);
    if (next(i)) push(i);
    return true;
  }

  long read(uint8_t* dst, long n) override {
    long got = 0;
    while (got + plan_.es <= n && !heap_.empty()) {
      const size_t i = heap_.front();
      std::memcpy(dst + got, entries_[i].data(), static_cast<size_t>(plan_.es));
      got += plan_.es;
      // The run that gave the entry takes its place at the top with its next one, or the
      // last of the heap does when the run is done; either sinks to where it belongs.
      if (!next(i)) {
        heap_.front() = heap_.back();
        heap_.pop_back();
      }
      sift_down();
    }
    return got;
  }
  bool failed() const override {
    return std::any_of(in_.begin(), in_.end(), [](const auto& r) { return r->failed(); });
  }

 private:
  bool next(size_t i) {
    if (in_[i]->read(entries_[i].data(), plan_.es) != plan_.es) return false;
    if (!plan_.order.numeric) {
      sortable_key(entries_[i].data(), plan_.field.length, keys_[i].data());
      prefixes_[i] = sortable_prefix(keys_[i].data(), plan_.field.length);
    }
    return true;
  }
  void push(size_t i) {
    heap_.push_back(i);
    std::push_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return later(a, b); });
  }
  // The heap's top moved down below every entry that comes before it (the earliest on top).
  void sift_down() {
    const size_t n = heap_.size();
    size_t at = 0;
    for (;;) {
      size_t child = 2 * at + 1;
      if (child >= n) return;
      if (child + 1 < n && later(heap_[child], heap_[child + 1])) ++child;
      if (!later(heap_[at], heap_[child])) return;
      std::swap(heap_[at], heap_[child]);
      at = child;
    }
  }
  // Whether run a's entry comes after run b's: by key, then by the runs' rank.
  bool later(size_t a, size_t b) const {
    int c = 0;
    if (plan_.order.numeric) {
      c = plan_.order(entries_[a].data(), entries_[b].data());
    } else if (prefixes_[a] != prefixes_[b]) {
      c = prefixes_[a] < prefixes_[b] ? -1 : 1;
    } else {
      c = compare_sortable(keys_[a].data(), keys_[b].data(), plan_.field.length);
    }
    if (c != 0) return c > 0;
    return ranks_[a + 1] > ranks_[b + 1];
  }

  Dos& dos_;
  const BuildPlan& plan_;
  std::vector<int> ranks_;
  std::vector<std::unique_ptr<RunReader>> in_;
  std::vector<std::vector<uint8_t>> entries_, keys_;
  std::vector<uint64_t> prefixes_;
  std::vector<size_t> heap_;
};

// Puts the keys of the live records from `next` on into the window, at most m of them, and
// sorts them; `next` moves behind the last record read. The number of entries, or
// kExtractFailed after a failed read.
int extract_keys(Session& s, BuildPlan& plan, int& next, long m) {
  clear_bottom_line(s);
  put_string(s, "Extracting index field...");
  uint8_t* window = window_start(s, plan);
  int k = plan.field.length;
  int count = 0;
  while (count < m && next <= s.file.record_count) {
    const uint8_t* record = read_record(s, next, false);
    if (!record) {
      report_disk_error(s, 60, " ");
      return kExtractFailed;
    }
    if (get_u16(record) == 0) {
      uint8_t* entry = window + static_cast<long>(count) * plan.es;
      make_key(plan.field, record, entry);
      set_entry_record(entry, k, next);
      ++count;
    }
    ++next;
    if ((next & 255) == 0) refresh_screen(s);
  }
  clear_bottom_line(s);
  put_string(s, "Sorting...");
  refresh_screen(s);
  sort_entries(window, count, plan);
  clear_bottom_line(s);
  return count;
}

// Root entry b - 1 names block b with its highest key; an empty last block takes the key
// before it.
void set_root_entry(Session& s, const BuildPlan& plan, int b, const uint8_t* highest) {
  uint8_t* entry = entry_at(index_root(s), b - 1, plan.es);
  std::memcpy(entry, highest, static_cast<size_t>(plan.field.length));
  set_entry_record(entry, plan.field.length, b);
}

int memory_build(Session& s, BuildPlan& plan) {
  uint8_t* window = window_start(s, plan);
  // Room for the window and one empty block behind it (a count that fills the window).
  std::fill(window, window + (s.index.index_window_blocks + 1) * plan.B, 0);
  int next = 1;
  int count = extract_keys(s, plan, next, plan.capacity);
  plan.no_keys = count == 0;
  if (count <= 0) return 0;
  int blocks = count / plan.n + 1;
  if (blocks > plan.n) return 0;
  for (int b = 1; b <= blocks; ++b) {
    int last = std::min(b * plan.n, count) - 1;
    set_root_entry(s, plan, b, entry_at(window, last, plan.es));
  }
  set_index_last_block(s, blocks);
  set_index_key_count(s, count);
  // Written whole under a temporary name: the old index stands until the new one is complete.
  if (!write_index_file(s)) return 0;
  place_index_window(s);
  return 1;
}

// Writes the index file from the one sorted run: header, root, then the run cut into blocks,
// and the root again once it is filled. The file is made under a temporary name and takes the
// index's name only when complete, so that the old index stands until then.
int stream_index(Session& s, BuildPlan& plan, EntrySource& in, int total) {
  int e = total / plan.n + 1;
  if (e > plan.n) return 0;
  uint8_t* root = index_root(s);
  std::fill(root, root + plan.B, 0);
  set_index_last_block(s, e);
  set_index_key_count(s, total);

  DosReplacement file(s.dos, s.file.index_file_path);
  RunWriter index(s.dos, file.get(), false);
  if (!index.ok()) return 0;
  index.put(s.areas.index_ram.data(), INDEX_HEADER_SIZE + plan.B);

  std::vector<uint8_t> block(static_cast<size_t>(plan.B));
  std::vector<uint8_t> highest(static_cast<size_t>(plan.es), 0);
  for (int b = 1; b <= e; ++b) {
    std::fill(block.begin(), block.end(), 0);
    long got = in.read(block.data(), plan.B);
    if (got < plan.B && b < e) {
      // A run shorter than its count: the index would lack keys it claims to have.
      report_disk_error(s, 46, " ");
      return 0;
    }
    index.put(block.data(), plan.B);
    int used = static_cast<int>(got / plan.es);
    if (used > 0) std::memcpy(highest.data(), entry_at(block.data(), used - 1, plan.es), plan.es);
    set_root_entry(s, plan, b, highest.data());
    if (index.failed()) return 0;
  }
  if (in.failed() || !index.finish()) return 0;
  RunWriter root_block(s.dos, file.get(), false);
  if (s.dos.seek(file.get(), INDEX_HEADER_SIZE, 0) < 0) return 0;
  root_block.put(root, plan.B);
  if (!root_block.flush() || !file.commit()) return 0;
  place_index_window(s);
  drop_index_window(s);
  return 1;
}

int external_build(Session& s, BuildPlan& plan) {
  if (plan.capacity == 0) {
    clear_bottom_line(s);
    put_string(s, "Index RAM too small to make index.");
    press_space(s);
    return 0;
  }
  clear_bottom_line(s);
  clear_top_line(s);
  put_string(s, "Creating merged index...");

  int next = 1, r = 0, total = 0;
  while (next <= s.file.record_count) {
    hold_record_file(s, true);
    int count = extract_keys(s, plan, next, plan.capacity);
    hold_record_file(s, false);
    if (count == kExtractFailed) return 0;
    // Only deleted records were left: the runs made so far hold every key.
    if (count == 0) break;
    total += count;
    ++r;
    plan.runs.push_back(r);
    // A run is a scratch file of this build only: written plainly, never flushed.
    RunWriter run(s.dos, s.dos.create(run_file_path(s, r)));
    if (!run.ok()) return report_disk_error(s, 62, " ");
    run.put(window_start(s, plan), count * plan.es);
    if (!run.finish()) return report_disk_error(s, 62, " ");
  }
  if (total == 0) {
    plan.no_keys = true;
    return 0;
  }

  clear_bottom_line(s);
  put_string(s, "Merging files...");
  // All runs are merged in one pass, straight into the index file. Equal keys come out in the
  // order the merging of the runs two by two gives them, so that the index holds the same
  // bytes as if it had been made through the merged run files.
  RunMerge merge(s.dos, plan, tie_ranks(r));
  for (int run = 1; run <= r; ++run) {
    if (!merge.add(s.dos.open(run_file_path(s, run), 0))) return report_disk_error(s, 45, " ina");
  }
  if (!stream_index(s, plan, merge, total)) return 0;
  for (int run = 1; run <= r; ++run) s.dos.remove(run_file_path(s, run));
  plan.runs.clear();
  return 1;
}

// Run files a build stopped half-way (a crash, a kill) left behind: "xt" and a number, with no
// extension, in the current directory of the data drive.
void remove_leftover_runs(Session& s) {
  const std::string& prefix = s.file.drive_prefix;
  for (const std::string& name : s.dos.find_files(prefix.substr(0, 2) + "xt*")) {
    bool run =
        name.size() > 2 && (name[0] == 'x' || name[0] == 'X') &&
        (name[1] == 't' || name[1] == 'T') &&
        std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (run) s.dos.remove(prefix.substr(0, 2) + name);
  }
}

// The records were read and none is live: the index is empty, and so exact.
void write_empty_built_index(Session& s) {
  std::fill(index_root(s), index_root(s) + 2 * index_block_size(s), 0);
  set_index_last_block(s, 1);
  set_index_key_count(s, 0);
  if (write_index_file(s)) place_index_window(s);
}

}  // namespace

std::string run_file_path(const Session& s, int r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2s%.2s%d", s.file.drive_prefix.c_str(), "xt", r);
  return buf;
}

int build_index(Session& s) {
  BuildPlan plan;
  bool fits = key_field_of(s, &plan.field);
  plan.order = key_order(s);
  plan.n = index_block_entries(s);
  plan.es = plan.field.length + 2;
  plan.B = index_block_size(s);
  fits = fits && plan.B > 0 && (index_ram_bytes(s) - INDEX_RAM_OVERHEAD) / plan.B >= 3;

  IndexChange change(s.index);
  hold_record_file(s, true);
  remove_leftover_runs(s);
  const std::string& name = s.file.file_name;
  s.areas.index_ram[IH_CURRENT_MARK] = name.size() > 7 ? static_cast<uint8_t>(name[7]) : 0;
  // The build makes a whole new file: no mark of earlier changes is pending on it.
  s.index.marked_on_disk = s.index.mark_unsaved = false;
  int ok = 0;
  if (fits) {
    place_index_window(s);
    plan.capacity = static_cast<long>(plan.n) * s.index.index_window_blocks;
    ok = s.file.record_count > plan.capacity ? external_build(s, plan) : memory_build(s, plan);
  }
  clear_bottom_line(s);
  clear_top_line(s);
  hold_record_file(s, false);

  if (!ok) {
    for (int r : plan.runs) {
      if (s.dos.exists(run_file_path(s, r))) s.dos.remove(run_file_path(s, r));
    }
    if (plan.no_keys) {
      write_empty_built_index(s);
    } else {
      // The index on the disk is the one from before the build; RAM no longer describes it
      // and is not to be trusted until the file is loaded again.
      s.areas.index_ram[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
    }
    set_index_key_count(s, 0);
    report_disk_error(s, 63, "Bad index creation");
    return 0;
  }
  return 1;
}

}  // namespace vorn
