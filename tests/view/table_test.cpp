// The table view and its editing and sorting: the set-up through the selection, a table that
// fills, the key help, scrolling, widths and columns, cell edits with their questions, the
// column batch update and the sort in both directions with its key length.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/record_file.h"
#include "view/selection.h"
#include "view/table_edit.h"
#include "view/table_view.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::field_of;
using testing::Person;
using testing::record_of;
using testing::RigSizes;
using testing::row_text;
using testing::ViewRig;

std::vector<Person> people(int count) {
  std::vector<Person> out;
  const char* names[] = {"pear", "Apple", "fig", "Date", "banana", "Cherry", "lime"};
  for (int i = 0; i < count; ++i) {
    out.push_back({std::string(names[i % 7]) + std::to_string(i / 7), "C" + std::to_string(i),
                   i % 4 == 3 ? "" : std::to_string((i * 37) % 50)});
  }
  return out;
}

// A rig whose table holds records 1 to `count` with the columns NAME and AGE.
struct Table {
  ViewRig rig;
  Table(const std::string& keys, int count, RigSizes sizes = {}, int index_field = 0)
      : rig(keys, sizes) {
    EXPECT_EQ(rig.load(people(count), 0, index_field, 6), 1);
    Session& s = rig.s();
    s.loop.table_mode = true;
    s.view.columns = {};
    s.view.columns[0] = {testing::NAME, 8};
    s.view.columns[1] = {testing::AGE, 6};
    for (int i = 0; i < count; ++i) s.areas.record_table[static_cast<size_t>(i)] = i + 1;
    s.view.table_count = count;
  }
  int view(int count) {
    int result = -1;
    ended = testing::runs_to_end([&] { result = table_view(rig.s(), 0, 19, count); });
    return result;
  }
  std::vector<int> order(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
      out.push_back(rig.s().areas.record_table[static_cast<size_t>(i)]);
    return out;
  }
  std::string row(int r) { return testing::trimmed(row_text(rig.screen(), r)); }
  bool ended = false;
};

TEST(TableView, TheScreenShowsTheColumnsAndTheKeyHelp) {
  Table twenty("<F10>", 20);
  EXPECT_EQ(twenty.view(20), 0);
  ASSERT_FALSE(twenty.rig.waits.empty());
  const Screen& first = twenty.rig.waits[0];
  EXPECT_EQ(testing::text_at(first, 0, 31, 15), "VIEW/EDIT TABLE");
  EXPECT_EQ(testing::text_at(first, 0, 60, 14), "<  20 records>");
  EXPECT_EQ(testing::text_at(first, 0, 50, 7), "[    1]");
  EXPECT_EQ(testing::trimmed(row_text(first, 1)), "NAME    |AGE   |");
  EXPECT_EQ(testing::trimmed(row_text(first, 2)), "--------|------|");
  EXPECT_EQ(testing::trimmed(row_text(first, 3)), "pear0   |0     |");
  EXPECT_EQ(testing::trimmed(row_text(first, 4)), "Apple0  |37    |");
  EXPECT_EQ(testing::trimmed(row_text(first, 24)),
            "[Esc Arr Home]  F5:Wid  F6:Sort  F8:Form  F7/F9:Edit  F10:Cont");
  Table more("<F10>", 21);
  more.view(21);
  EXPECT_EQ(testing::trimmed(row_text(more.rig.waits[0], 24)),
            "[Esc Arr Home]  F3:ScUp  F4:ScDn  F5:Wid  F6:Sort  F8:Form  F7/F9:Edit  F10:Cont");
}

TEST(TableView, RowsScrollAndPage) {
  // Down 25 times from the top of 30 rows: the screen scrolls by one row at a time.
  std::string keys;
  for (int i = 0; i < 25; ++i) keys += "<Down>";
  Table t(keys + "<F10>", 30);
  t.view(30);
  const Screen& last = t.rig.waits.back();
  EXPECT_EQ(testing::text_at(last, 0, 50, 7), "[   26]");
  EXPECT_EQ(testing::text_at(last, 3, 0, 6), "lime0 ");  // record 7 is on top
  // End twice: the table's last row; Home three times: back to the first.
  Table ends("<End><End><Home><Home><F10>", 45);
  ends.view(45);
  EXPECT_EQ(testing::text_at(ends.rig.waits[2], 0, 50, 7), "[   45]");
  EXPECT_EQ(testing::text_at(ends.rig.waits[4], 0, 50, 7), "[    1]");
}

TEST(TableView, ColumnsBeyondTheScreenScrollIntoView) {
  // Twelve columns of width 12: six fit the 79 positions.
  Table t("<Right><Right><Right><Right><Right><Right><C-Right><C-Left><F10>", 3);
  Session& s = t.rig.s();
  for (int k = 0; k < 12; ++k) {
    s.view.columns[static_cast<size_t>(k)] = {static_cast<int16_t>(1 + k % 4), 12};
  }
  t.view(3);
  auto heading = [&](size_t wait) { return testing::text_at(t.rig.waits[wait], 1, 0, 12); };
  EXPECT_EQ(heading(0), "NAME        ");
  EXPECT_EQ(heading(5), "NAME        ");  // the sixth column is still on the screen
  EXPECT_EQ(heading(6), "CITY        ");  // the seventh moved the columns one place
  // Ctrl-Right: the last column shown (the seventh) comes first; Ctrl-Left goes back as far
  // as the columns before it fill the screen.
  EXPECT_EQ(testing::text_at(t.rig.waits[7], 1, 0, 12), "AGE         ");
  EXPECT_EQ(testing::text_at(t.rig.waits[8], 1, 0, 12), "CITY        ");
}

TEST(TableView, PagesOfRows) {
  // F4 twice over 50 rows: rows 20-39, then 31-50; F3 goes back by the page size.
  Table t("<F4><F4><F3><F10>", 50);
  t.view(50);
  auto top = [&](size_t wait) { return testing::text_at(t.rig.waits[wait], 0, 50, 7); };
  EXPECT_EQ(top(1), "[   20]");
  EXPECT_EQ(top(2), "[   31]");
  EXPECT_EQ(top(3), "[   12]");
  // "#" sets the page size.
  Table p("#5<Ret><F4><F10>", 50);
  p.view(50);
  EXPECT_EQ(testing::text_at(p.rig.waits.back(), 0, 50, 7), "[    6]");
}

TEST(TableView, WidthsAndColumns) {
  // F5 and 99: a width above 78 is 78.
  Table wide("<F5>99<Ret><F10>", 5);
  wide.view(5);
  EXPECT_EQ(wide.rig.s().view.columns[0].width, 78);
  EXPECT_TRUE(wide.rig.s().view.table_form_changed);
  // Inserting into 29 columns gives 30; a 31st is refused.
  Table insert("iCITY<Ret>i2<Ret> <F10>", 5);
  Session& s = insert.rig.s();
  for (int k = 0; k < 29; ++k) s.view.columns[static_cast<size_t>(k)] = {testing::NAME, 2};
  insert.view(5);
  EXPECT_EQ(s.view.columns[0].field, testing::CITY);
  EXPECT_EQ(s.view.columns[29].field, testing::NAME);
  EXPECT_TRUE(insert.rig.said("Maximum fields already selected."));
  // D and Y drops the cursor column.
  Table drop("dy<F10>", 5);
  drop.view(5);
  EXPECT_EQ(drop.rig.s().view.columns[0].field, testing::AGE);
  EXPECT_EQ(drop.rig.s().view.columns[1].field, 0);
}

TEST(TableView, F10AsksToGoOnOnlyWhenTheTableWasFull) {
  RigSizes small;
  small.table_size = 5;
  Table full("<F10><Ret>", 5, small);
  EXPECT_EQ(full.view(5), 1);
  EXPECT_TRUE(full.rig.said("Continue search (Y/N) <Y>"));
  Table rest("<F10>", 3, small);
  EXPECT_EQ(rest.view(3), 0);
  EXPECT_TRUE(rest.ended);
}

TEST(TableView, AFullTableIsShownAndTheSearchGoesOnWithAnEmptyOne) {
  // Table size 5 and 12 records: the table is shown with records 1-5, 6-10 and at the end 11-12.
  RigSizes small;
  small.table_size = 5;
  ViewRig rig("<F10><F10><Ret><F10><Ret><F10> ", small);
  ASSERT_EQ(rig.load(people(12), 0, testing::NAME, 6), 1);
  Session& s = rig.s();
  s.loop.table_mode = true;
  s.view.columns[0] = {testing::NAME, 8};
  ASSERT_TRUE(testing::runs_to_end([&] { select_records(s); }));
  std::vector<std::string> tops;
  for (const Screen& w : rig.waits) {
    if (testing::text_at(w, 0, 31, 15) != "VIEW/EDIT TABLE") continue;
    const std::string top = testing::text_at(w, 3, 0, 6);
    if (tops.empty() || tops.back() != top) tops.push_back(top);
  }
  EXPECT_EQ(tops, (std::vector<std::string>{"pear0 ", "Cherry", "Date1 "}));
  EXPECT_EQ(s.view.table_count, 2);
  EXPECT_EQ(s.areas.record_table[0], 11);
}

TEST(TableSort, BothDirectionsAndBackToRecordOrder) {
  Table up("<F6>a<F10>", 7);
  up.view(7);
  // Lower-case letters sort as capitals.
  EXPECT_EQ(up.order(7), (std::vector<int>{2, 5, 6, 4, 3, 7, 1}));
  Table down("<F6>d<F10>", 7);
  down.view(7);
  EXPECT_EQ(down.order(7), (std::vector<int>{1, 7, 3, 4, 6, 5, 2}));
  Table back("<F6>d<S-F6><F10>", 7);
  back.view(7);
  EXPECT_EQ(back.order(7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // Ret takes the default, ascending; Esc leaves the table as it was.
  Table ret("<F6><Ret><F10>", 7);
  ret.view(7);
  EXPECT_EQ(ret.order(7), (std::vector<int>{2, 5, 6, 4, 3, 7, 1}));
  Table esc("<F6><Esc><F10>", 7);
  esc.view(7);
  EXPECT_EQ(esc.order(7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(TableSort, NumbersDescendingPutTheLargestFirstAndEmptyAsZero) {
  // AGE of records 1-8: 0 37 24 "" 48 35 22 "".
  Table t("<Right><F6>d<F10>", 8);
  t.view(8);
  const std::vector<int> order = t.order(8);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5), (std::vector<int>{5, 2, 6, 3, 7}));
  // The empty ones and 0 come last in some order.
  EXPECT_EQ(std::set<int>(order.begin() + 5, order.end()), (std::set<int>{1, 4, 8}));
}

TEST(TableSort, TheKeyLengthFollowsTheIndexRamAndTheTableSize) {
  RigSizes sizes;
  sizes.index_ram = 8000;
  sizes.table_size = 1000;
  Table t("<F6>a<Ret><F10>", 7, sizes);
  EXPECT_EQ(sort_slot_size(t.rig.s()), 7);
  t.view(7);
  EXPECT_TRUE(t.rig.said("Sort will use 5 characters. OK? (Y/N) <Y>"));
  EXPECT_EQ(t.order(7), (std::vector<int>{2, 5, 6, 4, 3, 7, 1}));
  // No room for a number.
  sizes.index_ram = 1000;
  Table n("<Right><F6>a <F10>", 7, sizes);
  n.view(7);
  EXPECT_TRUE(n.rig.said("Not enough room for a numerical sort."));
  // A table size over 4000 cannot be sorted at all.
  sizes.index_ram = 20000;
  sizes.table_size = 4001;
  Table big("<F6> <F10>", 7, sizes);
  big.view(7);
  EXPECT_TRUE(big.rig.said("Cannot sort when max. table size is over 4000."));
}

TEST(TableEdit, ACellIsEditedAndSavedOrNot) {
  // F9 on pear0: End, Backspace twice, "s", Esc: "Save change" Ret saves "peas".
  Table saved("<F9><End><BS><BS>s<Esc><Ret><F10>", 3);
  saved.view(3);
  EXPECT_TRUE(saved.rig.said("Save change (Y/N)? <Y>"));
  EXPECT_EQ(field_of(record_of(saved.rig.fil(), 1), testing::NAME), "peas");
  // Ret inside a cell beeps and does nothing.
  Table ret("<F9><Ret><F10><F10>", 3);
  const int beeps = ret.rig.terminal().beeps();
  ret.view(3);
  EXPECT_EQ(ret.rig.terminal().beeps(), beeps + 1);
  // Every character deleted: an empty field; N leaves the file alone.
  Table kept("<F9><Del><Del><Del><Del><Del><F10>n<F10>", 3);
  kept.view(3);
  EXPECT_EQ(field_of(record_of(kept.rig.fil(), 1), testing::NAME), "pear0");
  Table emptied("<F9><F6><F10>y<F10>", 3);
  emptied.view(3);
  EXPECT_EQ(field_of(record_of(emptied.rig.fil(), 1), testing::NAME), "");
  // Trailing blanks go, a trailing character above 127 stays.
  Table high("<F9><End>\xC3\xA9  <F10>y<F10>", 3);
  high.view(3);
  EXPECT_EQ(field_of(record_of(high.rig.fil(), 1), testing::NAME), "pear0\x82");
}

TEST(TableEdit, TheIndexedFieldIsEditedButNotBatchUpdated) {
  Table batch("<F7> <F10>", 3, {}, testing::NAME);
  batch.view(3);
  EXPECT_TRUE(batch.rig.said("Can't batch update an index field."));
  Table edit("<F9>X<F10>y<F10>", 3, {}, testing::NAME);
  edit.view(3);
  EXPECT_EQ(field_of(record_of(edit.rig.fil(), 1), testing::NAME), "Xear0");
  // The index is marked before the record is written; the search's end says so.
  EXPECT_FALSE(index_is_current(edit.rig.s()));
  EXPECT_EQ(edit.rig.s().view.index_changes_pending, 1);
}

TEST(TableEdit, ABatchUpdateNumbersTheRowsInTableOrder) {
  // Sort by NAME, then F7 on AGE with "#": the records are numbered in sorted order.
  Table t("<F6>a<Right><F7><F6>#<F10>y<F10>", 7);
  t.view(7);
  const std::vector<int> order = t.order(7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(field_of(record_of(t.rig.fil(), order[static_cast<size_t>(i)]), testing::AGE),
              std::to_string(i + 1));
  }
  // Declined: nothing is written.
  Table no("<Right><F7><F6>#<F10>n<F10>", 3);
  const std::string before = no.rig.fil();
  no.view(3);
  EXPECT_EQ(no.rig.fil(), before);
}

TEST(TableEdit, ABatchUpdateThatCannotWriteStops) {
  Table t("<Right><F7><F6>9<F10>y  <F10>", 6);
  t.rig.s().dos.faults.write_budget = 2 * testing::PEOPLE_RECORD + 3;
  const std::string before = t.rig.fil();
  t.view(6);
  EXPECT_TRUE(t.rig.said("Changed 2 records; the rest are unchanged."));
  const std::string after = t.rig.fil();
  EXPECT_EQ(field_of(record_of(after, 1), testing::AGE), "9");
  EXPECT_EQ(field_of(record_of(after, 2), testing::AGE), "9");
  for (int n = 4; n <= 6; ++n) EXPECT_EQ(record_of(after, n), record_of(before, n));
}

TEST(TableSetup, ColumnsChosenRecordsFoundAndTheFormSaved) {
  ViewRig rig(
      "n1<Ret>AGE<Ret>nonsense<Ret> <Ret><F10><F10> y"
      "COLS<Ret>");
  ASSERT_EQ(rig.load(people(4)), 1);
  ASSERT_TRUE(testing::runs_to_end([&] { table_setup(rig.s()); }));
  Session& s = rig.s();
  EXPECT_TRUE(rig.said("Bad field."));
  EXPECT_TRUE(s.loop.table_mode);
  EXPECT_EQ(s.view.columns[0].field, testing::NAME);
  EXPECT_EQ(s.view.columns[1].field, testing::AGE);
  EXPECT_EQ(s.view.columns[2].field, 0);
  EXPECT_EQ(s.view.table_count, 4);
  EXPECT_EQ(rig.dir().read("COLS.TBL").substr(0, 6), "1 3 0 ");
}

TEST(TableSetup, AFormViewEditDeclinedDuringAnIndexWalkIsNotSavedLater) {
  // A search over all records brings them into the record window. Then a table of NAME, CITY
  // and AGE through the whole index ("*"): on its first row (Apple0, record 2) the form view
  // edits CITY and the save is declined; AGE is then edited in the table and saved. Only AGE
  // may reach the file.
  ViewRig rig(
      "<F10><Esc>n "
      "n1<Ret>2<Ret>3<Ret><Ret>*<F10>"
      "<F8><Ret><F9>X<F4><F10>n<Right><Right><F9>7<F10><Ret><F10> n");
  ASSERT_EQ(rig.load(people(4), 0, testing::NAME, 6), 1);
  ASSERT_TRUE(testing::runs_to_end([&] {
    select_records(rig.s());
    table_setup(rig.s());
  }));
  EXPECT_TRUE(rig.said("Save change (Y/N)? <Y>"));
  const std::string record = record_of(rig.fil(), 2);
  EXPECT_EQ(field_of(record, testing::NAME), "Apple0");
  EXPECT_EQ(field_of(record, testing::CITY), "C1");
  EXPECT_EQ(field_of(record, testing::AGE), "77");
}

TEST(TableSetup, ZeroTakesAllFields) {
  ViewRig rig("n0<Ret><F10><F10> n");
  ASSERT_EQ(rig.load(people(2)), 1);
  ASSERT_TRUE(testing::runs_to_end([&] { table_setup(rig.s()); }));
  for (int k = 0; k < testing::PEOPLE_FIELDS; ++k) {
    EXPECT_EQ(rig.s().view.columns[static_cast<size_t>(k)].field, k + 1);
  }
  EXPECT_TRUE(rig.said("Enter fields to view/edit (up to 30), or <0> for all."));
}

TEST(TableSetup, NoTableWithoutMemoryForIt) {
  RigSizes none;
  none.table_size = 0;
  ViewRig rig(" ", none);
  ASSERT_EQ(rig.load(people(2)), 1);
  ASSERT_TRUE(testing::runs_to_end([&] { table_setup(rig.s()); }));
  EXPECT_EQ(testing::trimmed(row_text(rig.screen(), 1)),
            "Not enough memory for table use.  Press space bar.");
}

}  // namespace
}  // namespace vorn
