// Index figures on a file of 32,700 live records of 100 bytes with a 20-character text key and
// 65,000 bytes of index RAM: the external build, the in-memory build at the largest file it
// takes, 32,700 single inserts into an empty index and a walk over every key, each as the median
// of a few runs, beside GNU sort on the same keys (one to a line) measured in the same run.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "harness/session_setup.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "index/index_search.h"
#include "index/index_update.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/file_names.h"
#include "storage/record_file.h"

namespace vorn {
namespace {

// Builds a synthetic record file and its index in a temporary directory, then times the index
// operations on it and a system sort of the same keys. Bench owns the directory and a session on
// it, while run() goes through the phases in order and prints the table at the end. The order
// matters, because the walk reads the index that the external build left, and the inserts reload
// the file to get back to an empty one. The phases share one success flag that is tested after
// each, so a wrong key count or a failed command ends the program with status 1 before a figure is
// printed.
constexpr int kRecords = 32700;
constexpr int kRecordSize = 100;
constexpr int kKeyLength = 20;
constexpr int kIndexRam = 65000;

std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// BENCH with NAME ('A', 20 bytes at 2) and NOTES ('A', 78 bytes at 22): records of 100 bytes.
std::string form_file() {
  // Each entry takes 30 bytes: page 2, name 14, a zero, the type, and six words of 2. A name
  // longer than 14 would make the subtraction wrap around.
  auto entry = [](unsigned page, const std::string& name, char type, unsigned size,
                  unsigned offset) {
    std::string e = le16(page) + name + std::string(14 - name.size(), '\0') + '\0' + type;
    return e + le16(5) + le16(5) + le16(12) + le16(5) + le16(size) + le16(offset);
  };
  // 137 is 16 header bytes plus (3 + 1) * 30 plus 1, so it changes with the number of fields, as
  // does the 240 below, which is (3 + 1) * 60.
  std::string f = std::string("BENCH\0\0\0", 8) + le16(3) + le16(14) + le16(137) + le16(0);
  f += entry(1, "", 'N', 2, 0) + entry(1, "NAME", 'A', 20, 2) + entry(1, "NOTES", 'A', 78, 22);
  f += std::string(30, '\0') + '\0' + std::string(240, '\0');
  return f;
}

std::vector<std::string> random_keys(int count) {
  // The fixed seed gives the same keys on each run, so figures from different runs rest on the
  // same data.
  std::mt19937 rng(2024);
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    std::string key(kKeyLength, ' ');
    for (char& c : key) c = static_cast<char>('A' + rng() % 26);
    keys.push_back(key);
  }
  return keys;
}

std::string record_file(const std::vector<std::string>& keys, int count) {
  std::string f = le16(kRecordSize) + le16(static_cast<unsigned>(count)) + le16(0);
  // The header is filled up to a whole record, so record n starts at byte n * 100, counting from
  // 1.
  f.resize(kRecordSize, '\0');
  for (int i = 0; i < count; ++i) {
    // The status word of 0 marks a live record; the 20-byte key then lands at offset 2 and the
    // note at 22, where the form puts NAME and NOTES.
    std::string r = le16(0) + keys[static_cast<size_t>(i)] + "notes";
    r.resize(kRecordSize, '\0');
    f += r;
  }
  return f;
}

// A session on a temporary C: holding BENCH, with the buffers sized as the start-up sizes them.
class Bench {
 public:
  Bench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) abort();
    dir_ = buf.data();
    std::string error;
    auto items = parse_key_script("", &error);
    terminal_ = std::make_unique<ScriptTerminal>(std::move(*items), nullptr);
    session_ = std::make_unique<Session>(*terminal_);
    Session& s = *session_;
    configure_drives(s.dos, dir_, "", {}, &error);
    reset_screen(s);
    console_start(s);
    testing::size_buffers(s, 20000, kIndexRam);
    testing::name_active_file(s, "BENCH");
  }
  ~Bench() {
    // The session goes first, while its directory still exists.
    session_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Session& s() { return *session_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }

  // Loads a file of `count` records with an empty index of 256 entries per block on NAME.
  bool load(const std::vector<std::string>& keys, int count) {
    write("BENCH.SCN", form_file());
    write("BENCH.FIL", record_file(keys, count));
    Session& s = *session_;
    std::string h =
        std::string("BENCH\0\0\0", 8) + le16(1) + le16(kKeyLength) + le16(256) + le16(1) + le16(0);
    std::fill(s.areas.index_ram.begin(), s.areas.index_ram.end(), 0);
    std::copy(h.begin(), h.end(), s.areas.index_ram.begin());
    // One block is 256 entries of 22 bytes (key plus a 2-byte number), 5,632 bytes; the file gets
    // its 18-byte header and two zeroed blocks, 11,264 bytes.
    long B = 256L * (kKeyLength + 2);
    write("BENCH.NDX", h + std::string(static_cast<size_t>(2 * B), '\0'));
    return load_active_file(s) && !s.file.index_name.empty();
  }

 private:
  std::string dir_;
  std::unique_ptr<ScriptTerminal> terminal_;
  std::unique_ptr<Session> session_;
};

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so the caller's order stays. The vector must not be empty; with 5 runs the result
// is element 2 after sorting.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double median_of(int runs, const std::function<double()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(run());
  return median(times);
}

int fail(const char* what) {
  std::fprintf(stderr, "index_bench: %s failed\n", what);
  return 1;
}

int run() {
  std::vector<std::string> keys = random_keys(kRecords);
  Bench bench;
  Session& s = bench.s();
  if (!bench.load(keys, kRecords)) return fail("loading the file");
  // Counts the 5,632-byte blocks that fit in index RAM, less two. With an overhead of up to 3,048
  // bytes that is 11 - 2 = 9 blocks, so fits is 2,304.
  int window = (kIndexRam - INDEX_RAM_OVERHEAD) / (256 * (kKeyLength + 2)) - 2;
  int fits = 256 * window;  // the most records the in-memory build takes

  bool ok = true;
  double external = median_of(5, [&] {
    // After a failure the remaining builds are skipped and return almost at once, but the check
    // below discards that median.
    return seconds([&] { ok = ok && build_index(s) && index_key_count(s) == kRecords; });
  });
  if (!ok) return fail("the external build");

  double walk = median_of(5, [&] {
    std::vector<uint8_t> values(2 * (kRecordSize + 2), 0);
    // Byte 2 is where NAME starts in a record, so the star stands as the search value for the key
    // field.
    values[2] = '*';
    IndexSearch q;
    q.search_values = values.data();
    q.code = -1;
    int found = 0;
    // Counts the record and returns 1; the total is compared with kRecords after the clock stops.
    q.deliver = [&](int, uint8_t*, int) { return ++found, 1; };
    load_index(s);
    hold_record_file(s, true);
    s.file.single_record_mode = true;
    // Only the search is timed: loading the index and holding the file come before it, and the two
    // settings are undone after it.
    double t = seconds([&] { index_search(s, q); });
    s.file.single_record_mode = false;
    hold_record_file(s, false);
    ok = ok && found == kRecords;
    return t;
  });
  if (!ok) return fail("the walk");

  double inserts = median_of(3, [&] {
    // Reloading before each run puts the empty index back; otherwise the keys of the last phase or
    // run would still be there.
    if (!bench.load(keys, kRecords)) ok = false;
    std::vector<std::vector<uint8_t>> records;
    for (int n = 1; n <= kRecords; ++n) {
      const uint8_t* r = read_record(s, n, false);
      // The records are copied out beforehand, so the timed loop doesn't include reading them.
      records.emplace_back(r, r + kRecordSize);
    }
    double t = seconds([&] {
      for (int n = 1; n <= kRecords && ok; ++n) {
        ok = index_insert(s, n, records[static_cast<size_t>(n - 1)].data()) == 1;
      }
      // The save is inside the clock, so the figure covers writing the changes out as well as the
      // inserts.
      save_index_changes(s);
    });
    ok = ok && index_key_count(s) == kRecords;
    return t;
  });
  if (!ok) return fail("the inserts");

  // A second session with its own directory holds just the first `fits` keys, leaving the large
  // file alone.
  Bench small;
  if (!small.load(keys, fits)) return fail("loading the in-memory file");
  double in_memory = median_of(5, [&] {
    return seconds(
        [&] { ok = ok && build_index(small.s()) && index_key_count(small.s()) == fits; });
  });
  if (!ok) return fail("the in-memory build");

  {
    // The inner scope closes the stream, so the keys are flushed to disk before sort reads them.
    std::ofstream out(bench.path("keys.txt"));
    for (const std::string& k : keys) out << k << '\n';
  }
  std::string command =
      "LC_ALL=C sort -o '" + bench.path("sorted.txt") + "' '" + bench.path("keys.txt") + "'";
  double sort = median_of(5, [&] {
    // The time includes starting the shell and the sort process, whereas the index figures are
    // taken inside this process.
    return seconds([&] {
      if (std::system(command.c_str()) != 0) ok = false;
    });
  });
  if (!ok) return fail("GNU sort");

  std::printf("%-44s %10s %12s\n", "operation", "median ms", "per record");
  auto line = [](const char* what, double t, int count) {
    // t is in seconds: 0.0327 for 32,700 records prints as 32.7 ms and 1.00 us per record.
    std::printf("%-44s %10.1f %10.2f us\n", what, t * 1000, t * 1e6 / count);
  };
  line("external build, 32700 records", external, kRecords);
  char what[64];
  std::snprintf(what, sizeof what, "in-memory build, %d records (largest)", fits);
  line(what, in_memory, fits);
  line("32700 single inserts into an empty index", inserts, kRecords);
  line("walk of every key (\"*\"), records read", walk, kRecords);
  line("GNU sort of the same keys, one to a line", sort, kRecords);
  std::printf("external build / GNU sort: %.2f\n", external / sort);
  return 0;
}

}  // namespace
}  // namespace vorn

int main() {
  return vorn::run();
}
