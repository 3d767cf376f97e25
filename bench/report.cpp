// A line report with sub-totals and statistics over 32,700 records of 100 bytes written to a
// disk file, as a whole process (the program in batch mode, from start-up to quit), beside
// sqlite3 producing the same grouped sums with GROUP BY into a file and awk summing the same
// columns of a text export, in the same run: 21 interleaved rounds (each round runs the three
// once, so a busy moment of the machine falls on all of them), min, median and max of the wall
// time and the median processor time of each, the results checked against each other, and the
// ratios.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "reports/report_forms.h"
#include "session.h"
#include "storage/active_file.h"

namespace vorn {
namespace {

using bench::le16;
using bench::padded;

constexpr int kRecords = 32700;
constexpr int kRecordSize = 100;
constexpr int kRegions = 20;
constexpr int kRounds = 21;

// BENCH: REGION (A 10), ITEM (A 20), QTY (N 6), PRICE (N 10), NOTE (A 52): 100 bytes.
std::string form_file() {
  struct F {
    const char* name;
    char type;
    unsigned size;
  };
  const F fields[] = {{"REGION", 'A', 10},
                      {"ITEM", 'A', 20},
                      {"QTY", 'N', 6},
                      {"PRICE", 'N', 10},
                      {"NOTE", 'A', 52}};
  const unsigned count = 6;
  std::string f =
      padded("BENCH", 8) + le16(count) + le16(14) + le16(16 + (count + 1) * 30 + 1) + le16(0);
  f += le16(1) + std::string(14, '\0') + '\0' + 'N' + le16(0) + le16(0) + le16(0) + le16(0) +
       le16(2) + le16(0);
  unsigned offset = 2, row = 4;
  for (const F& x : fields) {
    f += le16(1) + padded(x.name, 14) + '\0' + x.type + le16(0) + le16(row) + le16(15) + le16(row) +
         le16(x.size) + le16(offset);
    offset += x.size;
    ++row;
  }
  f += std::string(30, '\0') + '\0' + padded("BENCH", 60) + std::string(count * 60, '\0');
  return f;
}

struct Sale {
  std::string region, item;
  int qty;
  int cents;
};

std::vector<Sale> sales() {
  std::mt19937 rng(1990);
  std::vector<Sale> out;
  for (int i = 0; i < kRecords; ++i) {
    char region[16], item[24];
    std::snprintf(region, sizeof region, "Region %02d", static_cast<int>(rng() % kRegions));
    std::snprintf(item, sizeof item, "Item %05d", i);
    out.push_back(
        {region, item, static_cast<int>(1 + rng() % 500), static_cast<int>(1 + rng() % 99999)});
  }
  return out;
}

std::string price_text(int cents) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d.%02d", cents / 100, cents % 100);
  return buf;
}

std::string record_file(const std::vector<Sale>& v) {
  std::string f = le16(kRecordSize) + le16(kRecords) + le16(0);
  f.resize(kRecordSize, '\0');
  for (const Sale& s : v) {
    std::string r = le16(0) + padded(s.region, 10) + padded(s.item, 20) +
                    padded(std::to_string(s.qty), 6) + padded(price_text(s.cents), 10) +
                    padded("a note on the sale", 52);
    f += r;
  }
  return f;
}

std::string text_export(const std::vector<Sale>& v) {
  std::string out;
  for (const Sale& s : v) {
    out += "\"" + s.region + "\",\"" + s.item + "\"," + std::to_string(s.qty) + "," +
           price_text(s.cents) + "\n";
  }
  return out;
}

// Builds the index on REGION and saves the report layout, in-process, as the program would.
bool prepare_file(const std::string& dir) {
  std::string error;
  auto items = parse_key_script("", &error);
  ScriptTerminal terminal(std::move(*items), nullptr);
  Session s(terminal);
  configure_drives(s.dos, dir, "", {}, &error);
  reset_screen(s);
  console_start(s);
  testing::size_buffers(s, 65000, 65000);
  s.areas.form_report_buffer.assign(5496, 0);
  s.areas.form_report_usable = 5494;
  testing::name_active_file(s, "BENCH");
  std::string h = padded("BENCH", 8) + le16(1) + le16(10) + le16(256) + le16(1) + le16(0);
  bench::write_file(dir + "/BENCH.NDX", h + std::string(2 * 256 * 12, '\0'));
  if (!load_active_file(s) || s.file.index_name.empty() || !build_index(s) ||
      index_key_count(s) != kRecords) {
    return false;
  }
  // REGION, ITEM, QTY summed, PRICE and the value QTY * PRICE summed, sub-totals on REGION,
  // the statistics, one heading; to a disk file.
  ReportState& r = s.reports;
  std::strcpy(r.header_lines[0].data(), "Sales by region");
  std::strcpy(r.formulas[0].data(), "[3]*[4]");
  std::strcpy(r.labels[0].data(), "VALUE");
  const int cols[][3] = {{1, 10, 0}, {2, 20, 0}, {3, 8, 1}, {4, 10, 0}, {999, 14, 3}};
  r.line_length = 0;
  for (int j = 0; j < 5; ++j) {
    s.transfer.columns.column_field[j] = static_cast<int16_t>(cols[j][0]);
    s.transfer.columns.column_width[j] = static_cast<int16_t>(cols[j][1]);
    s.transfer.columns.column_decimals[j] = static_cast<int16_t>(cols[j][2]);
    r.line_length += cols[j][1] + 1;
  }
  r.sums_count = 2;
  r.subtotals = r.avg_std = true;
  r.output_device = DEVICE_DISK;
  bench::write_file(dir + "/BENCH.LRP", line_report_form_bytes(s, 0));
  return true;
}

// One command through the shell: its wall time and the processor time of all it started.
struct Run {
  double wall = -1.0;
  double cpu = 0.0;
};

double child_seconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Run run_command(const std::string& command) {
  const double cpu = child_seconds();
  auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  Run r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu = child_seconds() - cpu;
  if (rc != 0) r.wall = -1.0;
  return r;
}

struct Peer {
  const char* name;
  std::string before;  // run first, untimed
  std::string command;
  std::vector<double> wall, cpu;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The grand totals a report gives: the quantity and the value, "%d %.2f".
std::string vorn_totals(const std::string& report) {
  size_t at = report.find("\n\rTotal ");
  if (at == std::string::npos) return "";
  std::istringstream in(report.substr(at + 8, 80));
  std::string qty, value;
  in >> qty >> value;
  return qty + " " + value;
}

std::string field_after(const std::string& text, const std::string& mark) {
  size_t at = text.find(mark);
  if (at == std::string::npos) return "";
  size_t end = text.find('\n', at);
  return text.substr(at + mark.size(), end - at - mark.size());
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

int run(const char* self) {
  const std::string here = std::filesystem::absolute(self).parent_path().string();
  const std::string vorn = here + "/vorn";
  bench::Scratch scratch("vorn-rbench");
  if (!scratch.ok()) return 1;
  const std::string dir = scratch.dir();

  const std::vector<Sale> v = sales();
  bench::write_file(dir + "/BENCH.SCN", form_file());
  bench::write_file(dir + "/BENCH.FIL", record_file(v));
  bench::write_file(dir + "/BENCH.ASC", text_export(v));
  if (!prepare_file(dir)) {
    std::fprintf(stderr, "report bench: the file and its index could not be made\n");
    return 1;
  }
  // Reports, Line, the saved layout, its output changed to OUT.TXT, every record through the
  // index from a star in REGION.
  bench::write_file(dir + "/report.keys", "/rly<Ret>y3OUT.TXT<Ret><Ret><Ret>*<F10> qy");
  const std::string sql = dir + "/bench.db";
  const std::string load = "cd '" + dir + "' && sqlite3 bench.db " +
                           "'CREATE TABLE sales(region TEXT, item TEXT, qty INTEGER, price REAL)'" +
                           " && sqlite3 -csv bench.db '.import BENCH.ASC sales'";
  if (std::system(load.c_str()) != 0) {
    std::fprintf(stderr, "report bench: sqlite3 could not load the export\n");
    return 1;
  }

  const std::string query =
      "SELECT region, sum(qty), printf('%.2f', sum(qty * price)) FROM sales GROUP BY region;"
      " SELECT 'Total', sum(qty), printf('%.2f', sum(qty * price)), count(*), avg(qty) FROM sales;";
  const std::string awk =
      "awk -F, '{ gsub(/\"/, \"\", $1); q[$1] += $3; v[$1] += $3 * $4; tq += $3; tv += $3 * $4;"
      " ss += $3 * $3; n++ }"
      " END { for (r in q) printf \"%s %d %.2f\\n\", r, q[r], v[r];"
      " m = tq / n; printf \"Total %d %.2f\\n\", tq, tv;"
      " printf \"Stats %d %.2f %.2f\\n\", n, m, sqrt((ss / n - m * m) * n / (n - 1)) }'";
  std::vector<Peer> peers = {
      {"vorn line report, sub-totals + statistics",
       "rm -f '" + dir + "/OUT.TXT'",
       "cd '" + dir + "' && '" + vorn + "' -fBENCH --batch --play report.keys >/dev/null",
       {},
       {}},
      {"sqlite3 GROUP BY to a file",
       "",
       "cd '" + dir + "' && sqlite3 bench.db \"" + query + "\" > sql.out",
       {},
       {}},
      {"awk sums of the text export",
       "",
       "cd '" + dir + "' && " + awk + " BENCH.ASC > awk.out",
       {},
       {}},
  };
  for (int round = 0; round < kRounds; ++round) {
    for (Peer& p : peers) {
      if (!p.before.empty()) std::system(p.before.c_str());
      const Run r = run_command(p.command);
      if (r.wall < 0) {
        std::fprintf(stderr, "report bench: %s failed\n", p.name);
        return 1;
      }
      p.wall.push_back(r.wall);
      p.cpu.push_back(r.cpu);
    }
  }

  // The three agree on the grand totals, and the report has a sub-total for every region.
  const std::string report = bench::read_file(dir + "/OUT.TXT");
  const std::string awk_out = bench::read_file(dir + "/awk.out");
  const std::string sql_out = bench::read_file(dir + "/sql.out");
  const std::string mine = vorn_totals(report);
  const std::string theirs = field_after(awk_out, "Total ");
  std::string sql_total = field_after(sql_out, "Total|");
  sql_total = sql_total.substr(0, sql_total.find('|', sql_total.find('|') + 1));
  std::replace(sql_total.begin(), sql_total.end(), '|', ' ');
  // The rule over a region's sub-totals: blanks under REGION and ITEM, dashes under QTY.
  const int groups = count_of(report, "\n\r" + std::string(32, ' ') + "-------- ");
  const bool statistics = report.find("Statistics for summed fields:") != std::string::npos;
  if (mine.empty() || mine != theirs || mine != sql_total || groups != kRegions || !statistics ||
      count_of(report, "a note") != 0 || count_of(report, "Item ") != kRecords) {
    std::fprintf(stderr,
                 "report bench: results differ: vorn [%s] awk [%s] sqlite [%s], %d groups\n",
                 mine.c_str(), theirs.c_str(), sql_total.c_str(), groups);
    return 1;
  }

  std::printf("%d records of %d bytes, %d regions; grand totals %s\n", kRecords, kRecordSize,
              kRegions, mine.c_str());
  std::printf("%-44s %8s %8s %8s %8s %8s\n", "whole process, seconds", "min", "median", "max",
              "cpu", "ratio");
  const double awk_median = median(peers[2].wall);
  for (const Peer& p : peers) {
    std::printf("%-44s %8.3f %8.3f %8.3f %8.3f %8.2f\n", p.name,
                *std::min_element(p.wall.begin(), p.wall.end()), median(p.wall),
                *std::max_element(p.wall.begin(), p.wall.end()), median(p.cpu),
                median(p.wall) / awk_median);
  }
  std::printf("medians: vorn / awk %.2f (cpu %.2f), vorn / sqlite3 %.2f (cpu %.2f)\n",
              median(peers[0].wall) / awk_median, median(peers[0].cpu) / median(peers[2].cpu),
              median(peers[0].wall) / median(peers[1].wall),
              median(peers[0].cpu) / median(peers[1].cpu));
  return 0;
}

}  // namespace
}  // namespace vorn

int main(int, char** argv) {
  return vorn::run(argv[0]);
}
