// ADD RECORDS over a record file, a screen form and an index written byte by byte: the record
// numbers chosen (the deleted chain first, a corrupt chain left alone), the movement over the
// form, the end of a record, the update modes and the bytes stored.
#include "entry/add_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "design/page_editor.h"
#include "entry/form_fixture.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {
namespace {

using testing::ConsoleRig;
using testing::FieldLayout;
using testing::le16;
using testing::RunResult;
using testing::runs_to_end;
using testing::ScriptedSession;
using testing::text_at;

// NAME (8) and QTY (4) on page 1, TOTAL = QTY * 2 (6, calculated) after them, NOTE (6) on
// page 2. Records are 2 + 8 + 4 + 6 + 6 = 26 bytes.
std::vector<FieldLayout> order_form() {
  return {
      {1, "NAME", 'A', 4, 0, 4, 10, 8, "Customer"},
      {1, "QTY", 'N', 5, 0, 5, 10, 4, ""},
      {1, "TOTAL", 'C', 6, 0, 6, 10, 6, "[2]*2"},
      {2, "NOTE", 'A', 4, 0, 4, 10, 6, ""},
  };
}
constexpr int kRecordSize = 26;

// The ".scn" file: name, F, version 14, H; entries 0 to F (entry F unused); one spare byte;
// help texts 0 to F.
std::string scn_file(const std::string& owner, const std::vector<FieldLayout>& fields) {
  const int f = static_cast<int>(fields.size()) + 1;
  std::string out = testing::zero_padded(owner, 8) + le16(f) + le16(14);
  const int h = 16 + (f + 1) * 30 + 1;
  out += le16(h) + le16(0);
  std::string entries =
      le16(1) + std::string(14, '\0') + '\0' + 'N' + std::string(8, '\0') + le16(2) + le16(0);
  int offset = 2;
  std::string help(60, '\0');
  for (const FieldLayout& d : fields) {
    entries += le16(d.page) + testing::zero_padded(d.name, 14) + '\0' + d.type + le16(d.name_col) +
               le16(d.name_row) + le16(d.data_col) + le16(d.data_row) + le16(d.size) + le16(offset);
    help += testing::zero_padded(d.help, 60);
    offset += d.size;
  }
  entries += std::string(30, '\0');
  help += std::string(60, '\0');
  return out + entries + '\0' + help;
}

// A record of the order form: status word, then the four fields zero-padded.
std::string order(int status, const std::string& name, const std::string& qty,
                  const std::string& total = "", const std::string& note = "") {
  return le16(status) + testing::zero_padded(name, 8) + testing::zero_padded(qty, 4) +
         testing::zero_padded(total, 6) + testing::zero_padded(note, 6);
}

// The header, record 0: record size, record count, first deleted, no password.
std::string header(int count, int first_deleted) {
  return testing::zero_padded(le16(kRecordSize) + le16(count) + le16(first_deleted), kRecordSize);
}

// An empty index on NAME: key length 4, 10 entries per block, block 1 in use, no keys; then
// the root block and block 1 (60 bytes each).
std::string empty_index(const std::string& owner) {
  return testing::zero_padded(owner, 8) + le16(1) + le16(4) + le16(10) + le16(1) + le16(0) +
         std::string(120, '\0');
}
int index_keys(const std::string& ndx) {
  return static_cast<uint8_t>(ndx[16]) | static_cast<uint8_t>(ndx[17]) << 8;
}

// A bare session with the buffers the start-up divides, the file ADDT loaded from its files.
class AddRig {
 public:
  AddRig(const std::string& keys, const std::string& fil, bool with_index = false,
         const std::vector<FieldLayout>& fields = order_form())
      : rig_(keys) {
    rig_.dir().write("ADDT.FIL", fil);
    rig_.dir().write("ADDT.SCN", scn_file("ADDT", fields));
    if (with_index) rig_.dir().write("ADDT.NDX", empty_index("ADDT"));
    Session& s = rig_.s();
    Params& p = s.params;
    p.max_fields = testing::kMaxFields;
    p.file_ram_size = 1000;
    p.index_ram_size = 1000;
    s.areas.form_buffer.assign((p.max_fields + 1) * 30 + 64 + p.max_fields * 60, 0);
    s.areas.file_ram.assign(1000, 0);
    s.areas.index_ram.assign(1000, 0);
    s.areas.edit_buffer.assign(1600, 0);
    s.areas.record_buffer.assign(static_cast<size_t>(p.max_record_size) + 2, 0);
    s.areas.overlay_buffer.assign(1640, 0);
    s.file.file_name = s.file.form_name = "ADDT";
    s.file.index_name = with_index ? "ADDT" : "";
    build_file_paths(s);
    loaded_ = load_active_file(s) == 1;
    s.loop.current_task = TASK_ADD;
  }
  Session& s() { return rig_.s(); }
  bool loaded() const { return loaded_; }
  const Screen& screen() const { return rig_.screen(); }
  std::string fil() { return rig_.dir().read("ADDT.FIL"); }
  std::string ndx() { return rig_.dir().read("ADDT.NDX"); }
  int beeps() { return rig_.terminal().beeps(); }

  // One run of the task as the main loop makes it: the record file held around it, then the
  // index brought up to date, the file closed and reloaded when the header changed. False when
  // the keys ran out.
  bool run_task() {
    Session& s = rig_.s();
    return runs_to_end([&] {
      if (!hold_record_file(s, true)) return;
      result = add_task(s, '1');
      bottom_line = text_at(rig_.screen(), 24, 0, 80);
      after_task_index_update(s);
      hold_record_file(s, false);
      if (s.file.header_changed) {
        load_active_file(s);
        s.file.header_changed = false;
      }
    });
  }
  int result = -1;
  std::string bottom_line;  // row 24 as the task left it

 private:
  ConsoleRig rig_;
  bool loaded_ = false;
};

TEST(AddRecords, AppendsARecordWithItsCalculatedFieldAndTheHeader) {
  AddRig r("Ann<Ret>12<Ret>note<F10><F10>", header(1, 0) + order(0, "Bob", "1", "2"));
  ASSERT_TRUE(r.loaded());
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.fil(),
            header(2, 0) + order(0, "Bob", "1", "2") + order(0, "Ann", "12", "24", "note"));
  EXPECT_EQ(r.s().file.record_count, 2);
  EXPECT_FALSE(r.s().loop.add_restart);
  EXPECT_FALSE(r.s().entry.adding);
}

TEST(AddRecords, TheScreenShowsTitleRecordNumberAndTheFillCharacter) {
  AddRig r("Ann<Ret><Snap><Esc><Esc>", header(0, 0));
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(text_at(r.screen(), 0, 31, 15), "  ADD RECORDS  ");
  EXPECT_EQ(text_at(r.screen(), 0, 50, 7), "[    1]");
  EXPECT_EQ(text_at(r.screen(), 5, 0, 16), "QTY       [____]");
  EXPECT_EQ(text_at(r.screen(), 6, 0, 18), "TOTAL     [______]");
  // A field the editor leaves shows its zero bytes as blanks.
  EXPECT_EQ(text_at(r.screen(), 4, 10, 10), "[Ann     ]");
  EXPECT_EQ(r.fil(), header(0, 0));  // abandoned: nothing written
}

TEST(AddRecords, DeletedRecordsAreReusedBeforeTheFileGrows) {
  // Chain 3 -> 1; record 2 is live.
  const std::string before = header(3, 3) + order(0x8000, "Old1", "5") +
                             order(0, "Live", "7", "14") + order(0x8001, "Old3", "6");
  AddRig r("A<F10>B<F10>C<F10><F10>", before);
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(4, 0) + order(0, "B", "", "!N/A") + order(0, "Live", "7", "14") +
                         order(0, "A", "", "!N/A") + order(0, "C", "", "!N/A"));
}

TEST(AddRecords, ALiveRecordAtTheChainHeadIsLeftAloneAndTheRecordAppended) {
  struct Case {
    const char* what;
    int first_deleted;
  };
  for (const Case& c : {Case{"live head", 2}, Case{"head beyond the file", 9}}) {
    const std::string records = order(0, "One", "1", "2") + order(0, "Keep", "2", "4");
    AddRig r("New<F10><F10>", header(2, c.first_deleted) + records);
    ASSERT_TRUE(r.run_task()) << c.what;
    EXPECT_EQ(r.fil(), header(3, 0) + records + order(0, "New", "", "!N/A")) << c.what;
  }
}

TEST(AddRecords, AChainThatNamesItselfDoesNotOverwriteTheRecordJustAdded) {
  AddRig r("A<F10>B<F10><F10>", header(1, 1) + order(0x8001, "Gone", ""));
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(2, 0) + order(0, "A", "", "!N/A") + order(0, "B", "", "!N/A"));
}

TEST(AddRecords, AbandoningKeepsTheChosenDeletedRecordInTheChain) {
  const std::string before = header(1, 1) + order(0x8000, "Gone", "");
  for (const char* keys : {"<F10>", "x<Esc><Esc>"}) {
    AddRig r(keys, before);
    ASSERT_TRUE(r.run_task()) << keys;
    EXPECT_EQ(r.result, 0) << keys;
    EXPECT_EQ(r.fil(), before) << keys;
    EXPECT_EQ(r.s().file.first_deleted, 1) << keys;
  }
}

TEST(AddRecords, EscFollowedByAnotherKeyGoesOnAtTheNextField) {
  AddRig r("Ann<Esc>x5<Ret><F10><F10>", header(0, 0));
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(1, 0) + order(0, "Ann", "5", "10"));
}

TEST(AddRecords, TheRecordLimitStopsTheTask) {
  AddRig r("<Snap> ", header(2, 0) + order(0, "A", "") + order(0, "B", ""));
  r.s().params.max_records = 2;
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(text_at(r.screen(), 24, 0, 43), "Record limit (2) reached.\x07 Press space bar.");
  EXPECT_EQ(r.beeps(), 1);
  EXPECT_EQ(r.fil(), header(2, 0) + order(0, "A", "") + order(0, "B", ""));
}

TEST(AddRecords, CalculatedFieldsArePassedOverBothWays) {
  // Ret on QTY passes TOTAL to NOTE on page 2; F1 on NOTE passes TOTAL back to QTY.
  AddRig r("Ann<Ret>12<Ret>n<F1>3<F10><F10>", header(0, 0));
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(1, 0) + order(0, "Ann", "32", "64", "n"));
}

TEST(AddRecords, PageKeysMoveBetweenPagesAndStayOnASinglePage) {
  AddRig paged("Ann<F4>n<F3>5<F10><F10>", header(0, 0));
  ASSERT_TRUE(paged.run_task());
  EXPECT_EQ(paged.fil(), header(1, 0) + order(0, "Ann", "5", "10", "n"));

  std::vector<FieldLayout> one_page = order_form();
  one_page[3].page = 1;
  one_page[3].name_row = 7;
  one_page[3].data_row = 7;
  AddRig single("ab<F4>x<F3>y<F10><F10>", header(0, 0), false, one_page);
  ASSERT_TRUE(single.run_task());
  EXPECT_EQ(single.fil(), header(1, 0) + order(0, "yb", "", "!N/A"));
}

TEST(AddRecords, HiddenFieldsAreNeverVisited) {
  std::vector<FieldLayout> fields = order_form();
  fields[1].name = "";  // QTY hidden
  AddRig r("Ann<Ret>n<F1>B<F10><F10>", header(0, 0), false, fields);
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(1, 0) + order(0, "Bnn", "", "!N/A", "n"));
  // A hidden first field: the record starts at the next one.
  fields = order_form();
  fields[0].name = "";
  AddRig first("5<Ret>x<F10><F10>", header(0, 0), false, fields);
  ASSERT_TRUE(first.run_task());
  EXPECT_EQ(first.fil(), header(1, 0) + order(0, "", "5", "10", "x"));
}

TEST(AddRecords, CtrlFJumpsAndBackslashCopiesThePreviousRecord) {
  AddRig r("Ann<Ret>7<Home><C-F>note<Ret>x<F10>\\<Ret>\\<F10><F10>", header(0, 0));
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(2, 0) + order(0, "Ann", "7", "14", "x") + order(0, "Ann", "7", "14"));
}

TEST(AddRecords, FileUpdateModeOneRestartsAfterEveryRecord) {
  AddRig r("A<F10>B<F10>", header(0, 0));
  r.s().loop.file_update_mode = 1;
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.s().loop.add_restart);
  EXPECT_EQ(r.bottom_line.substr(0, 12), "Updating... ");
  EXPECT_EQ(r.fil(), header(1, 0) + order(0, "A", "", "!N/A"));
  ASSERT_TRUE(r.run_task());
  EXPECT_TRUE(r.s().loop.add_restart);
  EXPECT_EQ(r.fil(), header(2, 0) + order(0, "A", "", "!N/A") + order(0, "B", "", "!N/A"));
}

TEST(AddRecords, IndexUpdateModes) {
  struct Case {
    int mode;
    const char* keys;
    bool restart;
    int keys_after_first_run;
  };
  const Case cases[] = {
      // Batches of five: the fifth record completes a batch and ends the run.
      {5, "a<F10>b<F10>c<F10>d<F10>e<F10>", true, 5},
      {5, "a<F10>b<F10>c<F10><F10>", false, 3},  // the last, partial batch goes in at the end
      {1, "a<F10>b<F10><F10>", false, 2},
      {0, "a<F10>b<F10><F10>", false, 0},
  };
  for (const Case& c : cases) {
    AddRig r(c.keys, header(0, 0), true);
    ASSERT_TRUE(r.loaded());
    r.s().loop.index_update_mode = c.mode;
    ASSERT_TRUE(r.run_task()) << c.mode << c.keys;
    EXPECT_EQ(r.s().loop.add_restart, c.restart) << c.mode << c.keys;
    EXPECT_EQ(index_keys(r.ndx()), c.keys_after_first_run) << c.mode << c.keys;
    EXPECT_TRUE(r.s().index.waiting_records.empty());
  }
}

TEST(AddRecords, ASixthRecordInBatchModeFiveStartsTheNextRun) {
  AddRig r("a<F10>b<F10>c<F10>d<F10>e<F10>f<F10>g<F10><F10>", header(0, 0), true);
  r.s().loop.index_update_mode = 5;
  ASSERT_TRUE(r.run_task());
  EXPECT_TRUE(r.s().loop.add_restart);
  EXPECT_EQ(r.s().file.record_count, 5);
  ASSERT_TRUE(r.run_task());
  EXPECT_FALSE(r.s().loop.add_restart);
  EXPECT_EQ(r.s().file.record_count, 7);
  EXPECT_EQ(index_keys(r.ndx()), 7);
}

// The whole program: the file is loaded at start-up, Add is picked from the menu, two records
// are typed, the task ends with F10 on an empty record and the program is left through Quit.
TEST(AddRecordsEndToEnd, RecordsTypedThroughTheMenuReachTheFile) {
  ScriptedSession session;
  session.dir().write("ADDT.FIL", header(1, 1) + order(0x8000, "Gone", "9", "18"));
  session.dir().write("ADDT.SCN", scn_file("ADDT", order_form()));
  const RunResult result = session.run(
      "/AN"
      "Ann<Ret>12<Ret>first<F10>"
      "Bob<Ret>3<F10>"
      "<F10>"
      "QY",
      {"-fADDT"}, [](Session& s) { s.tasks[TASK_ADD] = add_task; });
  EXPECT_EQ(result.status, 0) << testing::row_text(result.final_screen, 24) << "|"
                              << testing::row_text(result.final_screen, 1);
  EXPECT_EQ(session.dir().read("ADDT.FIL"),
            header(2, 0) + order(0, "Ann", "12", "24", "first") + order(0, "Bob", "3", "6"));
}

// Edit screen (Misc.) may redefine a field as calculated in a file that had none; records
// added afterwards in the same session get its value, as they do after the next load.
TEST(AddRecords, AFieldMadeCalculatedByEditScreenIsComputedForNewRecords) {
  const std::vector<FieldLayout> fields = {
      {1, "NAME", 'A', 4, 0, 4, 10, 8, ""},
      {1, "QTY", 'N', 5, 0, 5, 10, 4, ""},
      {1, "TOTAL", 'A', 6, 0, 6, 10, 6, ""},
      {2, "NOTE", 'A', 4, 0, 4, 10, 6, ""},
  };
  AddRig r(
      "<F2><F2><F9>r<F7>TOTAL<Ret>c<F8>[2]*2<Ret><F10>y<Ret>"
      "Ann<Ret>12<Ret>n<F10><F10>",
      header(0, 0), false, fields);
  ASSERT_TRUE(r.loaded());
  ASSERT_TRUE(runs_to_end([&] {
    r.s().loop.current_task = TASK_MISC;
    EXPECT_EQ(modify_form(r.s()), 1);
    r.s().loop.current_task = TASK_ADD;
  }));
  ASSERT_EQ(field_def(r.s(), 3).type, 'C');
  ASSERT_TRUE(r.run_task());
  EXPECT_EQ(r.fil(), header(1, 0) + order(0, "Ann", "12", "24", "n"));
}

// The same screen may give the index's key field another type: its keys, made for the old
// type, no longer order the records by the new one, so the index is no longer current once the
// form keeps the new type. Not saving loads the stored form again and the index stays as it is.
TEST(AddRecords, EditScreenChangingTheTypeOfTheKeyFieldLeavesTheIndexNotCurrent) {
  struct Case {
    const char* save;
    char type;
    bool current;
  };
  for (const Case& c : {Case{"y<Ret>", 'N', false}, Case{"n", 'A', true}}) {
    AddRig r(std::string("<F9>r<F7>NAME<Ret>n<F8><Ret><F10>") + c.save, header(0, 0), true);
    ASSERT_TRUE(r.loaded());
    ASSERT_TRUE(index_is_current(r.s()));
    ASSERT_TRUE(runs_to_end([&] {
      r.s().loop.current_task = TASK_MISC;
      EXPECT_EQ(modify_form(r.s()), 1);
    })) << c.save;
    EXPECT_EQ(field_def(r.s(), 1).type, c.type) << c.save;
    EXPECT_EQ(index_is_current(r.s()), c.current) << c.save;
    EXPECT_EQ(r.ndx()[7], c.current ? '\0' : '*') << c.save;
  }
}

}  // namespace
}  // namespace vorn
