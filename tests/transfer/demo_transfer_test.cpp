// The demo file through every transfer, as a user types it: INVENT (made by the demo's own key
// script) is saved to a text file, an empty copy of it is designed with the same form and
// index and filled from that file with Add, a column of a second text file is changed, and the
// change merged back into the copy through the index. The files on disk then say what happened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "index/index_check.h"
#include "storage/coding.h"

namespace vorn {
namespace {

using testing::RunResult;
using testing::ScriptedSession;

std::string read_source(const std::string& name) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The demo's design of INVENT (its first nine lines), for a file of another name.
std::string design_of(const std::string& name) {
  const std::vector<std::string> lines = lines_of(read_source("examples/demo.keys"));
  std::string keys;
  for (size_t i = 0; i < 9 && i < lines.size(); ++i) keys += lines[i] + "\n";
  keys.replace(keys.find("INVENT"), 6, name);
  // The demo starts at the banner; here the menu is already up.
  return keys.substr(keys.find('/'));
}

// The ITEM and QTY fields of a record of INVENT: ITEM 'A' 20 at 2, QTY 'N' 5 at 22.
constexpr size_t kQty = 22, kQtySize = 5;

TEST(DemoTransfer, SavedCopiedAndMergedBack) {
  ScriptedSession session;
  ASSERT_EQ(session.run(read_source("examples/demo.keys")).status, 0);
  const std::string invent = session.dir().read("INVENT.FIL");
  const int size = get_u16(reinterpret_cast<const uint8_t*>(invent.data()));
  const int count = get_u16(reinterpret_cast<const uint8_t*>(invent.data()) + 2);
  ASSERT_EQ(count, 50);

  // All fields to INVENT.ASC, then ITEM and QTY (the key first) to KEYS.ASC; the copy COPY
  // designed, and INVENT.ASC added to it with the index updated.
  const std::string out_all = "/to<Ret><Ret>INVENT<Ret><Ret>0<Ret><Ret><Ret><F10><Space>";
  const std::string out_keys = "/to<Ret><Ret>KEYS<Ret><Ret>1<Ret>2<Ret><Ret><Ret><Ret><F10><Space>";
  const std::string add = "/ta<Ret><Ret><Ret><Ret>0<Ret><Ret><Ret>y<Space>";
  RunResult first = session.run(out_all + out_keys + design_of("COPY") + add + "qy", {"-fINVENT"});
  ASSERT_EQ(first.status, 0);
  const std::vector<std::string> keys = lines_of(session.dir().read("KEYS.ASC"));
  ASSERT_EQ(keys.size(), 50u);
  EXPECT_EQ(keys[0], "\"Anchor bolt\",5");
  EXPECT_EQ(session.dir().read("COPY.FIL"), invent);

  // Every quantity goes up by 1000 in the text file, and is merged into COPY.
  std::string merge;
  std::string expected = invent;
  for (size_t i = 0; i < keys.size(); ++i) {
    const size_t comma = keys[i].rfind(',');
    const std::string qty = std::to_string(std::stoi(keys[i].substr(comma + 1)) + 1000);
    merge += keys[i].substr(0, comma + 1) + qty + "\r\n";
    std::string field = qty;
    field.resize(kQtySize, '\0');
    expected.replace((i + 1) * static_cast<size_t>(size) + kQty, kQtySize, field);
  }
  session.dir().write("MERGE.ASC", merge);
  std::vector<std::string> problems;
  bool checked = false;
  RunResult second = session.run("/td<Ret><Ret><Esc>MERGE<Ret><Ret>2<Ret><Ret><Ret><Ret><Space>qy",
                                 {"-fCOPY"}, {}, [&](Session& s, const Screen& screen) {
                                   if (testing::text_at(screen, 24, 0, 9) == "Quit VORN") {
                                     problems = check_index(s, true).problems;
                                     checked = true;
                                   }
                                 });
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(session.dir().read("COPY.FIL"), expected);
  EXPECT_EQ(session.dir().read("INVENT.FIL"), invent);
  ASSERT_TRUE(checked);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
}  // namespace vorn
