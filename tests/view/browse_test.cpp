// The browse screen: records fetched by number and walked through the deleted chain, edits
// saved and discarded, deletes and un-deletes with the index kept exact, the batch change with
// its numbering and its failure, and the back key.
#include "view/browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/record_file.h"
#include "view/selection.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::field_of;
using testing::index_state;
using testing::Person;
using testing::record_of;
using testing::status_of;
using testing::ViewRig;

// Eight live records; 7 and 3 are deleted, chained 7 -> 3.
std::vector<Person> people() {
  return {
      {"Smith", "London", "15"},
      {"Jones", "Leeds", "10"},
      {"Gone", "Paris", "20", "", "", true},
      {"Sonny", "Rome", "25"},
      {"Adams", "Athens", "30"},
      {"Baker", "Bonn", "5"},
      {"Late", "Lyon", "12", "", "", true, 3},
      {"Brown", "", "12"},
      {"Abel", "Berlin", ""},
      {"Cole", "Cork", "40"},
  };
}

// The record numbers the browse screen showed, in order.
std::vector<int> shown(const ViewRig& rig) {
  std::vector<int> out;
  std::string last;
  for (const Screen& screen : rig.waits) {
    const std::string mark = testing::text_at(screen, 0, 50, 7);
    if (mark.size() == 7 && mark[0] == '[' && mark[6] == ']' && mark != last) {
      out.push_back(std::stoi(mark.substr(1, 5)));
    }
    last = mark;
  }
  return out;
}

struct Browsing {
  ViewRig rig;
  explicit Browsing(const std::string& keys, int index_field = 0) : rig(keys) {
    EXPECT_EQ(rig.load(people(), 7, index_field, 8), 1);
    ended = testing::runs_to_end([&] { select_records(rig.s()); });
  }
  std::string name(int n) { return field_of(record_of(rig.fil(), n), testing::NAME); }
  std::string city(int n) { return field_of(record_of(rig.fil(), n), testing::CITY); }
  bool ended = false;
};

TEST(Browse, EqualsAndANumberShowsThatRecord) {
  Browsing run("=<Ret>5<Ret><Esc> ");
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(shown(run.rig), (std::vector<int>{5}));
  const Screen* browse = nullptr;
  for (const Screen& screen : run.rig.waits) {
    if (testing::text_at(screen, 0, 50, 7) == "[    5]") browse = &screen;
  }
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(testing::text_at(*browse, 4, 21, 5), "Adams");
}

TEST(Browse, AnEditIsSavedOrDiscarded) {
  // F9, X over the first letter, F10 in the editor: "Save edited record" Ret saves it.
  Browsing saved("=<Ret>1<Ret><F9>X<F10><Ret><Esc> ");
  EXPECT_EQ(saved.name(1), "Xmith");
  EXPECT_TRUE(saved.rig.said("Save edited record (Y/N)? <Y>"));
  EXPECT_EQ(shown(saved.rig), (std::vector<int>{1, 2}));
  // The same edit ended with F4, then F10 on the screen: "Save record with all changes" N.
  Browsing discarded("=<Ret>1<Ret><F9>X<F4><F10>n<Esc> ");
  EXPECT_EQ(discarded.name(1), "Smith");
  EXPECT_TRUE(discarded.rig.said("Save record with all changes (Y/N) <Y>"));
  // Esc on the screen with changes discards them too.
  Browsing escaped("=<Ret>1<Ret><F9>X<F4><Esc> ");
  EXPECT_EQ(escaped.name(1), "Smith");
}

TEST(Browse, DeletingKeepsTheIndexExact) {
  Browsing run("=<Ret>4<Ret><F6>y<Esc> ", testing::NAME);
  EXPECT_EQ(status_of(run.rig.fil(), 4), 0x8000 | 7);
  EXPECT_EQ(testing::header_first_deleted(run.rig.fil()), 4);
  EXPECT_EQ(index_state(run.rig.s()), "");
  EXPECT_EQ(index_key_count(run.rig.s()), 7);
  // F6 on a deleted record does nothing; its screen says "Deleted".
  Browsing again("=<Ret>3<Ret><F6><Esc> ", testing::NAME);
  EXPECT_EQ(status_of(again.rig.fil(), 3), 0x8000);
  EXPECT_TRUE(again.rig.said("Deleted"));
}

TEST(Browse, TheDeletedChainIsWalkedAndRecoveredOneAfterAnother) {
  Browsing run("=<Ret>-1<Ret><C-U> <F10><C-U><F10> ", testing::NAME);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(shown(run.rig), (std::vector<int>{7, 3}));
  EXPECT_TRUE(run.rig.said("Next deleted rec: [3]."));
  EXPECT_EQ(status_of(run.rig.fil(), 7), 0);
  EXPECT_EQ(status_of(run.rig.fil(), 3), 0);
  EXPECT_EQ(testing::header_first_deleted(run.rig.fil()), 0);
  EXPECT_EQ(index_state(run.rig.s()), "");
  EXPECT_EQ(index_key_count(run.rig.s()), 10);
}

TEST(Browse, OnlyTheChainsFirstRecordCanBeRecovered) {
  Browsing run("=<Ret>3<Ret><C-U> <Esc> ", testing::NAME);
  EXPECT_TRUE(run.rig.said("Last deleted record is 7."));
  EXPECT_EQ(status_of(run.rig.fil(), 3), 0x8000);
  Browsing none("=<Ret>1<Ret><C-U> <Esc> ");
  EXPECT_TRUE(none.rig.said("Last deleted record is 7."));
}

TEST(Browse, ARecoveryThatCannotBeWrittenChangesNothing) {
  ViewRig rig("=<Ret>-1<Ret><C-U>   <Esc> ");
  ASSERT_EQ(rig.load(people(), 7, testing::NAME, 8), 1);
  rig.s().dos.faults.fail_writes = true;
  const std::string before = rig.fil();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_TRUE(rig.said("Bad Un-delete."));
  EXPECT_EQ(rig.fil(), before);
  EXPECT_EQ(rig.s().file.first_deleted, 7);
  rig.s().dos.faults.fail_writes = false;
  EXPECT_EQ(index_state(rig.s()), "");
}

TEST(Browse, ADeleteOrRecoveryWritesOnlyTheStatusOfARecordWithEditsNotYetSaved) {
  // CITY is edited, then the record is deleted (F6) or recovered (Ctrl-U) before the save
  // question; the answer to it decides whether the edit is stored.
  struct Case {
    const char* what;
    const char* keys;
    int record;
    const char* city;
    int status;
  };
  const Case cases[] = {
      {"deleted, save declined", "=<Ret>1<Ret><Ret><F9>X<F4><F6>y<F10>n<Esc> ", 1, "London",
       0x8000 | 7},
      {"deleted, saved", "=<Ret>1<Ret><Ret><F9>X<F4><F6>y<F10><Ret><Esc> ", 1, "Xondon",
       0x8000 | 7},
      {"recovered, save declined", "=<Ret>7<Ret><Ret><F9>X<F4><C-U> <F10>n<Esc> ", 7, "Lyon", 0},
      {"recovered, saved", "=<Ret>7<Ret><Ret><F9>X<F4><C-U> <F10><Ret><Esc> ", 7, "Xyon", 0},
  };
  for (const Case& c : cases) {
    Browsing run(c.keys, testing::NAME);
    EXPECT_TRUE(run.ended) << c.what;
    EXPECT_EQ(run.city(c.record), c.city) << c.what;
    EXPECT_EQ(status_of(run.rig.fil(), c.record), c.status) << c.what;
    EXPECT_EQ(index_state(run.rig.s()), "") << c.what;
  }
  // The indexed field edited on a deleted record, which is then recovered and saved: the index
  // took the stored key, so it must not claim to be current with the new one.
  Browsing key("=<Ret>7<Ret><F9>Q<F4><C-U> <F10><Ret><Esc> ", testing::NAME);
  EXPECT_EQ(key.name(7), "Qate");
  EXPECT_EQ(status_of(key.rig.fil(), 7), 0);
  const std::string state = index_state(key.rig.s());
  EXPECT_TRUE(state.empty() || state == "not current") << state;
}

TEST(Browse, BatchNumberingNeedsFiveCharacters) {
  // AGE (5 characters): F7, F6 clears, "#", Ret, Y: the records are numbered 1, 2, ... in the
  // order found.
  Browsing age("<F10><Ret><Ret><F7><F6>#<Ret>y ");
  EXPECT_TRUE(age.ended);
  const int live[] = {1, 2, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(field_of(record_of(age.rig.fil(), live[i]), testing::AGE), std::to_string(i + 1));
  }
  EXPECT_EQ(field_of(record_of(age.rig.fil(), 3), testing::AGE), "20");
  // NUM (4 characters) stores the text itself.
  Browsing num("<F10><Ret><Ret><Ret><F7><F6>#<Ret>y ");
  for (int n : live) EXPECT_EQ(field_of(record_of(num.rig.fil(), n), testing::NUM), "#");
}

TEST(Browse, ADeclinedBatchChangeKeepsTheEditsMadeBefore) {
  // NAME edited (X over its first letter), then F7 on CITY, Y over its first letter, Ret, and
  // the batch change declined: CITY goes back, NAME's edit still asks to be saved.
  for (const char* answer : {"y", "n"}) {
    Browsing run(std::string("<F10><F9>X<F4><Ret><F7>Y<Ret>n<F10>") + answer + "<Esc>n ");
    EXPECT_TRUE(run.ended) << answer;
    EXPECT_TRUE(run.rig.said("Change field in all selected records (Y/N) <N>")) << answer;
    EXPECT_TRUE(run.rig.said("Save edited record (Y/N)? <Y>")) << answer;
    EXPECT_EQ(run.name(1), *answer == 'y' ? "Xmith" : "Smith") << answer;
    EXPECT_EQ(run.city(1), "London") << answer;
    EXPECT_EQ(run.name(2), "Jones") << answer;
  }
}

TEST(Browse, EditsDeclinedDuringAnIndexWalkLeaveMemoryToo) {
  // A search over all records brings them into the record window; then a walk of the index
  // finds Smith (record 1), CITY is edited and the save declined. The next search over all
  // records must show London again, and an AGE edit saved there must not store the declined
  // CITY.
  ViewRig rig(
      "<F10><Esc>n "
      "Smith<F10><Ret><F9>X<F4><F10>n "
      "<F10><Ret><Ret><F9>9<F10><Ret><Esc>n ");
  ASSERT_EQ(rig.load(people(), 7, testing::NAME, 8), 1);
  ASSERT_TRUE(testing::runs_to_end([&] {
    for (int dialogue = 0; dialogue < 3; ++dialogue) select_records(rig.s());
  }));
  const uint8_t* held = read_record(rig.s(), 1, false);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held), testing::PEOPLE_RECORD),
            record_of(rig.fil(), 1));
  const std::string record = record_of(rig.fil(), 1);
  EXPECT_EQ(field_of(record, testing::CITY), "London");
  EXPECT_EQ(field_of(record, testing::AGE), "95");
}

TEST(Browse, BatchChangesAreRefusedOnTheIndexAndInTheTable) {
  Browsing key("=<Ret>1<Ret><F7> <Esc> ", testing::NAME);
  EXPECT_TRUE(key.rig.said("Can't batch update the index field."));
  ViewRig table("=<Ret>1<Ret><F7> <Esc> ");
  ASSERT_EQ(table.load(people(), 7), 1);
  Session& s = table.s();
  // The form view of the table: F7 there is refused.
  s.loop.table_mode = true;
  uint8_t* record = read_record(s, 1, false);
  testing::runs_to_end([&] { browse_record(s, 1, record); });
  EXPECT_TRUE(table.said("Do batch changes from the table form."));
}

TEST(Browse, ABatchChangeThatCannotBeWrittenStopsAndSaysSo) {
  // Three records are written, the fourth meets a full disk.
  ViewRig rig("<F10><Ret><F7><F6>Zed<Ret>y  ");
  ASSERT_EQ(rig.load(people(), 7), 1);
  rig.s().dos.faults.write_budget = 3 * testing::PEOPLE_RECORD + 10;
  const std::string before = rig.fil();
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(rig.s()); }));
  EXPECT_TRUE(rig.said("No space on disk."));
  EXPECT_EQ(testing::trimmed(testing::row_text(rig.screen(), 24)),
            "Changed 3 records; the rest are unchanged.  Press space bar.");
  const std::string after = rig.fil();
  for (int n : {1, 2, 4}) EXPECT_EQ(field_of(record_of(after, n), testing::CITY), "Zed") << n;
  for (int n = 5; n <= 10; ++n) EXPECT_EQ(record_of(after, n), record_of(before, n)) << n;
  EXPECT_EQ(rig.s().view.batch_field, 0);
}

TEST(Browse, EditingTheIndexedFieldEndsInACaution) {
  Browsing run("=<Ret>1<Ret><F9>Q<F10><Ret><Esc> ", testing::NAME);
  EXPECT_EQ(run.name(1), "Qmith");
  EXPECT_EQ(testing::trimmed(testing::row_text(run.rig.screen(), 1)),
            "CAUTION: Index [PEOPLE] is not current.");
  EXPECT_FALSE(index_is_current(run.rig.s()));
  EXPECT_EQ(run.rig.ndx()[7], '*');
}

TEST(Browse, BackOnTheFirstRecordShownGoesOn) {
  // In a search, Up on the first record goes on to the next; F8 then goes back to it.
  Browsing search("<F10><Up><F8><Esc> ");
  EXPECT_EQ(shown(search.rig), (std::vector<int>{1, 2, 1}));
  // In a fetch by number it goes to the record one lower.
  Browsing fetch("=<Ret>5<Ret><Up><Esc> ");
  EXPECT_EQ(shown(fetch.rig), (std::vector<int>{5, 4}));
}

TEST(Browse, DeleteAllFollowsTheAnswerAboutTheIndex) {
  // Update index Y: every live record goes, and so do their keys.
  Browsing updated("<F10><F6>ayy ", testing::NAME);
  EXPECT_TRUE(updated.ended);
  for (int n = 1; n <= 10; ++n) EXPECT_NE(status_of(updated.rig.fil(), n) & 0x8000, 0) << n;
  EXPECT_EQ(index_state(updated.rig.s()), "");
  EXPECT_EQ(index_key_count(updated.rig.s()), 0);
  // Update index N: the keys stay, and the index is marked not current.
  Browsing left("<F10><F6>ayn ", testing::NAME);
  EXPECT_EQ(index_state(left.rig.s()), "not current");
  EXPECT_EQ(index_key_count(left.rig.s()), 8);
  // Walking the index, deletions leave it alone without asking.
  Browsing walk("*<Ret><Ret><F10><F6>ay ", testing::NAME);
  EXPECT_FALSE(walk.rig.said("Update index"));
  EXPECT_EQ(index_state(walk.rig.s()), "not current");
}

}  // namespace
}  // namespace vorn
