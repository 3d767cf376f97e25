// The bytes a file is stored as do not depend on how the program gets them to the disk: one
// file built through one key script, run by run (designed with an overlay, a few hundred
// records added with the index updated record by record and in batches, records deleted and
// their slots taken again), and after each run its .FIL, .NDX, .SCN and overlay compared with
// the bytes committed in tests/frame/golden/stored (VORN_UPDATE_GOLDEN=1 writes them anew).
// The index RAM and file RAM are small, so that the index blocks and the record window come
// and go many times on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace vorn {
namespace {

using testing::ScriptedSession;

// 4,000 bytes of index RAM (with 26 entries of 22 bytes a block, a window of 4 blocks) and
// 8,000 bytes of file RAM (a window of 80 records).
const char* kParams = "41 4000 8000 1800 1000 1000 |[_]70 0 0 1 ABCDE ";

// The demo's form (two pages, a calculated field, an overlay on page 1), an index on the
// first 20 characters of ITEM for up to 320 records.
std::string design_keys() {
  return "<Space>/cf<Ret>STORED<Ret>n\n"
         "y<Down><Right><Right><Right><Right><Right>STOCK LIST<F10><Ret>\n"
         "<Down><Down><F7>ITEM<Ret>a<Right><Right><F8>20<Ret>Name of the item<Ret>\n"
         "<Ret><F7>QTY<Ret>n<Right><Right><F8>5<Ret>Units<Ret>\n"
         "<Ret><F7>PRICE<Ret>n<Right><Right><F8>8<Ret><Ret>\n"
         "<Ret><F7>VALUE<Ret>c<Right><Right><F8>10<Ret>[2]*[3]%2<Ret>\n"
         "<F4><F7>SUPPLIER<Ret>a<Right><Right><F8>20<Ret>Who supplies it<Ret>\n"
         "<Ret><F7>NOTE<Ret>a<Right><Right><F8>30<Ret><Ret>\n"
         "<F10>320<Ret>1<Ret>20<Ret>y<Ret><Ret><Ret>qy";
}

// Item names with shared prefixes, mixed case, leading blanks, equal names and long ones cut
// by the 20-character key, in no order.
std::string item(int i) {
  static const char* const kStems[] = {"Bolt",     "bolt",  "BOLT hex", "Washer",
                                       " washer",  "Nut",   "nut lock", "Screw wood",
                                       "screw M4", "Hinge", "Zip tie",  "Anchor"};
  const int stem = (i * 7) % 12;
  char buf[40];
  if (i % 9 == 0) {
    std::snprintf(buf, sizeof buf, "%s", kStems[stem]);  // many equal keys
  } else if (i % 13 == 0) {
    std::snprintf(buf, sizeof buf, "%s stainless %04d", kStems[stem], (i * 37) % 1000);
  } else {
    std::snprintf(buf, sizeof buf, "%s %03d", kStems[stem], (i * 53) % 400);
  }
  return buf;
}

// The keys of records `first` to `last`: ITEM, QTY, PRICE, then on page 2 SUPPLIER and NOTE.
std::string record_keys(int first, int last) {
  std::string keys;
  for (int i = first; i <= last; ++i) {
    keys += item(i) + "<Ret>" + std::to_string(i % 97) + "<Ret>" + std::to_string(i % 50) + "." +
            std::to_string(10 + i % 90) + "<Ret>Supplier " + std::to_string(i % 5) + "<Ret>";
    if (i % 4 == 0) keys += "note " + std::to_string(i);
    keys += "<F10>\n";
  }
  return keys;
}

struct Step {
  const char* what;
  std::string keys;
};

std::vector<Step> steps() {
  return {
      {"design", design_keys()},
      {"160 records, the index updated for each", "/an" + record_keys(1, 160) + "<F10>qy"},
      // Records 5, 6, 7, 40, 41 and 100 fetched by number and deleted.
      {"six records deleted",
       "/vs=<Ret>5<Ret><F6>y<F10><F6>y<F10><F6>y<Esc> <Esc>"
       "/vs=<Ret>40<Ret><F6>y<F10><F6>y<Esc> <Esc>"
       "/vs=<Ret>100<Ret><F6>y<Esc> <Esc>qy"},
      {"110 records in batches of 20, the first six in the deleted slots",
       "/su20<Ret>/an" + record_keys(161, 270) + "<F10>qy"},
      {"20 records, the index and the header updated for each",
       "/su1<Ret>1<Ret>/an" + record_keys(271, 290) + "<F10>qy"},
  };
}

std::string golden_path(const std::string& name) {
  return std::string(VORN_SOURCE_DIR) + "/tests/frame/golden/stored/" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The first offset at which two byte strings differ, for the message.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i);
}

TEST(StoredBytes, TheSameScriptStoresTheSameBytes) {
  const bool update = std::getenv("VORN_UPDATE_GOLDEN") != nullptr;
  ScriptedSession session;
  session.dir().write("DEFAULT.PAR", kParams);
  const std::vector<Step> all = steps();
  for (size_t n = 0; n < all.size(); ++n) {
    const Step& step = all[n];
    testing::RunResult r = session.run(
        step.keys, n == 0 ? std::vector<std::string>{} : std::vector<std::string>{"-fSTORED"});
    ASSERT_EQ(r.status, 0) << step.what << "\n"
                           << testing::row_text(r.final_screen, 1) << "\n"
                           << testing::row_text(r.final_screen, 24);
    for (const char* name : {"STORED.FIL", "STORED.NDX", "STORED.SCN", "STORED.OV1"}) {
      ASSERT_TRUE(session.dir().exists(name)) << step.what << ": " << name;
      const std::string actual = session.dir().read(name);
      // The form and its overlay are written by the design alone.
      const bool designed = std::string(name).find(".FIL") == std::string::npos &&
                            std::string(name).find(".NDX") == std::string::npos;
      const size_t at = designed ? 1 : n + 1;
      const std::string fixture = golden_path(std::to_string(at) + "." + name);
      if (update && (!designed || n == 0)) std::ofstream(fixture, std::ios::binary) << actual;
      const std::string expected = read_file(fixture);
      EXPECT_TRUE(actual == expected)
          << step.what << ": " << name << " " << first_difference(actual, expected);
    }
  }
}

}  // namespace
}  // namespace vorn
