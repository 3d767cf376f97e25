// View/Edit figures, each side a whole process, measured in the same run:
// - a sequential search of 32,700 records of 100 bytes for a criterion that 1 in 100 records
//   meets (VORN in batch mode on the prepared file, a key script that counts the matches and
//   quits, beside the same script without the search), against grep -c over the records as text
//   lines and sqlite3 counting with LIKE on a table of them;
// - an index search for one key and for a range of 300 keys, against sqlite3 with an index on
//   the key;
// - sorting a table of 8,000 records by a text column (this program as the VORN process: it
//   loads the file, fills the table and sorts it as the table view's F6 does; beside the same
//   process without the sort), against GNU sort of those values.
// Every run's result is checked; min, median and max of the runs are printed with the ratios.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "console/console.h"
#include "harness/session_setup.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "storage/record_file.h"
#include "view/table_edit.h"

namespace vorn {
namespace {

using bench::padded;

using bench::le16;
using bench::Stats;
using bench::summary;
using bench::Timing;

constexpr int kRecords = 32700;
constexpr int kRecordSize = 100;
constexpr int kKeyLength = 8;
constexpr int kTable = 8000;
constexpr int kRuns = 31;
constexpr int kWordField = 3;

// SHOP: KEY 'A' 20, CITY 'A' 20, WORD 'A' 6, AMOUNT 'N' 10, NOTE 'A' 42: records of 100 bytes.
std::string form_file() {
  return bench::form_file("SHOP",
                          {{"KEY", 'A', 20},
                           {"CITY", 'A', 20},
                           {"WORD", 'A', 6},
                           {"AMOUNT", 'N', 10},
                           {"NOTE", 'A', 42}},
                          4, 20);
}

struct Row {
  std::string key, city, word, amount;
};

std::vector<Row> rows() {
  std::mt19937 rng(8);
  std::vector<int> order(kRecords);
  for (int i = 0; i < kRecords; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<Row> out;
  char buf[32];
  for (int i = 0; i < kRecords; ++i) {
    Row r;
    std::snprintf(buf, sizeof buf, "K%05d", order[static_cast<size_t>(i)]);
    r.key = buf;
    std::snprintf(buf, sizeof buf, "City%02d", i % 100);
    r.city = buf;
    for (int k = 0; k < 6; ++k) r.word += static_cast<char>('A' + rng() % 26);
    r.amount = std::to_string(i % 1000);
    out.push_back(r);
  }
  return out;
}

std::string record_file(const std::vector<Row>& data) {
  std::string f = padded(le16(kRecordSize) + le16(kRecords) + le16(0), kRecordSize);
  for (const Row& r : data) {
    f += le16(0) + padded(r.key, 20) + padded(r.city, 20) + padded(r.word, 6) +
         padded(r.amount, 10) + padded("note", 42);
  }
  return f;
}

// A bare session on `dir` as C:, over a key script, with the buffers of start-up.
class Bare {
 public:
  Bare(const std::string& dir, const std::string& keys, int table_size) {
    std::string error;
    auto items = parse_key_script(keys, &error);
    terminal_ = std::make_unique<ScriptTerminal>(std::move(*items), nullptr);
    session_ = std::make_unique<Session>(*terminal_);
    Session& s = *session_;
    configure_drives(s.dos, dir, "", {}, &error);
    reset_screen(s);
    console_start(s);
    s.params.table_size = table_size;
    testing::size_buffers(s, 65000, 65000);
    s.areas.record_table.assign(static_cast<size_t>(table_size), 0);
    testing::name_active_file(s, "SHOP");
  }
  Session& s() { return *session_; }

 private:
  std::unique_ptr<ScriptTerminal> terminal_;
  std::unique_ptr<Session> session_;
};

// The files of SHOP and its index on KEY, the records as text lines, the values to sort.
bool prepare(const std::string& dir, const std::vector<Row>& data) {
  bench::write_file(dir + "/SHOP.SCN", form_file());
  bench::write_file(dir + "/SHOP.FIL", record_file(data));
  std::string h =
      std::string("SHOP\0\0\0\0", 8) + le16(1) + le16(kKeyLength) + le16(256) + le16(1) + le16(0);
  bench::write_file(dir + "/SHOP.NDX", h + std::string(2 * 256 * (kKeyLength + 2), '\0'));
  Bare bare(dir, "", 1000);
  Session& s = bare.s();
  if (!load_active_file(s) || !build_index(s)) return false;
  std::string lines, words;
  for (const Row& r : data)
    lines += r.key + "\t" + r.city + "\t" + r.word + "\t" + r.amount + "\tnote\n";
  for (int i = 0; i < kTable; ++i) words += data[static_cast<size_t>(i)].word + "\n";
  bench::write_file(dir + "/records.txt", lines);
  bench::write_file(dir + "/words.txt", words);
  return true;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// VORN in batch mode over a key script (kept in a file of its own); with `expect`, the logged
// screen must say it.
std::function<Timing()> vorn(const std::string& dir, const std::string& binary,
                             const std::string& keys, const std::string& expect) {
  static int scripts = 0;
  const std::string name = "run" + std::to_string(++scripts);
  bench::write_file(dir + "/" + name + ".keys", keys);
  return [=] {
    const std::string log = dir + "/" + name + ".log";
    std::remove(log.c_str());
    Timing ms = bench::run_process(dir, {binary, "--batch", "--play", name + ".keys",
                                         "--screen-log", name + ".log", "-fSHOP"});
    if (!expect.empty() && bench::read_file(log).find(expect) == std::string::npos) return Timing{};
    return ms;
  };
}

std::function<Timing()> peer(const std::string& dir, std::vector<std::string> argv,
                             const std::string& expect, bool c_locale = false) {
  return [=] {
    Timing ms = bench::run_process(dir, argv, c_locale);
    if (!expect.empty() && trim(bench::read_file(dir + "/out.txt")) != expect) return Timing{};
    return ms;
  };
}

// The sort process: loads SHOP, fills the table with records 1 to 8,000 and sorts it by WORD
// ascending, as the table view's F6 and A do, then writes the table's order to order.txt (GNU
// sort writes its output too). With `load_only`, no sort and no output.
int sort_worker(const std::string& dir, bool load_only) {
  Bare bare(dir, "a", kTable);
  Session& s = bare.s();
  if (!load_active_file(s)) return 2;
  for (int i = 0; i < kTable; ++i) s.areas.record_table[static_cast<size_t>(i)] = i + 1;
  if (load_only) return 0;
  if (sort_slot_size(s) - 2 < 6) return 3;
  sort_table(s, kWordField);
  std::string order;
  for (int i = 0; i < kTable; ++i) {
    order += std::to_string(s.areas.record_table[static_cast<size_t>(i)]) + "\n";
  }
  bench::write_file(dir + "/order.txt", order);
  return 0;
}

// The worker's order.txt holds the 8,000 records in ascending order of WORD.
bool sorted_by_word(const std::string& dir, const std::vector<Row>& data) {
  std::istringstream in(bench::read_file(dir + "/order.txt"));
  std::string previous;
  std::vector<bool> seen(kTable + 1, false);
  int n = 0, count = 0;
  while (in >> n) {
    if (n < 1 || n > kTable || seen[static_cast<size_t>(n)]) return false;
    seen[static_cast<size_t>(n)] = true;
    const std::string& word = data[static_cast<size_t>(n - 1)].word;
    if (word < previous) return false;
    previous = word;
    ++count;
  }
  return count == kTable;
}

int benchmarks(const std::string& self) {
  const std::string bin_dir = std::filesystem::path(self).parent_path().string();
  const std::string binary = (std::filesystem::absolute(bin_dir) / "vorn").string();
  bench::Scratch scratch("vorn-view");
  if (!scratch.ok()) return 1;
  const std::string dir = scratch.dir();

  const std::vector<Row> data = rows();
  if (!prepare(dir, data)) {
    std::fprintf(stderr, "view_search: preparing the file failed\n");
    return 1;
  }
  const bool sqlite = bench::have_program("sqlite3");
  if (sqlite) {
    bench::write_file(dir + "/make.sql",
                      "CREATE TABLE t(key TEXT, city TEXT, word TEXT, amount INTEGER, note TEXT);\n"
                      ".mode tabs\n.import records.txt t\nCREATE INDEX t_key ON t(key);\n");
    if (bench::run_process(dir, {"sh", "-c", "sqlite3 shop.db < make.sql"}).wall < 0) return 1;
  }
  const std::string scan_count = std::to_string(kRecords / 100);

  std::vector<std::string> words;
  for (int i = 0; i < kTable; ++i) words.push_back(data[static_cast<size_t>(i)].word);
  std::sort(words.begin(), words.end());
  std::string sorted_words;
  for (const std::string& w : words) sorted_words += w + "\n";

  // Every case is run once a round, so that a machine busy for a while weighs on all alike.
  struct Case {
    const char* what;
    std::function<Timing()> once;
  };
  std::vector<Case> cases = {
      {"VORN start, dialogue, quit (no search)", vorn(dir, binary, "/vs<Esc>qy", "")},
      {"VORN sequential search, CITY = City42",
       vorn(dir, binary, "/vs<Ret>City42<Ret><Ret><F8>1<Ret>n<Snap> nn<Esc>qy",
            "Records retrieved: " + scan_count + ".")},
      {"grep -c City42 (records as text lines)",
       peer(dir, {"grep", "-c", "City42", "records.txt"}, scan_count)},
      {"sqlite3 count(*) WHERE city LIKE 'City42'",
       peer(dir, {"sqlite3", "shop.db", "SELECT count(*) FROM t WHERE city LIKE 'City42';"},
            scan_count)},
      {"VORN index search, KEY = K12345",
       vorn(dir, binary, "/vsK12345<Ret><Ret><F8>1<Ret>n<Snap> n<Esc>qy", "Records retrieved: 1.")},
      {"VORN index search, KEY K10000 to K10299",
       vorn(dir, binary, "/vsK10000<Ret>7K10299<Ret><F8>1<Ret>n<Snap> n<Esc>qy",
            "Records retrieved: 300.")},
      {"sqlite3 indexed key = 'K12345'",
       peer(dir, {"sqlite3", "shop.db", "SELECT count(*) FROM t WHERE key = 'K12345';"}, "1")},
      {"sqlite3 indexed key BETWEEN, 300 keys",
       peer(dir,
            {"sqlite3", "shop.db",
             "SELECT count(*) FROM t WHERE key BETWEEN 'K10000' AND 'K10299';"},
            "300")},
      {"VORN sort process without the sort",
       peer(dir, {self, "--sort-worker", dir, "--load-only"}, "")},
      {"VORN table sort, 8,000 records by WORD",
       [&] {
         std::remove((dir + "/order.txt").c_str());
         const Timing ms = bench::run_process(dir, {self, "--sort-worker", dir});
         return sorted_by_word(dir, data) ? ms : Timing{};
       }},
      {"GNU sort (LC_ALL=C), the 8,000 words",
       [&] {
         std::remove((dir + "/sorted.txt").c_str());
         const Timing ms = bench::run_process(dir, {"sort", "-o", "sorted.txt", "words.txt"}, true);
         return bench::read_file(dir + "/sorted.txt") == sorted_words ? ms : Timing{};
       }},
  };
  if (!sqlite) {
    std::erase_if(cases, [](const Case& c) { return std::strncmp(c.what, "sqlite3", 7) == 0; });
  }
  std::vector<std::vector<Timing>> times(cases.size());
  for (int r = 0; r < kRuns; ++r) {
    for (size_t i = 0; i < cases.size(); ++i) times[i].push_back(cases[i].once());
  }
  auto column = [&](size_t i, bool cpu) {
    std::vector<double> v;
    for (const Timing& t : times[i]) v.push_back(t.wall < 0 ? -1 : cpu ? t.cpu : t.wall);
    return summary(v);
  };
  auto stats = [&](const char* what, bool cpu) {
    for (size_t i = 0; i < cases.size(); ++i) {
      if (std::strcmp(cases[i].what, what) == 0) return column(i, cpu);
    }
    return Stats{0, 0, 0, false};
  };
  bool all_ok = true;
  for (bool cpu : {false, true}) {
    bench::print_header(cpu ? "processor time (user + system), ms"
                            : "wall time of the whole process, ms");
    for (size_t i = 0; i < cases.size(); ++i) bench::print_row(cases[i].what, column(i, cpu));
    const Stats start = stats("VORN start, dialogue, quit (no search)", cpu);
    const Stats scan = stats("VORN sequential search, CITY = City42", cpu);
    const Stats grep = stats("grep -c City42 (records as text lines)", cpu);
    const Stats sql_scan = stats("sqlite3 count(*) WHERE city LIKE 'City42'", cpu);
    const Stats one = stats("VORN index search, KEY = K12345", cpu);
    const Stats range = stats("VORN index search, KEY K10000 to K10299", cpu);
    const Stats sql_one = stats("sqlite3 indexed key = 'K12345'", cpu);
    const Stats sql_range = stats("sqlite3 indexed key BETWEEN, 300 keys", cpu);
    const Stats load = stats("VORN sort process without the sort", cpu);
    const Stats sort = stats("VORN table sort, 8,000 records by WORD", cpu);
    const Stats gnu = stats("GNU sort (LC_ALL=C), the 8,000 words", cpu);
    std::printf("ratios of the medians (below 1: VORN ahead)\n");
    bench::print_ratio("sequential search / grep -c", scan, grep);
    bench::print_ratio("sequential search / sqlite3 LIKE", scan, sql_scan);
    bench::print_ratio("index search, one key / sqlite3", one, sql_one);
    bench::print_ratio("index search, 300 keys / sqlite3", range, sql_range);
    bench::print_ratio("table sort / GNU sort", sort, gnu);
    std::printf(
        "  own share (median with, less without): scan %.2f, one key %.2f, 300 keys %.2f, "
        "sort %.2f ms\n\n",
        scan.median - start.median, one.median - start.median, range.median - start.median,
        sort.median - load.median);
    all_ok = all_ok && scan.ok && grep.ok && one.ok && range.ok && sort.ok && gnu.ok;
  }
  return all_ok ? 0 : 1;
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // --prepare DIR leaves the files in DIR, for looking at a run closer.
  if (argc >= 3 && std::strcmp(argv[1], "--prepare") == 0) {
    return vorn::prepare(argv[2], vorn::rows()) ? 0 : 1;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--sort-worker") == 0) {
    return vorn::sort_worker(argv[2], argc > 3 && std::strcmp(argv[3], "--load-only") == 0);
  }
  std::error_code ec;
  const auto self = std::filesystem::canonical("/proc/self/exe", ec);
  return vorn::benchmarks(ec ? std::string(argv[0]) : self.string());
}
