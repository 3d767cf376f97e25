// Pack file killed at random moments: the real binary in batch mode packs 20,000 records of
// which every tenth is deleted, and is killed with SIGKILL while it works. After every run the
// directory must hold a record file that loads, with all the old records or exactly the live
// ones; the backup beside a packed file; and an index that is either exactly the one built
// before or marked not current (and always marked once the file is the packed one).
//
// VORN_KILL_RUNS sets the number of kills (a few dozen by default) and VORN_KILL_SEED the seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/pack_fixture.h"
#include "frame/stored_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vorn::testing::empty_name_index;
using vorn::testing::form_file;
using vorn::testing::numbered_records;
using vorn::testing::pack_record_file;
using vorn::testing::packed_file;

constexpr int kRecords = 20000;
constexpr int kRecordSize = 100;
constexpr int kLive = kRecords - kRecords / 10;

std::string make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "vorn-kill-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Starts the program in `dir` on the key script `keys`; its output goes nowhere.
pid_t start_vorn(const std::string& dir, const std::string& keys, const std::string& log = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::FILE* null = std::freopen("/dev/null", "r+", stdin);
    (void)null;
    dup2(0, 1);
    dup2(0, 2);
    if (log.empty()) {
      execl(VORN_BINARY, VORN_BINARY, "-fSALES", "--batch", "--play", keys.c_str(),
            static_cast<char*>(nullptr));
    } else {
      execl(VORN_BINARY, VORN_BINARY, "-fSALES", "--batch", "--play", keys.c_str(), "--screen-log",
            log.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class PackKill : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = make_temp_dir();
    auto records = numbered_records(kRecords, 10);
    old_fil_ = pack_record_file(kRecordSize, records);
    new_fil_ = packed_file(kRecordSize, records);
    write_file(base_ + "/SALES.FIL", old_fil_);
    write_file(base_ + "/SALES.SCN", form_file("SALES"));
    write_file(base_ + "/SALES.NDX", empty_name_index("SALES", 200));
    // The program builds the index the file is packed with: Create, Index, the same name.
    write_file(base_ + "/build.keys", "/ci<Ret><Ret>qy");
    ASSERT_EQ(wait_status(start_vorn(base_, base_ + "/build.keys")), 0);
    old_ndx_ = read_file(base_ + "/SALES.NDX");
    ASSERT_GT(old_ndx_.size(), 18u);
    ASSERT_NE(old_ndx_[7], '*');
    write_file(base_ + "/pack.keys", "/mp<Ret><Ret> qy");
    write_file(base_ + "/load.keys", "<Snap>qy");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  // A fresh copy of the files to pack.
  std::string fresh_run(int n) {
    std::string dir = base_ + "/run" + std::to_string(n);
    fs::create_directory(dir);
    for (const char* name : {"SALES.FIL", "SALES.SCN", "SALES.NDX"}) {
      fs::copy_file(base_ + "/" + name, dir + "/" + name);
    }
    return dir;
  }

  // The number of records the program shows after loading the file, or -1.
  int loaded_count(const std::string& dir) {
    std::string log = dir + "/load.log";
    if (wait_status(start_vorn(dir, base_ + "/load.keys", log)) != 0) return -1;
    std::string text = read_file(log);
    const std::string tag = "Records (File/Index): ";
    size_t at = text.find(tag);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + tag.size());
  }

  void check_directory(const std::string& dir, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(exists(dir + "/SALES.FIL"));
    std::string fil = read_file(dir + "/SALES.FIL");
    bool packed = fil == new_fil_;
    ASSERT_TRUE(packed || fil == old_fil_) << "the record file is neither the old nor the new";
    std::string ndx = read_file(dir + "/SALES.NDX");
    ASSERT_EQ(ndx.size(), old_ndx_.size());
    bool marked = ndx[7] == '*';
    std::string unmarked = ndx;
    unmarked[7] = old_ndx_[7];
    EXPECT_EQ(unmarked, old_ndx_) << "the index changed beyond its mark";
    if (packed) {
      EXPECT_TRUE(marked) << "a packed file with an index that looks current";
      EXPECT_EQ(read_file(dir + "/SALES.BAK"), old_fil_) << "no backup beside the packed file";
    } else if (exists(dir + "/SALES.BAK")) {
      EXPECT_EQ(read_file(dir + "/SALES.BAK"), old_fil_);
    }
    EXPECT_EQ(loaded_count(dir), packed ? kLive : kRecords);
  }

  std::string base_;
  std::string old_fil_, new_fil_, old_ndx_;
};

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

TEST_F(PackKill, AKillAtAnyMomentLeavesALoadableFileTheBackupAndAMarkedIndex) {
  // One run to the end: how long the whole run and the part from the packed file's creation on
  // take.
  std::string dir = fresh_run(0);
  Clock::time_point start = Clock::now(), created{};
  pid_t pid = start_vorn(dir, base_ + "/pack.keys");
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (created == Clock::time_point{} && exists(dir + "/SALES.PAC")) created = Clock::now();
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  Clock::time_point end = Clock::now();
  ASSERT_EQ(read_file(dir + "/SALES.FIL"), new_fil_);
  check_directory(dir, "uninterrupted");
  auto us = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  };
  long whole = us(end - start);
  long after_create = created == Clock::time_point{} ? whole : us(end - created);

  int runs = env_int("VORN_KILL_RUNS", 36);
  unsigned seed =
      static_cast<unsigned>(env_int("VORN_KILL_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 random(seed);
  int packed_runs = 0;
  for (int n = 1; n <= runs; ++n) {
    dir = fresh_run(n);
    // Most kills aim at the disk work, timed from the packed file's creation; the others at
    // any moment of the run.
    bool aimed = n % 3 != 0;
    long delay = std::uniform_int_distribution<long>(0, aimed ? after_create : whole)(random);
    pid = start_vorn(dir, base_ + "/pack.keys");
    Clock::time_point from = Clock::now();
    if (aimed) {
      while (!exists(dir + "/SALES.PAC") && waitpid(pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(10));
      }
      from = Clock::now();
    }
    while (us(Clock::now() - from) < delay)
      std::this_thread::sleep_for(std::chrono::microseconds(5));
    kill(pid, SIGKILL);
    wait_status(pid);
    std::string what = "seed " + std::to_string(seed) + ", run " + std::to_string(n) + ", " +
                       (aimed ? "aimed, " : "") + std::to_string(delay) + " us";
    check_directory(dir, what);
    if (read_file(dir + "/SALES.FIL") == new_fil_) ++packed_runs;
    fs::remove_all(dir);
  }
  // Not a requirement, but a sign the kills spread over the work: print it.
  std::printf("kills: %d, packed file in place after %d, seed %u\n", runs, packed_runs, seed);
}

}  // namespace
