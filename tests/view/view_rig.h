// Test support for View/Edit: the file PEOPLE on a temporary C:, its form, records and index
// written byte by byte from the stored layouts (independent of the code under test), and a
// bare session over a key script with the buffers start-up divides, the file loaded, in the
// View/Edit task.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/bytes.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn::testing {

// The form of PEOPLE: NAME 'A' 12, CITY 'A' 10, AGE 'N' 5, NUM 'N' 4 and TOTAL 'C' 8
// ("[3]*2") on page 1, NOTE 'A' 10 on page 2; records of 52 bytes.
enum PeopleField { NAME = 1, CITY, AGE, NUM, TOTAL, NOTE, PEOPLE_FIELDS = NOTE };
constexpr int PEOPLE_RECORD = 52;
struct FieldSpot {
  int offset, size;
};
constexpr FieldSpot kSpots[] = {{0, 2}, {2, 12}, {14, 10}, {24, 5}, {29, 4}, {33, 8}, {41, 10}};

struct Person {
  std::string name = {};
  std::string city = {};
  std::string age = {};
  std::string num = {};
  std::string note = {};
  bool deleted = false;
  int link = 0;  // the next deleted record, for a deleted one
  std::string total = {};
};

std::string people_form(const std::string& owner = "PEOPLE");
std::string person_bytes(const Person& p);
// The ".fil": the header (52, count, first_deleted, no password), then the records.
std::string people_file(const std::vector<Person>& records, int first_deleted = 0);

// The field `f` of a stored record as text up to its first zero byte.
std::string field_of(const std::string& record, int f);
// Record n (1-based) of a ".fil" image.
std::string record_of(const std::string& fil, int n);
int status_of(const std::string& fil, int n);
int header_count(const std::string& fil);
int header_first_deleted(const std::string& fil);

struct RigSizes {
  int file_ram = 20000;
  int index_ram = 20000;
  int table_size = 1000;
};

// A terminal whose keys can be typed while the session runs: a test can go on feeding keys
// between the operations it calls. When they run out the session stops with PowerOff, as a
// batch run does. Keys marked <Ahead> are the only ones a keyboard poll sees.
class FeedTerminal : public Terminal {
 public:
  void type(const std::string& script);
  std::function<void(const Screen&)> on_wait;
  int beeps() const { return beeps_; }
  bool empty() const { return keys_.empty(); }

  void present(const Screen& screen, bool) override { screen_ = &screen; }
  bool key_waiting(bool for_poll) override;
  bool wait_for_key(int timeout_ms) override;
  KeyEvent take_key() override;
  bool shift_held() override { return false; }
  void beep() override { ++beeps_; }
  void suspend() override {}
  void resume() override {}
  bool batch() const override { return true; }

 private:
  std::deque<ScriptItem> keys_;
  const Screen* screen_ = nullptr;
  int beeps_ = 0;
};

class ViewRig {
 public:
  explicit ViewRig(const std::string& keys = "", RigSizes sizes = {});
  Session& s() { return *session_; }
  TempDir& dir() { return dir_; }
  FeedTerminal& terminal() { return terminal_; }
  const Screen& screen() const { return session_->console.screen; }

  // Writes PEOPLE.SCN and PEOPLE.FIL and loads the file; with `index_field` an index of key
  // length k on that field is built first. 1 when loaded.
  int load(const std::vector<Person>& records, int first_deleted = 0, int index_field = 0,
           int k = 4);
  // Loads PEOPLE from the files already in the directory (its index too, when there is one).
  int load_files();
  // Collects the records selection hands on (output mode 2: no space-bar wait at the end).
  std::vector<int>& collect();

  std::string fil() const { return dir_.read("PEOPLE.FIL"); }
  std::string ndx() const { return dir_.read("PEOPLE.NDX"); }
  std::vector<std::string> top_lines;     // row 1 at every key wait
  std::vector<std::string> bottom_lines;  // row 24 at every key wait
  std::vector<Screen> waits;
  std::function<void(Session&)> at_wait;
  std::vector<int> delivered;
  // Whether a wait showed `text` on row 1 or 24.
  bool said(const std::string& text) const;

 private:
  TempDir dir_;
  FeedTerminal terminal_;
  std::unique_ptr<Session> session_;
};

// The index's problems (none when it is sound and holds one key per live record), or the
// answer that it is marked not current.
std::string index_state(Session& s);

std::string trimmed(const std::string& text);

// Runs `body`; false when the script ran out of keys first.
template <typename F>
bool runs_to_end(F&& body) {
  try {
    body();
    return true;
  } catch (const PowerOff&) {
    return false;
  }
}

}  // namespace vorn::testing
