// The real program killed while it adds thousands of records: SIGKILL at moments drawn from a
// fixed seed (a few dozen here; VORN_CRASH_KILLS sets how many, `make crash` many more), and
// now and then SIGTERM or SIGHUP instead. After every kill `vorn --check` must find the file
// and its index sound (the index exact, or marked not current after a SIGKILL), and every
// record the header counts must be the one typed for its number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scratch.h"

namespace {

namespace fs = std::filesystem;

// The scratch directory of the runs; `dir` is its path.
struct Scratch : vorn::e2e::ScratchDir {
  Scratch() : ScratchDir("vorn-crash"), dir(path()) {}
  const std::string& dir;
};

// Starts the program in `dir` on the key script `keys` in batch mode, its output discarded.
pid_t start_vorn(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {"vorn"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(VORN_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// The program holds the lock of its active file (flock, as /proc/locks lists them): it has
// loaded the file, and so long since set up for the signals.
bool holds_file_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string who = " " + std::to_string(pid) + " ";
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") != std::string::npos && line.find(who) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Runs the program to its end; its exit status.
int run_vorn(const std::string& dir, const std::vector<std::string>& args) {
  pid_t pid = start_vorn(dir, args);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `vorn --check SALES` in `dir`: its status, its output in *out.
int check(const Scratch& s, std::string* out) {
  std::string cmd = "cd '" + s.dir + "' && '" VORN_BINARY "' --check SALES >check.txt 2>&1";
  int rc = std::system(cmd.c_str());
  *out = s.read("check.txt");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// NAME (A, 10) and QTY (N, 4): records of 16 bytes; an index on all of NAME for up to 32700
// records.
const char* kDesign =
    "<Space>/cf<Ret>SALES<Ret>n"
    "n<Down><Down><F7>NAME<Ret>a<Right><F8>10<Ret><Ret>"
    "<Ret><F7>QTY<Ret>n<Right><F8>4<Ret><Ret>"
    "<F10>32700<Ret>1<Ret>10<Ret>y<Ret><Ret><Ret>qy";
constexpr int kRecordSize = 16;
constexpr int kPerRun = 4000;  // about a second and a half of adding
constexpr int kMostRecords = 32000;

std::string name_of(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%05d", n);
  return buf;
}

std::string qty_of(int n) {
  return std::to_string(n % 1000);
}

struct Stored {
  int count = -1;  // the header's record count; -1 when the file cannot be read
  std::string problem;
};

// Every record the header counts is live and holds what was typed for its number.
Stored read_records(const Scratch& s) {
  Stored out;
  std::string f = s.read("SALES.FIL");
  if (f.size() < kRecordSize) return out;
  auto u16 = [&](size_t at) {
    return static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8;
  };
  out.count = u16(2);
  if (u16(0) != kRecordSize) out.problem = "record size " + std::to_string(u16(0));
  if (f.size() < static_cast<size_t>(out.count + 1) * kRecordSize) out.problem = "file too short";
  for (int n = 1; n <= out.count && out.problem.empty(); ++n) {
    size_t at = static_cast<size_t>(n) * kRecordSize;
    std::string name(f.c_str() + at + 2, strnlen(f.c_str() + at + 2, 10));
    std::string qty(f.c_str() + at + 12, strnlen(f.c_str() + at + 12, 4));
    if (u16(at) != 0 || name != name_of(n) || qty != qty_of(n)) {
      out.problem = "record " + std::to_string(n) + " holds " + name + "/" + qty;
    }
  }
  return out;
}

std::string add_script(int first, int count, bool rebuild, int index_mode) {
  std::string keys;
  // An index a kill left marked not current is rebuilt first, so that every run keeps one.
  if (rebuild) keys += "/ciSALES<Ret>n";
  if (index_mode != 1) keys += "/su" + std::to_string(index_mode) + "<Ret>";
  keys += "/an\n";
  for (int n = first; n < first + count; ++n) {
    keys += name_of(n) + "<Ret>" + qty_of(n) + "<F10>\n";
  }
  return keys + "<F10>qy";
}

int kill_count() {
  const char* env = std::getenv("VORN_CRASH_KILLS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 24;
}

// A new, empty SALES with its index.
void design(const Scratch& s) {
  for (const char* ext : {".FIL", ".NDX", ".SCN"}) fs::remove(s.dir + "/SALES" + ext);
  s.write("design.keys", kDesign);
  ASSERT_EQ(run_vorn(s.dir, {"--batch", "--play", "design.keys"}), 0);
  std::string out;
  ASSERT_EQ(check(s, &out), 0) << out;
}

TEST(Crash, KilledAtRandomMomentsWhileAddingThousandsOfRecords) {
  Scratch s;
  design(s);
  std::string out;
  const char* seed = std::getenv("VORN_CRASH_SEED");
  std::mt19937 random(seed ? static_cast<unsigned>(std::atol(seed)) : 20241225u);
  std::uniform_int_distribution<int> moment_ms(20, 1500);
  const int kills = kill_count();
  int count = 0, total = 0, marked = 0, graceful = 0;
  for (int k = 0; k < kills; ++k) {
    if (count + kPerRun > kMostRecords) {
      // The file is full: the kills go on over a new one.
      design(s);
      total += count;
      count = 0;
    }
    bool rebuild = s.read("SALES.NDX").substr(7, 1) == "*";
    int mode = k % 3 == 2 ? 7 : 1;  // record by record, or in batches of 7
    s.write("add.keys", add_script(count + 1, kPerRun, rebuild, mode));
    int sig = k % 8 == 3 ? SIGTERM : k % 8 == 6 ? SIGHUP : SIGKILL;
    int delay = moment_ms(random);
    pid_t pid = start_vorn(s.dir, {"-fSALES", "--batch", "--play", "add.keys"});
    int status = 0;
    bool ended = false;
    // SIGKILL may come at any moment from the start; the other signals once the program has
    // its file, so that it is there to see them.
    for (int waited = 0; sig != SIGKILL && !holds_file_lock(pid) && waited < 10000; ++waited) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (ended) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // A run that ended before its moment has nothing to be killed.
    ended = ended || waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) {
      kill(pid, sig);
      waitpid(pid, &status, 0);
    }
    std::string what = "kill " + std::to_string(k) + " (signal " + std::to_string(sig) + " after " +
                       std::to_string(delay) + " ms)";

    int rc = check(s, &out);
    EXPECT_EQ(rc, 0) << what << (rebuild ? ", index rebuilt first" : "") << "\n" << out;
    Stored stored = read_records(s);
    EXPECT_EQ(stored.problem, "") << what;
    EXPECT_GE(stored.count, count) << what << ": records lost";
    if (stored.count >= 0) count = stored.count;
    bool index_marked = out.find("marked not current") != std::string::npos;
    if (index_marked) ++marked;
    // A signal ends the task and the saves follow: the index is left current (a run that was
    // ending anyway ends with 0).
    if (!ended && sig != SIGKILL) {
      EXPECT_FALSE(WIFSIGNALED(status)) << what << ": the program did not see the signal";
      if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 128 + sig || code == 0) << what << ": status " << code;
        // (An index marked by an earlier kill stays so when the signal came before the
        // rebuild this run starts with.)
        if (!rebuild) {
          EXPECT_FALSE(index_marked) << what << "\n" << out;
        }
        ++graceful;
      }
    }
    if (rc != 0 || !stored.problem.empty()) break;
  }
  std::printf("%d kills, %d records, index marked not current after %d, %d ended by a signal\n",
              kills, total + count, marked, graceful);
  EXPECT_GT(total + count, 0);
}

}  // namespace
