// View/Edit end to end: the whole program over key scripts on a file of 300 records with an
// index, one run a step, the record file and the index on disk checked after each: a search on
// two criteria paged through with an edit, three deletes, the deleted chain walked and a
// record recovered, the table view with chosen columns sorted both ways and batch-numbered, its
// table form saved and loaded again, and the four maintenance choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/record_file.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::field_of;
using testing::header_first_deleted;
using testing::Person;
using testing::record_of;
using testing::RunResult;
using testing::ScriptedSession;
using testing::status_of;
using testing::ViewRig;

constexpr int kRecords = 300;
const char* const kCities[] = {"Oslo", "Bonn", "Rome", "Lima", "Kiev"};

std::vector<Person> file() {
  std::vector<Person> out;
  for (int i = 1; i <= kRecords; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i == kRecords ? "N%03d  " : "N%03d", i);
    out.push_back({name, kCities[i % 5], std::to_string(i % 90), "", i % 7 == 0 ? "note  " : ""});
  }
  return out;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are made, and the index built, in a scratch directory, then copied.
    ViewRig maker;
    ASSERT_EQ(maker.load(file(), 0, testing::NAME, 8), 1);
    for (const char* name : {"PEOPLE.SCN", "PEOPLE.FIL", "PEOPLE.NDX"}) {
      session_.dir().write(name, maker.dir().read(name));
    }
  }

  // One run of the program on the file; it must end through the menu's Quit.
  RunResult step(const std::string& keys) {
    RunResult r = session_.run(keys, {"-fPEOPLE"});
    EXPECT_EQ(r.status, 0) << keys << "\n"
                           << testing::row_text(r.final_screen, 1) << "\n"
                           << testing::row_text(r.final_screen, 24);
    return r;
  }

  std::string fil() { return session_.dir().read("PEOPLE.FIL"); }

  // The files on disk as another session loads them: the index sound, with one key for
  // each live record.
  void check_files(int live) {
    ViewRig checker;
    for (const char* name : {"PEOPLE.SCN", "PEOPLE.FIL", "PEOPLE.NDX"}) {
      checker.dir().write(name, session_.dir().read(name));
    }
    ASSERT_EQ(checker.load_files(), 1);
    Session& s = checker.s();
    ASSERT_TRUE(index_is_current(s));
    IndexReport report = check_index(s, true);
    EXPECT_TRUE(report.ok()) << report.problems.front();
    EXPECT_EQ(index_key_count(s), live);
  }

  // Whether a screen showed `text` at the start of row `row`.
  static bool row_begins(const RunResult& r, int row, const std::string& text) {
    for (const Screen& w : r.waits) {
      if (testing::row_text(w, row).compare(0, text.size(), text) == 0) return true;
    }
    return false;
  }

  static bool shows(const RunResult& r, const std::string& text) {
    for (const Screen& w : r.waits) {
      for (int row = 0; row < kScreenRows; ++row) {
        if (testing::row_text(w, row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  ScriptedSession session_;
};

TEST_F(EndToEnd, ViewEditFromSearchToMaintenance) {
  // 1. NAME N0* and CITY Rome: through the index, N002, N007, N012, ...; the second one's AGE
  // is edited and saved, the third ends the search.
  RunResult r = step(
      "/vsN0*<Ret><Ret>Rome<Ret><Ret><F10>"
      "<F10>"
      "<Ret><Ret><F9>77<F10><Ret>"
      "<Esc>n <Esc>qy");
  EXPECT_TRUE(shows(r, "[    2]"));
  EXPECT_TRUE(shows(r, "[   12]"));
  EXPECT_EQ(field_of(record_of(fil(), 7), testing::AGE), "77");
  EXPECT_EQ(field_of(record_of(fil(), 2), testing::AGE), "2");
  check_files(kRecords);

  // 2. Records 10, 11 and 12 fetched by number and deleted.
  step("/vs=<Ret>10<Ret><F6>y<F10><F6>y<F10><F6>y<Esc> <Esc>qy");
  for (int n : {10, 11, 12}) EXPECT_NE(status_of(fil(), n) & 0x8000, 0) << n;
  EXPECT_EQ(status_of(fil(), 12), 0x8000 | 11);
  EXPECT_EQ(header_first_deleted(fil()), 12);
  check_files(kRecords - 3);

  // 3. The deleted chain walked (12, 11, 10), then its first record recovered.
  r = step("/vs=<Ret>-1<Ret><F10><F10><F10> =<Ret>-1<Ret><C-U> <Esc> <Esc>qy");
  EXPECT_TRUE(shows(r, "Records retrieved: 3."));
  EXPECT_TRUE(shows(r, "Next deleted rec: [11]."));
  EXPECT_EQ(status_of(fil(), 12), 0);
  EXPECT_EQ(header_first_deleted(fil()), 11);
  check_files(kRecords - 2);

  // 4. The table of the Rome records with NAME, AGE and CITY: sorted down, then up, AGE
  // numbered in that order, and the columns saved as ROMECOLS.
  r = step(
      "/vtnNAME<Ret>AGE<Ret>CITY<Ret><Ret>"
      "<Ret>Rome<Ret><Ret><F10>"
      "<F6>d<Snap><F6>a<Right><F7><F6>#<F10>y<F10> "
      "yROMECOLS<Ret>qy");
  std::vector<int> rome;
  for (int n = 1; n <= kRecords; ++n) {
    if (n % 5 == 2 && n != 12 && n != 10 && n != 11) rome.push_back(n);
  }
  rome.push_back(12);  // recovered; N012 sorts among them by name
  std::sort(rome.begin(), rome.end());
  for (size_t i = 0; i < rome.size(); ++i) {
    EXPECT_EQ(field_of(record_of(fil(), rome[i]), testing::AGE), std::to_string(i + 1)) << rome[i];
  }
  EXPECT_EQ(field_of(record_of(fil(), 3), testing::AGE), "3");
  EXPECT_TRUE(shows(r, "NAME    |AGE     |CITY    |"));
  // Descending: N297 heads the table; ascending: N002, numbered 1 once AGE is batch-updated.
  EXPECT_TRUE(row_begins(r, 3, "N297    |"));
  EXPECT_TRUE(row_begins(r, 3, "N002    |1       |Rome"));
  std::string tbl = session_.dir().read("ROMECOLS.TBL");
  EXPECT_EQ(tbl.substr(0, 7), "1 3 2 0");
  EXPECT_EQ(tbl.substr(tbl.size() - 9), "!  PEOPLE");
  check_files(kRecords - 2);

  // 5. The table form loaded again: the columns come from the file, nothing is asked after.
  r = step("/vt<Ret><Ret><F10><F10> qy");
  EXPECT_TRUE(shows(r, "NAME    |AGE     |CITY    |"));
  EXPECT_FALSE(shows(r, "Save table parameters"));
  check_files(kRecords - 2);

  // 6. The maintenance choices: Un-delete (after counting the chain), Recalculate, Clear,
  // Del end spcs.
  r = step("/vuy n<Ret> /vryn /vc/vdy qy");
  EXPECT_TRUE(shows(r, "Deleted records in the chain: 2."));
  EXPECT_TRUE(shows(r, "Records recovered: 2."));
  for (int n = 1; n <= kRecords; ++n) ASSERT_EQ(status_of(fil(), n), 0) << n;
  EXPECT_EQ(header_first_deleted(fil()), 0);
  EXPECT_EQ(field_of(record_of(fil(), 1), testing::TOTAL), "2");
  EXPECT_EQ(field_of(record_of(fil(), 7), testing::TOTAL), std::to_string(2 * 2));
  EXPECT_EQ(record_of(fil(), 7).substr(41, 10), std::string("note") + std::string(6, '\0'));
  EXPECT_EQ(record_of(fil(), kRecords).substr(2, 12), std::string("N300") + std::string(8, '\0'));
  check_files(kRecords);
}

}  // namespace
}  // namespace vorn
