// File maintenance: the un-delete of every deleted record with the index following, the chain
// counted (also when it is corrupt) and built anew, Recalculate and Del end spcs, and what a
// failed write leaves.
#include "view/maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::field_of;
using testing::header_first_deleted;
using testing::index_state;
using testing::Person;
using testing::record_of;
using testing::status_of;
using testing::ViewRig;

// Records 2 and 5 are deleted and chained 5 -> 2; record 4 is marked deleted outside the chain.
std::vector<Person> people() {
  return {
      {"Ann", "York", "1"},
      {"Bob", "Hull", "2", "", "", true},
      {"Cy", "Ely", "3"},
      {"Dee", "Bath", "4", "", "", true},
      {"Eve", "Wells", "5", "", "", true, 2},
      {"Fay", "Ripon", ""},
  };
}

template <typename F>
ViewRig& run(ViewRig& rig, F&& operation, int first_deleted = 5, int index_field = 0,
             const std::vector<Person>& records = people()) {
  EXPECT_EQ(rig.load(records, first_deleted, index_field, 4), 1);
  EXPECT_TRUE(testing::runs_to_end([&] { operation(rig.s()); }));
  return rig;
}

TEST(Undelete, WithoutAChainNothingIsRecovered) {
  ViewRig rig(" ");
  run(rig, undelete_all, 0);
  EXPECT_TRUE(rig.said("No deleted records indicated."));
  EXPECT_EQ(status_of(rig.fil(), 4), 0x8000);
}

TEST(Undelete, EveryDeletedRecordComesBackAndIntoTheIndex) {
  ViewRig rig("y n<Ret> ");
  run(rig, undelete_all, 5, testing::NAME);
  EXPECT_TRUE(rig.said("Deleted records in the chain: 2."));
  EXPECT_TRUE(rig.said("Records recovered: 3."));
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(status_of(rig.fil(), n), 0) << n;
  EXPECT_EQ(header_first_deleted(rig.fil()), 0);
  EXPECT_EQ(index_state(rig.s()), "");
  EXPECT_EQ(index_key_count(rig.s()), 6);
}

TEST(Undelete, AnIndexThatCannotTakeTheKeysIsMarked) {
  ViewRig rig("n<Ret>");
  EXPECT_EQ(rig.load(people(), 5, testing::NAME, 4), 1);
  Session& s = rig.s();
  std::vector<uint8_t>& ram = s.areas.index_ram;
  // The index's only block cannot be read any more: every insert fails.
  s.file.index_file_path = "C:GONE.NDX";
  drop_index_window(s);
  ASSERT_FALSE(testing::runs_to_end([&] { undelete_all(s); }));
  EXPECT_EQ(testing::trimmed(testing::row_text(rig.screen(), 1)),
            "Records recovered: 3. Re-create Index!   Press space bar.");
  EXPECT_EQ(ram[IH_CURRENT_MARK], NOT_CURRENT_MARK);
}

TEST(Undelete, AFailedWriteStopsAndKeepsTheChainHead) {
  ViewRig rig("n<Ret>  ");
  EXPECT_EQ(rig.load(people(), 5), 1);
  rig.s().dos.faults.write_budget = testing::PEOPLE_RECORD + 5;
  ASSERT_FALSE(testing::runs_to_end([&] { undelete_all(rig.s()); }));
  EXPECT_TRUE(rig.said("Problem loading or saving records."));
  EXPECT_EQ(status_of(rig.fil(), 2), 0);
  EXPECT_EQ(status_of(rig.fil(), 5), 0x8000 | 2);
  EXPECT_EQ(header_first_deleted(rig.fil()), 5);
  EXPECT_EQ(rig.s().file.first_deleted, 5);
}

TEST(DeletedChain, ACorruptChainIsNamedAndTheCountEnds) {
  // Record 5's link names record 3, which is live.
  std::vector<Person> live_link = people();
  live_link[4].link = 3;
  ViewRig rig("  n");
  run(rig, count_deleted_chain, 5, 0, live_link);
  EXPECT_TRUE(rig.said("The chain is corrupt."));
  EXPECT_TRUE(rig.said("Deleted records in the chain: 2."));
  // A circle: 5 -> 2 -> 5.
  std::vector<Person> circle = people();
  circle[1].link = 5;
  ViewRig round("  n");
  run(round, count_deleted_chain, 5, 0, circle);
  EXPECT_TRUE(round.said("The chain is corrupt."));
  // A link past the last record.
  std::vector<Person> beyond = people();
  beyond[1].link = 99;
  ViewRig far("  n");
  run(far, count_deleted_chain, 5, 0, beyond);
  EXPECT_TRUE(far.said("The chain is corrupt."));
}

TEST(DeletedChain, ANewChainRunsFromTheHighestDeletedRecordDown) {
  ViewRig rig(" y ");
  run(rig, count_deleted_chain);
  EXPECT_TRUE(rig.said("Deleted records in chain: 3."));
  const std::string fil = rig.fil();
  EXPECT_EQ(header_first_deleted(fil), 5);
  EXPECT_EQ(status_of(fil, 5), 0x8000 | 4);
  EXPECT_EQ(status_of(fil, 4), 0x8000 | 2);
  EXPECT_EQ(status_of(fil, 2), 0x8000);
  EXPECT_EQ(rig.s().file.first_deleted, 5);
}

TEST(Recalculate, BlankErrorsAndDeletedRecords) {
  // TOTAL = AGE * 2; Fay's AGE is empty: "!N/A", or empty with the answer Y.
  ViewRig plain("yn ");
  run(plain, recalculate_all);
  EXPECT_EQ(field_of(record_of(plain.fil(), 1), testing::TOTAL), "2");
  EXPECT_EQ(field_of(record_of(plain.fil(), 6), testing::TOTAL), "!N/A");
  // A deleted record is recalculated too, its status word left alone.
  EXPECT_EQ(field_of(record_of(plain.fil(), 2), testing::TOTAL), "4");
  EXPECT_EQ(status_of(plain.fil(), 5), 0x8000 | 2);
  ViewRig blank("yy ");
  run(blank, recalculate_all);
  EXPECT_EQ(field_of(record_of(blank.fil(), 6), testing::TOTAL), "");
  EXPECT_TRUE(blank.s().entry.blank_errors);
  ViewRig no("n");
  run(no, recalculate_all);
  EXPECT_EQ(field_of(record_of(no.fil(), 1), testing::TOTAL), "");
}

TEST(TrailingSpaces, BlanksAtTheEndGoAndTheIndexFollows) {
  std::vector<Person> spaced = {
      {"Ann  ", " Old York ", "1"},
      {"   ", "x", "2", "", "", true},
      {"Bob", "   ", "3"},
      {"Cy", "Ely\xE9", "4"},
  };
  ViewRig rig("y ");
  run(rig, remove_trailing_spaces, 0, testing::NAME, spaced);
  const std::string fil = rig.fil();
  EXPECT_EQ(record_of(fil, 1).substr(2, 12), std::string("Ann") + std::string(9, '\0'));
  EXPECT_EQ(field_of(record_of(fil, 1), testing::CITY), " Old York");
  EXPECT_EQ(field_of(record_of(fil, 2), testing::NAME), "");
  EXPECT_EQ(status_of(fil, 2), 0x8000);
  EXPECT_EQ(field_of(record_of(fil, 3), testing::CITY), "");
  EXPECT_EQ(field_of(record_of(fil, 4), testing::CITY), "Ely\xE9");
  EXPECT_EQ(index_state(rig.s()), "");
  EXPECT_TRUE(rig.said("Deleting trailing spaces...Done.  Press space bar."));
}

TEST(TrailingSpaces, ARecordThatCannotBeWrittenKeepsItsKeyInTheIndex) {
  // The index gives up Ann's old key, then the record's write meets a full disk: the key of
  // what the file holds goes back, and the walk stops there.
  ViewRig rig("y   ");
  ASSERT_EQ(rig.load({{"Ann  "}, {"Bob  "}}, 0, testing::NAME, 4), 1);
  // The mark put on the index before the first record write takes 18 bytes; the index's
  // changes stay in its window until the end of the task.
  rig.s().dos.faults.write_budget = 18 + 10;
  int waits = 0;
  rig.at_wait = [&](Session& s) {
    if (++waits == 2) s.dos.faults.write_budget = -1;  // the disk error is acknowledged
  };
  const std::string before = rig.fil();
  ASSERT_TRUE(testing::runs_to_end([&] { remove_trailing_spaces(rig.s()); }));
  EXPECT_TRUE(rig.said("Problem loading or saving records."));
  EXPECT_EQ(record_of(rig.fil(), 2), record_of(before, 2));
  EXPECT_EQ(index_state(rig.s()), "");
}

}  // namespace
}  // namespace vorn
