// The storage path beside its peers, on a file of 32,700 records of 100 bytes (NAME A30 with
// an index on its first 20 characters, QTY N8, NOTE A60) whose names share prefixes and mix
// upper and lower case, in no order:
// - the index build, whole processes both: VORN in batch mode (Create, Index on the loaded
//   file) against LC_ALL=C sort of the same keys, one to a line;
// - 32,700 single inserts into an empty index: in-process both (VORN's insert, one key at a
//   time, against sqlite3's library inserting the rows one by one into an indexed table in one
//   transaction), and whole processes both (a VORN process that loads the file, inserts and
//   saves, against the sqlite3 program running the 32,700 INSERTs in one transaction);
// - adding 1,000 records through the form, whole processes both: VORN in batch mode typing
//   the records into the designed file (made before the clock starts) with the index updated
//   for each record, in batches of 20 and not at all, against the sqlite3 program inserting
//   them into an indexed table in one transaction; and the calls that open or look up a file
//   name while it does so (strace, when it is there), which must not grow with the records;
// - the walk of all 32,700 records in key order against a sequential scan of them, in-process
//   both.
// Every result is checked (counts, and the keys' order where there is one); each figure is
// min, median and max of the runs, in ms, and the ratios are of the medians.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "console/console.h"
#include "harness/session_setup.h"
#include "index/index_file.h"
#include "index/index_search.h"
#include "index/index_update.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/record_file.h"

#ifdef VORN_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace vorn {
namespace {

using bench::le16;
using bench::padded;
using bench::read_file;
using bench::Stats;
using bench::summary;
using bench::Timing;
using bench::write_file;

constexpr int kRecords = 32700;
constexpr int kAdded = 1000;
constexpr int kRecordSize = 100;
constexpr int kNameSize = 30, kQtySize = 8, kNoteSize = 60;
constexpr int kKeyLength = 20;
constexpr int kBlockEntries = 256;
constexpr int kProcessRuns = 21;
constexpr int kInProcessRuns = 7;

struct Row {
  std::string name, qty, note;
};

// Names with shared prefixes, mixed case, leading blanks and equal ones, in a shuffled order.
std::vector<Row> rows(int count) {
  static const char* const kPrefixes[] = {
      "Item ",       "item ",    "ITEM ",     "Bolt hex ", "bolt HEX ",   "Washer ",
      "washer flat", "  Nut ",   "nut lock ", "Screw ",    "SCREW wood ", "Hinge brass ",
      "hinge ",      "Zip tie ", "Anchor ",   "anchor ",   "Bearing 62",  "bearing 62"};
  static const char* const kWords[] = {"steel", "Steel", "STEEL", "zinc", "Brass", "nylon"};
  std::mt19937 rng(2024);
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<Row> out;
  char buf[64];
  for (int i = 0; i < count; ++i) {
    const int k = order[static_cast<size_t>(i)];
    const char* prefix = kPrefixes[static_cast<size_t>(k) % std::size(kPrefixes)];
    const char* word = kWords[static_cast<size_t>(k / 7) % std::size(kWords)];
    // Every tenth name repeats another, so that equal keys occur too.
    int number = k % 10 == 0 ? k / 10 : k;
    std::snprintf(buf, sizeof buf, "%s%05d %s", prefix, number % 100000, word);
    Row r;
    r.name = std::string(buf).substr(0, kNameSize);
    r.qty = std::to_string(k % 9973);
    r.note = "note " + std::to_string(k);
    out.push_back(r);
  }
  return out;
}

// BENCH: NAME 'A' 30 at 2, QTY 'N' 8 at 32, NOTE 'A' 60 at 40.
std::string form_file() {
  return bench::form_file("BENCH", {{"NAME", 'A', 30}, {"QTY", 'N', 8}, {"NOTE", 'A', 60}}, 5, 12);
}

std::string record_bytes(const Row& r) {
  return le16(0) + padded(r.name, kNameSize) + padded(r.qty, kQtySize) + padded(r.note, kNoteSize);
}

std::string record_file(const std::vector<Row>& data) {
  std::string f =
      padded(le16(kRecordSize) + le16(static_cast<unsigned>(data.size())) + le16(0), kRecordSize);
  for (const Row& r : data) f += record_bytes(r);
  return f;
}

// An index on the first 20 characters of NAME for up to 32,700 records, without keys.
std::string empty_index() {
  std::string h = std::string("BENCH\0\0\0", 8) + le16(1) + le16(kKeyLength) + le16(kBlockEntries) +
                  le16(1) + le16(0);
  return h + std::string(2 * kBlockEntries * (kKeyLength + 2), '\0');
}

// A session on `dir` as C: over a key script, with the buffers of start-up (65,000 bytes of
// index RAM and of file RAM, the most the automatic sizes give).
class Bare {
 public:
  explicit Bare(const std::string& dir) {
    std::string error;
    auto items = parse_key_script("", &error);
    terminal_ = std::make_unique<ScriptTerminal>(std::move(*items), nullptr);
    session_ = std::make_unique<Session>(*terminal_);
    Session& s = *session_;
    configure_drives(s.dos, dir, "", {}, &error);
    reset_screen(s);
    console_start(s);
    testing::size_buffers(s, 65000, 65000);
    testing::name_active_file(s, "BENCH");
  }
  Session& s() { return *session_; }

 private:
  std::unique_ptr<ScriptTerminal> terminal_;
  std::unique_ptr<Session> session_;
};

// The index file as stored holds every record once, its keys in key order, its header counting
// `count` keys and not marked.
bool index_file_sound(const std::string& ndx, int count) {
  if (ndx.size() < 18) return false;
  auto u16 = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(ndx[at]) | static_cast<uint8_t>(ndx[at + 1]) << 8);
  };
  const int k = u16(10), n = u16(12), e = u16(14);
  if (ndx[7] == '*' || u16(16) != count || k != kKeyLength) return false;
  const long es = k + 2, B = n * es;
  if (static_cast<long>(ndx.size()) < 18 + (e + 1) * B) return false;
  KeyOrder order;
  order.length = k;
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(ndx.data());
  const uint8_t* previous = nullptr;
  int total = 0;
  for (int i = 0; i < e; ++i) {
    int blk = u16(static_cast<size_t>(18 + i * es + k));
    if (blk < 1 || blk > e) return count == 0;
    const uint8_t* block = base + 18 + blk * B;
    for (int j = 0; j < n; ++j) {
      const uint8_t* entry = block + j * es;
      int number = entry[k] | entry[k + 1] << 8;
      if (number == 0) break;
      if (number > count || seen[static_cast<size_t>(number)]) return false;
      seen[static_cast<size_t>(number)] = true;
      if (previous && order(previous, entry) > 0) return false;
      previous = entry;
      ++total;
    }
  }
  return total == count;
}

uint16_t header_count(const std::string& fil) {
  return fil.size() < 4 ? 0
                        : static_cast<uint16_t>(static_cast<uint8_t>(fil[2]) |
                                                static_cast<uint8_t>(fil[3]) << 8);
}

// ---- in-process figures ----

// 32,700 single inserts into the empty index of the loaded file, and the end-of-task save.
double vorn_inserts(const std::string& dir, const std::vector<Row>& data) {
  write_file(dir + "/BENCH.NDX", empty_index());
  Bare bare(dir);
  Session& s = bare.s();
  if (!load_active_file(s)) return -1;
  std::vector<std::string> records;
  for (const Row& r : data) records.push_back(record_bytes(r));
  double ms = bench::time_in_process([&] {
    for (int n = 1; n <= kRecords; ++n) {
      const auto* record =
          reinterpret_cast<const uint8_t*>(records[static_cast<size_t>(n - 1)].data());
      if (index_insert(s, n, record) != 1) return false;
    }
    return save_index_changes(s) == 1;
  });
  return index_file_sound(read_file(dir + "/BENCH.NDX"), kRecords) ? ms : -1;
}

#ifdef VORN_BENCH_SQLITE
double sqlite_inserts(const std::string& dir, const std::vector<Row>& data) {
  const std::string path = dir + "/inserts.db";
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  sqlite3_exec(db,
               "CREATE TABLE t(name TEXT, qty INTEGER, note TEXT); CREATE INDEX t_name ON t(name);",
               nullptr, nullptr, nullptr);
  double ms = bench::time_in_process([&] {
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr) !=
            SQLITE_OK) {
      return false;
    }
    bool ok = true;
    for (const Row& r : data) {
      sqlite3_bind_text(insert, 1, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 2, std::atoi(r.qty.c_str()));
      sqlite3_bind_text(insert, 3, r.note.c_str(), static_cast<int>(r.note.size()), SQLITE_STATIC);
      ok = ok && sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  });
  sqlite3_stmt* count = nullptr;
  int rows_there = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    rows_there = sqlite3_column_int(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return rows_there == kRecords ? ms : -1;
}
#endif

// The walk of every record in key order ("*", as View/Edit walks it, each record read), and a
// sequential scan reading every record through the record window; both count what they saw.
// Each runs in a session of its own, timed from the moment the file is loaded and held, so
// that both find the record file's map new, as a user's first walk or scan after a load does
// (the walk used to go first and pay for mapping the pages the scan then found mapped).
struct WalkAndScan {
  double walk = -1, scan = -1;
};

double walk_once(const std::string& dir) {
  Bare bare(dir);
  Session& s = bare.s();
  if (!load_active_file(s)) return -1;
  // As View/Edit walks the index: a record outside the window is read alone, unless it lies
  // in a run of records the block needs.
  s.file.single_record_mode = true;
  KeyField field;
  if (!key_field_of(s, &field)) return -1;
  KeyOrder order = key_order(s);
  std::vector<uint8_t> values(2 * (kRecordSize + 2), 0);
  values[2] = '*';
  IndexSearch q;
  q.search_values = values.data();
  q.code = -1;
  int found = 0;
  bool ascending = true;
  std::vector<uint8_t> previous(static_cast<size_t>(kKeyLength)), key(previous.size());
  q.deliver = [&](int, uint8_t* record, int) {
    make_key(field, record, key.data());
    if (found > 0 && order(previous.data(), key.data()) > 0) ascending = false;
    previous = key;
    ++found;
    return 1;
  };
  hold_record_file(s, true);
  double ms = bench::time_in_process([&] { return index_search(s, q) == 1; });
  if (found != kRecords || !ascending) ms = -1;
  s.file.single_record_mode = false;
  hold_record_file(s, false);
  return ms;
}

double scan_once(const std::string& dir) {
  Bare bare(dir);
  Session& s = bare.s();
  if (!load_active_file(s)) return -1;
  KeyField field;
  if (!key_field_of(s, &field)) return -1;
  KeyOrder order = key_order(s);
  std::vector<uint8_t> previous(static_cast<size_t>(kKeyLength)), key(previous.size());
  // The scan hands each record to the same work as the walk's consumer does (its key made and
  // compared with the one before), so that both sides do alike per record.
  long live = 0;
  int unordered = 0;
  hold_record_file(s, true);
  double ms = bench::time_in_process([&] {
    for (int n = 1; n <= s.file.record_count; ++n) {
      const uint8_t* record = read_record(s, n, false);
      if (!record) return false;
      if (get_u16(record) != 0) continue;
      make_key(field, record, key.data());
      if (live > 0 && order(previous.data(), key.data()) > 0) ++unordered;
      previous = key;
      ++live;
    }
    return true;
  });
  if (live != kRecords || unordered < 0) ms = -1;
  hold_record_file(s, false);
  return ms;
}

WalkAndScan walk_and_scan(const std::string& dir) {
  WalkAndScan out;
  out.walk = walk_once(dir);
  out.scan = scan_once(dir);
  return out;
}

// ---- the VORN process that inserts (a whole process, like the sqlite3 program) ----

int insert_worker(const std::string& dir) {
  std::vector<Row> data = rows(kRecords);
  Bare bare(dir);
  Session& s = bare.s();
  if (!load_active_file(s)) return 2;
  for (int n = 1; n <= kRecords; ++n) {
    std::string record = record_bytes(data[static_cast<size_t>(n - 1)]);
    if (index_insert(s, n, reinterpret_cast<const uint8_t*>(record.data())) != 1) return 3;
  }
  return save_index_changes(s) == 1 ? 0 : 4;
}

// ---- whole processes ----

std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The rows as INSERTs, committed every `per_commit` rows (0: all in one transaction).
std::string insert_statements(const std::vector<Row>& data, size_t per_commit = 0) {
  std::string sql = "BEGIN;\n";
  for (size_t i = 0; i < data.size(); ++i) {
    const Row& r = data[i];
    if (per_commit > 0 && i > 0 && i % per_commit == 0) sql += "COMMIT;\nBEGIN;\n";
    sql +=
        "INSERT INTO t VALUES(" + sql_text(r.name) + "," + r.qty + "," + sql_text(r.note) + ");\n";
  }
  return sql + "COMMIT;\n";
}

const char* kCreateTable =
    "CREATE TABLE t(name TEXT, qty INTEGER, note TEXT); CREATE INDEX t_name ON t(name);";

// The records typed into the form: NAME, QTY, NOTE and F10 each.
std::string typed(const std::vector<Row>& data) {
  std::string keys;
  for (const Row& r : data) keys += r.name + "<Ret>" + r.qty + "<Ret>" + r.note + "<F10>\n";
  return keys;
}

struct Case {
  std::string what;
  std::function<Timing()> once;
  std::vector<Timing> times = {};
};

// The system calls of a process, by name, as strace counts them; empty when strace cannot be
// run.
std::map<std::string, long> system_calls(const std::string& dir,
                                         const std::vector<std::string>& argv) {
  std::map<std::string, long> calls;
  if (!bench::have_program("strace")) return calls;
  std::vector<std::string> traced = {"strace", "-f", "-c", "-o", dir + "/strace.txt"};
  traced.insert(traced.end(), argv.begin(), argv.end());
  if (bench::run_process(dir, traced).wall < 0) return calls;
  std::istringstream in(read_file(dir + "/strace.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() < 5 || w.back() == "total") continue;
    calls[w.back()] += std::atol(w[3].c_str());
  }
  return calls;
}

// How many of those calls have one of `names`.
long calls_named(const std::map<std::string, long>& calls, const std::set<std::string>& names) {
  long total = 0;
  for (const auto& [name, n] : calls) total += names.count(name) ? n : 0;
  return total;
}

// The calls that open or look up a file by name, and the calls that write.
const std::set<std::string> kNameCalls = {"open",       "openat",  "stat",   "lstat",
                                          "newfstatat", "statx",   "access", "faccessat",
                                          "getdents64", "readlink"};
const std::set<std::string> kWriteCalls = {"write", "pwrite64", "writev", "pwritev", "pwritev2"};

int benchmarks(const std::string& self, const std::string& kept_dir) {
  const std::string bin_dir = std::filesystem::path(self).parent_path().string();
  const std::string vorn = (std::filesystem::absolute(bin_dir) / "vorn").string();
  bench::Scratch scratch("vorn-storage");
  if (!scratch.ok()) return 1;
  const std::string dir = kept_dir.empty() ? scratch.dir() : kept_dir;
  const bool sqlite = bench::have_program("sqlite3");

  // The full file, its index built by VORN itself (in-process figures and the walk).
  const std::vector<Row> data = rows(kRecords);
  const std::string full_dir = dir + "/full";
  std::filesystem::create_directory(full_dir);
  write_file(full_dir + "/BENCH.SCN", form_file());
  write_file(full_dir + "/BENCH.FIL", record_file(data));
  write_file(full_dir + "/BENCH.NDX", empty_index());
  {
    std::string keys;
    for (const Row& r : data) keys += padded(r.name, kKeyLength).c_str() + std::string("\n");
    write_file(full_dir + "/keys.txt", keys);
  }
  // The same records stored in key order (as a load from a sorted text file stores them).
  const std::string sorted_dir = dir + "/sorted";
  std::filesystem::create_directory(sorted_dir);
  {
    std::vector<Row> in_order = data;
    KeyOrder by_name;
    by_name.length = kNameSize;
    std::stable_sort(in_order.begin(), in_order.end(), [&](const Row& a, const Row& b) {
      std::string x = padded(a.name, kNameSize), y = padded(b.name, kNameSize);
      return by_name(reinterpret_cast<const uint8_t*>(x.data()),
                     reinterpret_cast<const uint8_t*>(y.data())) < 0;
    });
    write_file(sorted_dir + "/BENCH.SCN", form_file());
    write_file(sorted_dir + "/BENCH.FIL", record_file(in_order));
    write_file(sorted_dir + "/BENCH.NDX", empty_index());
  }
  // The empty designed file the records are added to.
  const std::string empty_dir = dir + "/empty";
  std::filesystem::create_directory(empty_dir);
  write_file(empty_dir + "/BENCH.SCN", form_file());
  write_file(empty_dir + "/BENCH.FIL", record_file({}));
  write_file(empty_dir + "/BENCH.NDX", empty_index());
  const std::vector<Row> added(data.begin(), data.begin() + kAdded);
  const std::string add_dir = dir + "/add";
  auto fresh_add_dir = [&] {
    std::error_code ec;
    std::filesystem::remove_all(add_dir, ec);
    std::filesystem::copy(empty_dir, add_dir);
  };

  write_file(dir + "/build.keys", "/ciBENCH<Ret>nqy");
  write_file(dir + "/quit.keys", "qy");
  const std::string records = typed(added);
  write_file(dir + "/add1.keys", "/an" + records + "<F10>qy");
  write_file(dir + "/add20.keys", "/su20<Ret>/an" + records + "<F10>qy");
  // Files brought up to date every 99 records, the most the file update mode allows.
  write_file(dir + "/add99.keys", "/su1<Ret>99<Ret>/an" + records + "<F10>qy");
  write_file(dir + "/add0.keys", "/su0<Ret>/an" + records + "<F10>qy");
  if (sqlite) {
    write_file(dir + "/inserts.sql", insert_statements(data));
    write_file(dir + "/add.sql", insert_statements(added));
    // VORN brings its files up to date (a flush to the disk) every 20 records, its file update
    // mode at start: the same durability points for the peer.
    write_file(dir + "/add20.sql", insert_statements(added, 20));
    if (bench::run_process(dir, {"sqlite3", dir + "/empty.db", kCreateTable}).wall < 0) return 1;
  }

  auto vorn_in = [&](const std::string& keys) {
    return std::vector<std::string>{vorn, "--batch", "--play", dir + "/" + keys, "-fBENCH"};
  };
  auto add_case = [&](const std::string& keys, bool indexed) {
    return [&, keys, indexed] {
      fresh_add_dir();
      Timing t = bench::run_process(add_dir, vorn_in(keys));
      const std::string fil = read_file(add_dir + "/BENCH.FIL");
      bool ok = header_count(fil) == kAdded && fil.size() == (kAdded + 1) * kRecordSize;
      if (indexed) ok = ok && index_file_sound(read_file(add_dir + "/BENCH.NDX"), kAdded);
      if (!ok) t.wall = -1;
      return t;
    };
  };
  auto sqlite_run = [&](const std::string& db, const std::string& sql, int rows_expected) {
    return [&, db, sql, rows_expected] {
      std::filesystem::copy_file(dir + "/empty.db", dir + "/" + db,
                                 std::filesystem::copy_options::overwrite_existing);
      Timing t = bench::run_process(dir, {"sqlite3", db, ".read " + sql});
      bench::run_process(dir, {"sqlite3", db, "SELECT count(*) FROM t;"});
      if (std::atoi(read_file(dir + "/out.txt").c_str()) != rows_expected) t.wall = -1;
      return t;
    };
  };

  // --prepare DIR: the files and scripts are left in DIR, for looking at a run closer.
  if (!kept_dir.empty()) {
    fresh_add_dir();
    return 0;
  }

  std::vector<Case> cases;
  cases.push_back({"VORN start, load the 32,700 records, quit",
                   [&] { return bench::run_process(full_dir, vorn_in("quit.keys")); }});
  cases.push_back({"VORN index build, 32,700 keys (Create, Index)", [&] {
                     write_file(full_dir + "/BENCH.NDX", empty_index());
                     Timing t = bench::run_process(full_dir, vorn_in("build.keys"));
                     if (!index_file_sound(read_file(full_dir + "/BENCH.NDX"), kRecords)) {
                       t.wall = -1;
                     }
                     return t;
                   }});
  cases.push_back(
      {"LC_ALL=C sort of the 32,700 keys", [&] {
         std::remove((full_dir + "/sorted.txt").c_str());
         Timing t = bench::run_process(full_dir, {"sort", "-o", "sorted.txt", "keys.txt"}, true);
         std::string sorted = read_file(full_dir + "/sorted.txt");
         if (std::count(sorted.begin(), sorted.end(), '\n') != kRecords) t.wall = -1;
         return t;
       }});
  // The build makes its index durable (the file and its directory flushed) before it counts as
  // done; sort does neither. The same flushes after the sort, through a shell (one process
  // more for the shell and one for sync):
  cases.push_back(
      {"sh: LC_ALL=C sort of the keys, then sync of its output", [&] {
         std::remove((full_dir + "/sorted.txt").c_str());
         Timing t = bench::run_process(
             full_dir, {"sh", "-c", "sort -o sorted.txt keys.txt && exec sync sorted.txt ."}, true);
         std::string sorted = read_file(full_dir + "/sorted.txt");
         if (std::count(sorted.begin(), sorted.end(), '\n') != kRecords) t.wall = -1;
         return t;
       }});
  cases.push_back({"VORN process: 32,700 single index inserts", [&] {
                     write_file(full_dir + "/BENCH.NDX", empty_index());
                     Timing t = bench::run_process(full_dir, {self, "--insert-worker", full_dir});
                     if (!index_file_sound(read_file(full_dir + "/BENCH.NDX"), kRecords)) {
                       t.wall = -1;
                     }
                     return t;
                   }});
  if (sqlite) {
    cases.push_back({"sqlite3 program: 32,700 INSERTs, indexed, one transaction",
                     sqlite_run("inserts.db", "inserts.sql", kRecords)});
  }
  cases.push_back({"VORN start, load the empty file, quit", [&] {
                     fresh_add_dir();
                     return bench::run_process(add_dir, vorn_in("quit.keys"));
                   }});
  cases.push_back(
      {"VORN add 1,000 records, index mode 1 (each record)", add_case("add1.keys", true)});
  cases.push_back(
      {"VORN add 1,000 records, index mode 20 (batches)", add_case("add20.keys", true)});
  cases.push_back({"VORN add 1,000 records, index mode 0 (none)", add_case("add0.keys", false)});
  cases.push_back(
      {"VORN add 1,000 records, mode 1, files updated every 99", add_case("add99.keys", true)});
  if (sqlite) {
    cases.push_back({"sqlite3 program: 1,000 INSERTs, indexed, one transaction",
                     sqlite_run("add.db", "add.sql", kAdded)});
    cases.push_back({"sqlite3 program: 1,000 INSERTs, indexed, a commit every 20",
                     sqlite_run("add20.db", "add20.sql", kAdded)});
  }
  // The build leaves the full file with its index for the in-process walk.
  // Each round starts one case further on, so that no figure always comes right after the
  // same other one: what a case leaves the system to do (its journal commit, the removal of
  // the files of the one before) then falls on every case alike.
  for (int r = 0; r < kProcessRuns; ++r) {
    for (size_t j = 0; j < cases.size(); ++j) {
      Case& c = cases[(j + static_cast<size_t>(r)) % cases.size()];
      c.times.push_back(c.once());
    }
  }
  auto stats = [&](const std::string& what, bool cpu) {
    for (const Case& c : cases) {
      if (c.what != what) continue;
      std::vector<double> v;
      for (const Timing& t : c.times) v.push_back(t.wall < 0 ? -1 : cpu ? t.cpu : t.wall);
      return summary(v);
    }
    return Stats{};
  };

  // In-process figures, the runs of both sides taken in turn.
  std::vector<double> vi, si, walk, scan;
  for (int r = 0; r < kInProcessRuns; ++r) {
    vi.push_back(vorn_inserts(full_dir, data));
#ifdef VORN_BENCH_SQLITE
    si.push_back(sqlite_inserts(dir, data));
#endif
  }
  // The index built again for the walk (the inserts left one too, in insertion order).
  bench::run_process(full_dir, vorn_in("build.keys"));
  bench::run_process(sorted_dir, vorn_in("build.keys"));
  std::vector<double> sorted_walk, sorted_scan;
  for (int r = 0; r < kInProcessRuns; ++r) {
    WalkAndScan w = walk_and_scan(full_dir);
    walk.push_back(w.walk);
    scan.push_back(w.scan);
    WalkAndScan o = walk_and_scan(sorted_dir);
    sorted_walk.push_back(o.walk);
    sorted_scan.push_back(o.scan);
  }

  bool all_ok = true;
  for (bool cpu : {false, true}) {
    bench::print_header(cpu ? "whole processes, processor time (user + system), ms"
                            : "whole processes, wall time, ms");
    for (const Case& c : cases) {
      Stats st = stats(c.what, cpu);
      bench::print_row(c.what, st);
      all_ok = all_ok && st.ok;
    }
    std::printf("ratios of the medians\n");
    bench::print_ratio("index build / sort",
                       stats("VORN index build, 32,700 keys (Create, Index)", cpu),
                       stats("LC_ALL=C sort of the 32,700 keys", cpu), 1.0);
    bench::print_ratio("index build / sort then sync (both flushed)",
                       stats("VORN index build, 32,700 keys (Create, Index)", cpu),
                       stats("sh: LC_ALL=C sort of the keys, then sync of its output", cpu));
    bench::print_ratio("32,700 inserts, VORN process / sqlite3 program",
                       stats("VORN process: 32,700 single index inserts", cpu),
                       stats("sqlite3 program: 32,700 INSERTs, indexed, one transaction", cpu),
                       2.0);
    const Stats add1 = stats("VORN add 1,000 records, index mode 1 (each record)", cpu);
    const Stats add20 = stats("VORN add 1,000 records, index mode 20 (batches)", cpu);
    bench::print_ratio("add 1,000, mode 1 / sqlite3 program", add1,
                       stats("sqlite3 program: 1,000 INSERTs, indexed, one transaction", cpu), 1.5);
    bench::print_ratio("add 1,000, files updated every 99 / sqlite3 program",
                       stats("VORN add 1,000 records, mode 1, files updated every 99", cpu),
                       stats("sqlite3 program: 1,000 INSERTs, indexed, one transaction", cpu));
    bench::print_ratio("add 1,000, mode 1 / sqlite3 committing every 20 (same flushes)", add1,
                       stats("sqlite3 program: 1,000 INSERTs, indexed, a commit every 20", cpu));
    bench::print_ratio("add 1,000, mode 20 / mode 1 (goal: below 1)", add20, add1);
    const Stats start = stats("VORN start, load the empty file, quit", cpu);
    if (add1.ok && start.ok) {
      std::printf(
          "  the records' own share (median less start, load, quit): mode 1 %.2f ms, "
          "mode 20 %.2f ms\n",
          add1.median - start.median, add20.median - start.median);
    }
    std::printf("\n");
  }

  bench::print_header("in-process, wall time, ms");
  const Stats vis = summary(vi), wal = summary(walk), sca = summary(scan);
  bench::print_row("VORN: 32,700 single index inserts, then the save", vis);
#ifdef VORN_BENCH_SQLITE
  const Stats sis = summary(si);
  bench::print_row("sqlite3 library: 32,700 inserts, indexed, one transaction", sis);
#else
  const Stats sis{};
  bench::print_row("sqlite3 library: not built (no sqlite3.h)", sis);
#endif
  bench::print_row("VORN: walk of all 32,700 records in key order", wal);
  bench::print_row("VORN: sequential scan of all 32,700 records", sca);
  const Stats owal = summary(sorted_walk), osca = summary(sorted_scan);
  bench::print_row("the same, records stored in key order: walk", owal);
  bench::print_row("the same, records stored in key order: scan", osca);
  std::printf("ratios of the medians\n");
  bench::print_ratio("32,700 inserts, VORN / sqlite3 library", vis, sis, 2.0);
  bench::print_ratio("walk in key order / sequential scan", wal, sca, 3.0);
  bench::print_ratio("walk / scan, records stored in key order", owal, osca, 3.0);
  all_ok = all_ok && vis.ok && wal.ok && sca.ok && owal.ok && osca.ok;

  fresh_add_dir();
  const std::map<std::string, long> adding = system_calls(add_dir, vorn_in("add1.keys"));
  fresh_add_dir();
  const std::map<std::string, long> idle = system_calls(add_dir, vorn_in("quit.keys"));
  if (!adding.empty() && !idle.empty()) {
    // 1,000 records in runs of 20: 50 tasks.
    const long names = calls_named(adding, kNameCalls) - calls_named(idle, kNameCalls);
    const long writes = calls_named(adding, kWriteCalls) - calls_named(idle, kWriteCalls);
    std::printf(
        "\nopens and name lookups (strace): start, load, quit %ld; adding 1,000 records "
        "%ld more, %.2f a record, %.1f a task of 20 records\n",
        calls_named(idle, kNameCalls), names, names / 1000.0, names / 50.0);
    std::printf("writes (strace): adding 1,000 records %ld, %.2f a record\n", writes,
                writes / 1000.0);
  }
  return all_ok ? 0 : 1;
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--walk-only") == 0) {
    // For a profiler: the walk and the scan of a prepared file, again and again.
    for (int i = 0; i < 50; ++i) vorn::walk_and_scan(argv[2]);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--insert-worker") == 0) {
    return vorn::insert_worker(argv[2]);
  }
  std::error_code ec;
  const auto self = std::filesystem::canonical("/proc/self/exe", ec);
  const std::string kept = argc >= 3 && std::strcmp(argv[1], "--prepare") == 0 ? argv[2] : "";
  return vorn::benchmarks(ec ? std::string(argv[0]) : self.string(), kept);
}
