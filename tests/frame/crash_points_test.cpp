// The machine stopped, and a write failed, at every single write to the disk of a short add, a
// Create, Index, an Edit screen save and a parameter save: after each run the check command
// finds every file loadable, the index exact or marked not current, and no record that was
// there before lost or damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "entry/add_records.h"
#include "frame/check.h"
#include "frame/program.h"
#include "harness/bytes.h"
#include "harness/harness.h"
#include "stored_files.h"

namespace vorn {
namespace {

using testing::le16;
using testing::ScriptedSession;
using testing::TempDir;

using Files = std::map<std::string, std::string>;

Files snapshot(const TempDir& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      std::string name = entry.path().filename().string();
      files[name] = dir.read(name);
    }
  }
  return files;
}

void restore(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
}

// The check command run in-process on the directory: its status, its lines in *out.
int check(const TempDir& dir, std::string* out) {
  LaunchOptions options;
  options.startup_host_dir = dir.path();
  char* text = nullptr;
  size_t size = 0;
  std::FILE* mem = open_memstream(&text, &size);
  int status = check_command(options, "SALES", mem, mem);
  std::fclose(mem);
  *out = std::string(text, size);
  free(text);
  return status;
}

// A record file of 14-byte records named REC1, REC2, ... (NAME at offset 2), the listed ones
// deleted and chained in the order given.
std::string records_with_deleted(int count, const std::vector<int>& chain) {
  std::vector<uint16_t> status(static_cast<size_t>(count) + 1, 0);
  for (size_t i = 0; i < chain.size(); ++i) {
    status[static_cast<size_t>(chain[i])] =
        static_cast<uint16_t>(0x8000 | (i + 1 < chain.size() ? chain[i + 1] : 0));
  }
  std::string b = le16(14) + le16(static_cast<unsigned>(count)) +
                  le16(chain.empty() ? 0 : static_cast<unsigned>(chain[0])) + std::string(8, '\0');
  for (int n = 1; n <= count; ++n) {
    std::string name = "REC" + std::to_string(n);
    name.resize(10, '\0');
    b += le16(status[static_cast<size_t>(n)]) + name + le16(0);
  }
  return b;
}

// The live records of SALES.FIL as number -> name, read straight from the bytes.
std::map<int, std::string> live_records(const TempDir& dir) {
  std::map<int, std::string> live;
  std::string f = dir.read("SALES.FIL");
  if (f.size() < 14) return live;
  int count = static_cast<uint8_t>(f[2]) | static_cast<uint8_t>(f[3]) << 8;
  for (int n = 1; n <= count && static_cast<size_t>(n + 1) * 14 <= f.size(); ++n) {
    size_t at = static_cast<size_t>(n) * 14;
    if (f[at] == 0 && f[at + 1] == 0) live[n] = std::string(f.c_str() + at + 2);
  }
  return live;
}

struct Scenario {
  const char* what;
  Files base;                     // the files before the run
  std::vector<std::string> args;  // the DOS options
  std::string script;             // the keys typed
  // What the files may hold after a run, complete, stopped or failed (the label says which),
  // beyond what the check command looks at.
  std::function<void(const TempDir&, const std::string&)> verify;
};

struct Outcome {
  bool reached = false;  // the run came to the point it was to stop at
};

Outcome run_once(const Scenario& sc, ScriptedSession& session, long halt_at, long fail_at) {
  Outcome outcome;
  restore(session.dir(), sc.base);
  session.run(sc.script, sc.args, [&](Session& s) {
    s.dos.faults.halt_at = halt_at;
    s.dos.faults.fail_at = fail_at;
    s.dos.halted = [&outcome] {
      outcome.reached = true;
      throw PowerOff{3};
    };
  });
  return outcome;
}

void expect_sound(const TempDir& dir, const std::string& label) {
  std::string out;
  EXPECT_EQ(check(dir, &out), 0) << label << "\n" << out;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".vorn-", 0), 0u)
        << label << ": a temporary file is left";
  }
}

// Every write point of the scenario, stopped at and failed at in turn.
void run_every_point(const Scenario& sc) {
  // The complete run: the files it leaves are what a stopped run moves towards.
  {
    ScriptedSession session;
    run_once(sc, session, -1, -1);
    expect_sound(session.dir(), std::string(sc.what) + ", complete run");
    sc.verify(session.dir(), std::string(sc.what) + ", complete run");
  }
  long points = 0;
  for (long n = 1;; ++n) {
    ScriptedSession session;
    Outcome o = run_once(sc, session, n, -1);
    if (!o.reached) break;
    points = n;
    std::string label = std::string(sc.what) + ", stopped at write " + std::to_string(n);
    expect_sound(session.dir(), label);
    sc.verify(session.dir(), label);
  }
  EXPECT_GT(points, 3) << sc.what;
  for (long n = 1; n <= points; ++n) {
    ScriptedSession session;
    run_once(sc, session, -1, n);
    std::string label = std::string(sc.what) + ", write " + std::to_string(n) + " failed";
    expect_sound(session.dir(), label);
    sc.verify(session.dir(), label);
    // The next session starts on what is left, adds a record and quits.
    session.run("/an9999<F10><F10>qy", {"-fSALES"});
    expect_sound(session.dir(), label + ", then one more record added");
  }
}

// The records that were live before are all there as they were; every other live record is
// one of those typed, each at most once.
void verify_records(const TempDir& dir, const std::string& label, int count,
                    const std::vector<int>& deleted, const std::vector<std::string>& typed) {
  std::map<int, std::string> live = live_records(dir);
  std::map<std::string, int> seen;
  for (int n = 1; n <= count; ++n) {
    bool was_deleted = std::find(deleted.begin(), deleted.end(), n) != deleted.end();
    if (!was_deleted) {
      EXPECT_EQ(live[n], "REC" + std::to_string(n)) << label << ": record " << n;
    }
  }
  for (const auto& [n, name] : live) {
    if (name.rfind("REC", 0) == 0) continue;
    EXPECT_NE(std::find(typed.begin(), typed.end(), name), typed.end())
        << label << ": record " << n << " holds " << name;
    EXPECT_EQ(++seen[name], 1) << label << ": " << name << " twice";
  }
}

// SALES: 12 records, 3 and 7 deleted, with an index on NAME made by the program.
Files indexed_sales(int count, const std::vector<int>& deleted, const std::string& params) {
  ScriptedSession session;
  session.dir().write("SALES.SCN", testing::form_file("SALES"));
  session.dir().write("SALES.FIL", records_with_deleted(count, deleted));
  if (!params.empty()) session.dir().write("DEFAULT.PAR", params);
  // A file of more records than an index of the smallest blocks holds loads with "Index size
  // too small; Index not loaded." while it has no index.
  std::string ack = count > 50 ? "<Space>" : "";
  session.run(ack + "/ciSALES<Ret><Ret>1<Ret>10<Ret>yqy", {"-fSALES"});
  std::string out;
  EXPECT_EQ(check(session.dir(), &out), 0) << out;
  EXPECT_NE(out.find("index SALES exact"), std::string::npos) << out;
  return snapshot(session.dir());
}

const std::vector<std::string> kTyped = {"1111", "2222", "3333", "4444", "5555", "9999"};

std::string add_keys() {
  std::string keys = "/an";
  for (size_t i = 0; i < 5; ++i) keys += kTyped[i] + "<F10>";
  return keys + "<F10>qy";
}

TEST(CrashPoints, AShortAddWithTheIndexUpdatedRecordByRecord) {
  const std::vector<int> deleted = {7, 3};
  Scenario sc{"add",
              indexed_sales(12, deleted, ""),
              {"-fSALES"},
              add_keys(),
              [&](const TempDir& dir, const std::string& label) {
                verify_records(dir, label, 12, deleted, kTyped);
              }};
  run_every_point(sc);
}

TEST(CrashPoints, AShortAddWithTheIndexUpdatedInBatches) {
  const std::vector<int> deleted = {5};
  Scenario sc{"batch add",
              indexed_sales(12, deleted, ""),
              {"-fSALES"},
              "/su3<Ret>" + add_keys(),
              [&](const TempDir& dir, const std::string& label) {
                verify_records(dir, label, 12, deleted, kTyped);
              }};
  run_every_point(sc);
}

// 200 records and an index RAM of 2000 bytes: the build sorts runs on the disk and merges them.
const std::string kSmallIndexRam = "41 2000 20000 1800 1000 1000 |[_]70 0 0 1 ABCDE ";

TEST(CrashPoints, CreateIndexRebuildingTheIndexThroughRunFiles) {
  Scenario sc{"rebuild",
              indexed_sales(200, {150, 20}, kSmallIndexRam),
              {"-fSALES"},
              "/ciSALES<Ret>nqy",
              [](const TempDir& dir, const std::string& label) {
                verify_records(dir, label, 200, {150, 20}, {});
                for (int r = 1; r < 9; ++r) {
                  // The next build removes what a stopped one left; a complete one leaves none.
                  if (label.find("complete") != std::string::npos) {
                    EXPECT_FALSE(dir.exists("XT" + std::to_string(r))) << label;
                  }
                }
              }};
  run_every_point(sc);
}

TEST(CrashPoints, CreateIndexWithANewDefinition) {
  Scenario sc{"new definition",
              indexed_sales(12, {4}, ""),
              {"-fSALES"},
              "/ciSALES<Ret>y<Ret>1<Ret>6<Ret>yqy",
              [](const TempDir& dir, const std::string& label) {
                verify_records(dir, label, 12, {4}, {});
              }};
  run_every_point(sc);
}

TEST(CrashPoints, AnEditScreenSave) {
  Files base = indexed_sales(12, {4}, "");
  Files changed;
  {
    ScriptedSession session;
    restore(session.dir(), base);
    session.run("/me<F5>nyKEEP IT SHORT<Ret><F10>y<Ret>qy", {"-fSALES"});
    changed = snapshot(session.dir());
    ASSERT_NE(changed["SALES.SCN"], base["SALES.SCN"]);
  }
  Scenario sc{"edit screen",
              base,
              {"-fSALES"},
              "/me<F5>nyKEEP IT SHORT<Ret><F10>y<Ret>qy",
              [&](const TempDir& dir, const std::string& label) {
                std::string form = dir.read("SALES.SCN");
                EXPECT_TRUE(form == base["SALES.SCN"] || form == changed["SALES.SCN"]) << label;
                verify_records(dir, label, 12, {4}, {"9999"});
              }};
  run_every_point(sc);
}

TEST(CrashPoints, AParameterSave) {
  Files base = indexed_sales(12, {}, "41 1 1 1800 1000 1000 |[_]70 0 0 1 ABCDE ");
  // The record limit saved is the one the loaded index gives (50).
  const std::string saved = "41 1 1 50 1000 1000 |{_]70 0 0 1 ABCDE ";
  Scenario sc{"parameter save",
              base,
              {"-fSALES"},
              "/sp7{<Ret>0<Ret><Ret>qy",
              [&](const TempDir& dir, const std::string& label) {
                std::string params = dir.read("DEFAULT.PAR");
                EXPECT_TRUE(params == base["DEFAULT.PAR"] || params == saved)
                    << label << ": " << params;
                if (label.find("complete") != std::string::npos) {
                  EXPECT_EQ(params, saved);
                }
              }};
  run_every_point(sc);
}

// Between two runs of an add the flush of the records goes on while the next run is typed.
// One that fails is told at the end of a later run (here the next), and nothing is lost: the
// records are flushed again, and the index, whose mark stayed on the disk, is marked not current.
TEST(CrashPoints, AFlushThatFailsWhileTheNextRunIsTypedIsToldAtItsEnd) {
  ScriptedSession session;
  restore(session.dir(), indexed_sales(12, {}, ""));
  std::vector<std::string> told;  // the messages waited on, and the record shown meanwhile
  testing::RunResult r = session.run(
      "/su1<Ret>1<Ret>/an1111<F10>2222<F10><Space><Space>3333<F10><F10>qy", {"-fSALES"},
      [](Session& s) { s.dos.faults.fail_later_syncs = true; },
      [&](Session& s, const Screen& screen) {
        std::string line = testing::row_text(screen, 24);
        if (line.find("Press space bar") == std::string::npos) return;
        told.push_back(line.substr(0, line.find("  Press")) + " " +
                       testing::text_at(screen, 0, 50, 7));
        s.dos.faults.fail_later_syncs = false;  // the disk is sound again
      });
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> expected = {
      "Disk problem - fix and retry. [   14]",  // the flush after 1111, told after 2222
      "Index not saved - marked not current. [   14]",
  };
  EXPECT_EQ(told, expected);
  verify_records(session.dir(), "after the failed flush", 12, {}, {"1111", "2222", "3333"});
  EXPECT_EQ(live_records(session.dir()).size(), 15u);
  expect_sound(session.dir(), "after the failed flush");
}

// At the end of a task the records and the index are flushed side by side. A record flush that
// fails there is told before the menu comes back, and nothing is lost: the index, whose mark
// stays on the disk, is marked not current, and the records are flushed again.
TEST(CrashPoints, ARecordFlushThatFailsBesideTheIndexFlushIsToldBeforeTheMenu) {
  ScriptedSession session;
  restore(session.dir(), indexed_sales(12, {}, ""));
  std::vector<std::string> told;  // the messages waited on, and the menu, in order
  testing::RunResult r = session.run(
      "/an1111<F10><F10><Space><Space>qy", {"-fSALES"},
      [](Session& s) { s.dos.faults.fail_later_syncs = true; },
      [&](Session& s, const Screen& screen) {
        std::string line = testing::row_text(screen, 24);
        if (line.find("Press space bar") != std::string::npos) {
          told.push_back(line.substr(0, line.find("  Press")));
          s.dos.faults.fail_later_syncs = false;  // the disk is sound again
        } else if (testing::text_at(screen, 3, 0, 6) == "Create" && !told.empty() &&
                   told.back() != "menu") {
          told.push_back("menu");  // the first time after a message
        }
      });
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> expected = {
      "Disk problem - fix and retry.",
      "Index not saved - marked not current.",
      "menu",
  };
  EXPECT_EQ(told, expected);
  verify_records(session.dir(), "after the failed flush", 12, {}, {"1111"});
  EXPECT_EQ(live_records(session.dir()).size(), 13u);
  expect_sound(session.dir(), "after the failed flush");
}

// A run whose file cannot be loaded again ends the add task there: the flush of that run, asked
// for in the background, is waited for and its failure told before the menu comes back, not
// later at some other flush (the quit, or the next file's first record).
TEST(CrashPoints, AFlushThatFailsWhenTheFileCannotBeReloadedIsToldBeforeTheMenu) {
  ScriptedSession session;
  Files base = indexed_sales(12, {}, "");
  restore(session.dir(), base);
  std::vector<std::string> told;  // the messages waited on, and the menu, in order
  testing::RunResult r = session.run(
      "/su1<Ret>1<Ret>/an1111<F10><Space><Space>qy", {"-fSALES"},
      [&](Session& s) {
        s.tasks[TASK_ADD] = [&](Session& t, int choice) {
          const int result = add_task(t, choice);
          // The run's flush fails on the disk, and another program empties the form.
          t.dos.faults.fail_later_syncs = true;
          session.dir().write("SALES.SCN", "");
          return result;
        };
      },
      [&](Session& s, const Screen& screen) {
        s.dos.faults.fail_later_syncs = false;
        std::string line = testing::row_text(screen, 24);
        if (line.find("Press space bar") != std::string::npos) {
          told.push_back(line.substr(0, line.find("  Press")));
        } else if (testing::text_at(screen, 1, 0, 45) ==
                       "You must select or create a file to continue." &&
                   (told.empty() || told.back() != "menu")) {
          told.push_back("menu");
        }
      });
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> expected = {
      "ERROR [Required file(s) cannot be loaded. :3-6] ",
      "Disk problem - fix and retry.",
      "menu",
  };
  EXPECT_EQ(told, expected);
  session.dir().write("SALES.SCN", base["SALES.SCN"]);
  verify_records(session.dir(), "after the dropped file", 12, {}, {"1111"});
  EXPECT_EQ(live_records(session.dir()).size(), 13u);
  expect_sound(session.dir(), "after the dropped file");
}

}  // namespace
}  // namespace vorn
