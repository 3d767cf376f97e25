// A file's whole early life through the menu: designed with fields of every type on two pages
// and an overlay, indexed, then 45 records typed in runs of 20 — and the files on the disk
// checked byte for byte where their layout is fixed, with the index checked against them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "entry/add_records.h"
#include "harness/bytes.h"
#include "harness/harness.h"
#include "index/index_check.h"
#include "index/index_hooks.h"
#include "session.h"

namespace vorn {
namespace {

using testing::le16;
using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;
using testing::zero_padded;

// NAME A10 and QTY N4 and TOTAL C0 ([2]*2) on page 1; PRICE N6 and SUM C8 ([2]*[4]) on
// page 2. The record: status 2, NAME at 2, QTY at 12, PRICE at 16, SUM at 22: 30 bytes.
constexpr int kRecordSize = 30;

std::string design_script() {
  return "<Space>/cf<Ret>SHOP<Ret>n"
         "y<Down><Right>SHOP LIST<F10><Ret>"
         "<Down><Down><F7>NAME<Ret>a<Right><F8>10<Ret><Ret>"
         "<Ret><F7>QTY<Ret>n<Right><F8>4<Ret><Ret>"
         "<Ret><F7>TOTAL<Ret>c<F8>0<Ret>[2]*2<Ret>"
         "<F4><F7>PRICE<Ret>n<Right><F8>6<Ret><Ret>"
         "<Ret><F7>SUM<Ret>c<F8>8<Ret>[2]*[4]<Ret>"
         "<F10><Ret>1<Ret>10<Ret>y<Ret><Ret><Ret>";
}

std::string record_bytes(int i) {
  std::string qty = std::to_string(i % 7 + 1), price = std::to_string(i % 5 + 2);
  char name[16];
  std::snprintf(name, sizeof name, "ITEM%02d", 45 - i);  // typed in falling key order
  return le16(0) + zero_padded(name, 10) + zero_padded(qty, 4) + zero_padded(price, 6) +
         zero_padded(std::to_string((i % 7 + 1) * (i % 5 + 2)), 8);
}

std::string add_script() {
  std::string keys = "/an";
  for (int i = 1; i <= 45; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ITEM%02d", 45 - i);
    keys += std::string(name) + "<Ret>" + std::to_string(i % 7 + 1) + "<Ret>" +
            std::to_string(i % 5 + 2) + "<F10>";
  }
  return keys + "<F10>";
}

TEST(WholeFile, DesignedIndexedAndFilledInRunsOfTwenty) {
  ScriptedSession session;
  int add_runs = 0, restarts = 0;
  std::vector<std::string> problems;
  bool checked = false;
  RunResult r = session.run(
      design_script() + add_script() + "qy", {},
      [&](Session& s) {
        s.tasks[TASK_ADD] = [&](Session& session_, int choice) {
          ++add_runs;
          int result = add_task(session_, choice);
          if (session_.loop.add_restart) ++restarts;
          return result;
        };
      },
      [&](Session& s, const Screen& screen) {
        if (text_at(screen, 24, 0, 9) == "Quit VORN") {
          IndexReport report = check_index(s, true);
          problems = report.problems;
          checked = true;
        }
      });
  ASSERT_EQ(r.status, 0) << testing::row_text(r.final_screen, 24);
  EXPECT_EQ(add_runs, 3);
  EXPECT_EQ(restarts, 2);  // after records 20 and 40 the files were brought up to date
  ASSERT_TRUE(checked);
  EXPECT_TRUE(problems.empty()) << problems.front();

  // The record file: the header, then the records as typed.
  std::string fil = session.dir().read("SHOP.FIL");
  ASSERT_EQ(fil.size(), static_cast<size_t>(46 * kRecordSize));
  EXPECT_EQ(fil.substr(0, kRecordSize),
            le16(kRecordSize) + le16(45) + le16(0) + std::string(kRecordSize - 6, '\0'));
  for (int i : {1, 20, 21, 40, 45}) {
    EXPECT_EQ(fil.substr(static_cast<size_t>(i * kRecordSize), kRecordSize), record_bytes(i))
        << "record " << i;
  }

  // The form file names its owner and holds the six entries (the status word and five fields).
  std::string scn = session.dir().read("SHOP.SCN");
  ASSERT_GE(scn.size(), 12u);
  EXPECT_EQ(scn.substr(0, 8), zero_padded("SHOP", 8));
  EXPECT_EQ(scn.substr(8, 2), le16(6));

  // The overlay of page 1: 1640 bytes, the text where it was typed (row 4, column 1).
  std::string ov1 = session.dir().read("SHOP.OV1");
  ASSERT_EQ(ov1.size(), 1640u);
  EXPECT_NE(ov1.find("SHOP LIST"), std::string::npos);

  // The index: its owner, current, on field 1 with 10 characters, 45 keys.
  std::string ndx = session.dir().read("SHOP.NDX");
  ASSERT_GE(ndx.size(), 18u);
  EXPECT_EQ(ndx.substr(0, 8), zero_padded("SHOP", 8));
  EXPECT_EQ(ndx.substr(8, 2), le16(1));
  EXPECT_EQ(ndx.substr(10, 2), le16(10));
  EXPECT_EQ(ndx.substr(16, 2), le16(45));
}

// The binary builds a second index through Create, Index on the demo file; loaded as the
// file's index afterwards, it passes the checker against the records.
TEST(WholeFile, AnIndexMadeThroughTheCreateMenuPassesTheChecker) {
  ScriptedSession session;
  const std::string dir = session.dir().path();
  std::string demo = "sh '" VORN_SOURCE_DIR "/examples/make-demo.sh' '" VORN_BINARY "' '" + dir +
                     "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(demo.c_str()), 0);
  session.dir().write("index.keys", "/ciBYSUP<Ret><Ret>5<Ret>12<Ret>y<Snap>qy");
  std::string create = "cd '" + dir +
                       "' && '" VORN_BINARY
                       "' -fINVENT --batch --play index.keys --screen-log index.log >/dev/null";
  ASSERT_EQ(std::system(create.c_str()), 0) << session.dir().read("index.log");
  std::string ndx = session.dir().read("BYSUP.NDX");
  ASSERT_GE(ndx.size(), 18u) << session.dir().read("index.log");
  EXPECT_EQ(ndx.substr(8, 2), le16(5));    // on SUPPLIER
  EXPECT_EQ(ndx.substr(10, 2), le16(12));  // twelve characters
  EXPECT_EQ(ndx.substr(16, 2), le16(50));  // every record

  session.dir().write("INVENT.NDX", ndx);
  bool checked = false;
  std::vector<std::string> problems;
  int keys = 0;
  RunResult r = session.run("qy", {"-fINVENT"}, {}, [&](Session& s, const Screen&) {
    if (checked) return;
    IndexReport report = check_index(s, true);
    problems = report.problems;
    keys = index_entry_count(s);
    checked = true;
  });
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(checked);
  EXPECT_EQ(keys, 50);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
}  // namespace vorn
