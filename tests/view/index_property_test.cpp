// Two properties of the index as View/Edit uses it, over random files and operations:
// - for every code that may use the index, the index search delivers exactly the records the
//   sequential search delivers, each once, in ascending key order (OR: two ascending walks);
// - after any mix of adds, deletes, un-deletes, batch changes and delete-all, the index is
//   sound with one key per live record, or it is marked not current and no search walks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_update.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/record_file.h"
#include "view/browse.h"
#include "view/maintenance.h"
#include "view/selection.h"
#include "view/view_rig.h"

namespace vorn {
namespace {

using testing::Person;
using testing::ViewRig;

// Texts drawn from a few characters, so that keys collide, differ only in case, begin with
// blanks, and hold bytes above 127 (and above 'z').
std::string random_text(std::mt19937& rng, int max_length) {
  static const char kChars[] = {'a', 'A', 'b', 'B', 'z', 'Z', ' ', '{', '\x82', '\xE1', '0', '9'};
  std::string out;
  const int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_length));
  for (int i = 0; i < length; ++i) out += kChars[rng() % std::size(kChars)];
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "a" : out;
}

std::string random_number(std::mt19937& rng) {
  const int value = static_cast<int>(rng() % 41) - 10;
  std::string out = std::to_string(value);
  if (rng() % 4 == 0) out += ".5";
  if (rng() % 5 == 0) out = " " + out;
  return out;
}

std::vector<Person> random_file(std::mt19937& rng, int count) {
  std::vector<Person> out;
  for (int i = 0; i < count; ++i) {
    Person p;
    p.name = rng() % 9 == 0 ? "" : random_text(rng, 8);
    p.city = rng() % 2 ? "C" : "D";
    p.age = rng() % 7 == 0 ? "" : random_number(rng);
    p.deleted = rng() % 6 == 0;
    out.push_back(p);
  }
  return out;
}

// The records a search delivers with the index as it is, or with it set aside.
std::vector<int> search(ViewRig& rig, bool with_index) {
  Session& s = rig.s();
  rig.delivered.clear();
  uint8_t& mark = s.areas.index_ram[IH_CURRENT_MARK];
  const uint8_t saved = mark;
  if (!with_index) mark = NOT_CURRENT_MARK;
  EXPECT_EQ(search_records(s, search_values(s)), 1);
  mark = saved;
  return rig.delivered;
}

// Descents in the key order of the delivered records.
int descents(Session& s, const std::vector<int>& records) {
  KeyField field;
  if (!key_field_of(s, &field)) return -1;
  KeyOrder order = key_order(s);
  std::vector<uint8_t> a(static_cast<size_t>(field.length)), b(a.size());
  int count = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    make_key(field, read_record(s, records[i - 1], false), a.data());
    make_key(field, read_record(s, records[i], false), b.data());
    if (order(a.data(), b.data()) > 0) ++count;
  }
  return count;
}

struct Criterion {
  int code;
  std::string first, second;
  bool other;  // also CITY "C"
};

TEST(IndexProperty, TheIndexSearchFindsWhatTheScanFinds) {
  int searches = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const bool numeric = seed % 3 == 0;
    const int field = numeric ? testing::AGE : testing::NAME;
    const int k = numeric ? 4 : static_cast<int>(1 + rng() % 12);  // often shorter than 12
    ViewRig rig;
    ASSERT_EQ(rig.load(random_file(rng, 60 + static_cast<int>(rng() % 200)), 0, field, k), 1);
    rig.collect();
    Session& s = rig.s();
    const testing::FieldSpot spot = testing::kSpots[field];
    for (int round = 0; round < 30; ++round) {
      const int codes[] = {CODE_EQ, CODE_GT, CODE_GE, CODE_LT, CODE_LE, CODE_BT, CODE_BE, CODE_OR};
      Criterion c{codes[rng() % 8], "", "", rng() % 3 == 0};
      auto value = [&] {
        std::string v = numeric ? random_number(rng) : random_text(rng, 4);
        if (!numeric && rng() % 4 == 0) v += "*";
        return v;
      };
      c.first = rng() % 10 == 0 ? "*" : value();
      c.second = value();
      uint8_t* values = search_values(s);
      std::fill(values, values + 2 * (testing::PEOPLE_RECORD + 2), 0);
      for (int f = 1; f <= testing::PEOPLE_FIELDS; ++f) set_criterion(s, f, CODE_EQ);
      set_criterion(s, field, c.code);
      std::copy(c.first.begin(), c.first.end(), values + spot.offset);
      std::copy(c.second.begin(), c.second.end(),
                values + testing::PEOPLE_RECORD + 2 + spot.offset);
      if (c.other) values[testing::kSpots[testing::CITY].offset] = 'C';

      const std::vector<int> walked = search(rig, true);
      const std::vector<int> scanned = search(rig, false);
      std::vector<int> sorted = walked;
      std::sort(sorted.begin(), sorted.end());
      const std::string what = "seed " + std::to_string(seed) + " k " + std::to_string(k) +
                               " code " + std::to_string(c.code) + " [" + c.first + "] [" +
                               c.second + "]" + (c.other ? " CITY C" : "");
      ASSERT_EQ(sorted, scanned) << what;
      EXPECT_EQ(std::set<int>(walked.begin(), walked.end()).size(), walked.size()) << what;
      EXPECT_LE(descents(s, walked), c.code == CODE_OR ? 1 : 0) << what;
      ++searches;
    }
  }
  EXPECT_GT(searches, 0);
}

// The cases the property found, each on a file of its own: a key cut short whose value begins
// with blanks, empty values (below every text, as is a value of blanks that does not fill its
// field) under a blank key, and a search value with leading blanks.
TEST(IndexProperty, KeysCutShortAndBlankValues) {
  const std::vector<Person> file = {{"  Abz"}, {""}, {"   "}, {"Bob"}, {" aZq"}, {"Cy"}};
  struct Walk {
    int code;
    std::string first, second;
    std::vector<int> found;  // in key order
  } walks[] = {
      {CODE_GE, "9Z", "", {1, 5, 4, 6}}, {CODE_LT, "B", "", {2, 3, 1, 5}},
      {CODE_EQ, "  aZ*", "", {5}},       {CODE_BE, "*", "B*", {2, 3, 1, 5, 4}},
      {CODE_OR, " cy", "ab*", {6, 1}},
  };
  for (const Walk& w : walks) {
    ViewRig rig;
    ASSERT_EQ(rig.load(file, 0, testing::NAME, 2), 1);
    rig.collect();
    Session& s = rig.s();
    uint8_t* values = search_values(s);
    std::fill(values, values + 2 * (testing::PEOPLE_RECORD + 2), 0);
    set_criterion(s, testing::NAME, w.code);
    std::copy(w.first.begin(), w.first.end(), values + 2);
    std::copy(w.second.begin(), w.second.end(), values + testing::PEOPLE_RECORD + 4);
    EXPECT_EQ(search(rig, true), w.found) << w.code << " " << w.first;
    std::vector<int> in_order = w.found;
    std::sort(in_order.begin(), in_order.end());
    EXPECT_EQ(search(rig, false), in_order) << w.code << " " << w.first;
  }
}

// The operations of the mix, each as View/Edit does it.
class Mix {
 public:
  explicit Mix(unsigned seed) : rng_(seed) {}

  void run() {
    ASSERT_EQ(rig_.load(random_file(rng_, 40), 0, testing::NAME, 3), 1);
    rig_.collect();
    // Blocks of ten entries: the mix splits and drops blocks.
    for (int step = 0; step < 150; ++step) {
      const unsigned op = rng_() % 6;
      if (op == 0) add();
      if (op == 1) remove();
      if (op == 2) undelete();
      if (op == 3) batch();
      if (op == 4) delete_all();
      if (op == 5 && rng_() % 10 == 0) undelete_everything();
      check(step, op);
    }
  }

 private:
  Session& s() { return rig_.s(); }
  int random_record() {
    return 1 + static_cast<int>(rng_() % static_cast<unsigned>(s().file.record_count));
  }

  // As ADD RECORDS stores a record: the chain's head or a new one, the record, the header,
  // the key.
  void add() {
    ActiveFile& f = s().file;
    if (f.record_count >= s().params.max_records) return;
    std::vector<uint8_t> record(testing::PEOPLE_RECORD, 0);
    const std::string name = random_text(rng_, 8);
    std::copy(name.begin(), name.end(), record.begin() + 2);
    int n = f.record_count + 1;
    int next = f.first_deleted;
    if (f.first_deleted != 0) {
      n = f.first_deleted;
      next = get_u16(read_record(s(), n, false)) & MAX_RECORD_NUMBER;
    }
    ASSERT_EQ(write_record(s(), n, record.data()), 1);
    if (uint8_t* held = read_record(s(), n, true)) std::copy(record.begin(), record.end(), held);
    f.first_deleted = next;
    f.record_count = std::max(f.record_count, n);
    put_header_fields(s());
    ASSERT_EQ(write_record(s(), 0, s().areas.file_ram.data()), 1);
    if (index_is_current(s()) && !index_insert(s(), n, record.data())) mark_index_not_current(s());
  }

  void remove() {
    const int n = random_record();
    uint8_t* record = read_record(s(), n, false);
    if (get_u16(record) != 0) return;
    s().view.skip_index_delete = rng_() % 8 == 0;
    delete_shown_record(s(), n, record);
    end_search(s(), 1);
  }

  void undelete() {
    const int n = s().file.first_deleted;
    if (n == 0) return;
    rig_.terminal().type("    ");
    undelete_shown_record(s(), n, read_record(s(), n, false));
  }

  void batch() {
    ViewState& v = s().view;
    v.batch_field = testing::CITY;
    v.batch_value = rng_() % 2 ? "C" : "D";
    for (int i = 0; i < 5; ++i) {
      const int n = random_record();
      uint8_t* record = read_record(s(), n, false);
      if (get_u16(record) == 0) change_field(s(), n, record);
    }
    end_search(s(), 5);
  }

  // Delete-all over the records of one city, through a search.
  void delete_all() {
    if (rng_() % 3 != 0) return;
    ViewState& v = s().view;
    v.delete_all = true;
    v.skip_index_delete = rng_() % 2 == 0;
    uint8_t* values = search_values(s());
    std::fill(values, values + 2 * (testing::PEOPLE_RECORD + 2), 0);
    values[testing::kSpots[testing::NAME].offset] = rng_() % 2 ? 'a' : 'B';
    values[testing::kSpots[testing::NAME].offset + 1] = '*';
    set_criterion(s(), testing::NAME, CODE_EQ);
    search_records(s(), values);
  }

  void undelete_everything() {
    rig_.terminal().type("n<Ret> ");
    testing::runs_to_end([&] { undelete_all(s()); });
  }

  void check(int step, unsigned op) {
    const std::string state = testing::index_state(s());
    ASSERT_TRUE(state.empty() || state == "not current")
        << "step " << step << " op " << op << ": " << state;
    if (state.empty()) {
      int live = 0;
      for (int n = 1; n <= s().file.record_count; ++n) {
        if (get_u16(read_record(s(), n, false)) == 0) ++live;
      }
      ASSERT_EQ(index_key_count(s()), live) << "step " << step;
    }
    if (!index_is_current(s())) {
      // A search on the indexed field is then a scan: it finds what is in the file.
      uint8_t* values = search_values(s());
      std::fill(values, values + 2 * (testing::PEOPLE_RECORD + 2), 0);
      values[testing::kSpots[testing::NAME].offset] = '*';
      set_criterion(s(), testing::NAME, CODE_EQ);
      rig_.delivered.clear();
      search_records(s(), values);
      std::vector<int> live;
      for (int n = 1; n <= s().file.record_count; ++n) {
        if (get_u16(read_record(s(), n, false)) == 0) live.push_back(n);
      }
      ASSERT_EQ(rig_.delivered, live) << "step " << step;
    }
  }

  std::mt19937 rng_;
  ViewRig rig_;
};

TEST(IndexProperty, TheIndexStaysExactOrIsMarkedThroughAnyMixOfChanges) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    Mix mix(seed);
    mix.run();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vorn
