// Test support for the transfer: a bare session on a temporary C: with the file ITEMS loaded
// from files written here byte by byte (form, records, index), independent of the code under
// test, and a run of a transfer step as the main loop runs a task.
//
// ITEMS: NAME 'A' 12 at 2, QTY 'N' 6 at 14, NOTE 'A' 10 at 20, TOTAL 'C' 8 at 30 ([2]*2);
// records of 38 bytes. The index is on NAME, 12 bytes, 20 entries a block.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness/bytes.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn::testing {

constexpr int kItemSize = 38;
constexpr int NAME = 1, QTY = 2, NOTE = 3, TOTAL = 4;

struct Field {
  std::string name;
  char type;
  int size;
  std::string help = {};
};

// The fields of ITEMS.
std::vector<Field> items_fields();
// A ".scn" file for `owner` with the fields laid out after the status word, all on page 1.
std::string scn_file(const std::string& owner, const std::vector<Field>& fields);
// The record size of such a form: 2 + the sizes, even, at least 14.
int record_size_of(const std::vector<Field>& fields);

// One record: the status word and each field's text zero-padded to its size.
std::string record(const std::vector<Field>& fields, const std::vector<std::string>& values,
                   unsigned status = 0);
std::string item(const std::string& name, const std::string& qty, const std::string& note = "",
                 const std::string& total = "", unsigned status = 0);
// Record 0: record size, count, first deleted, no password.
std::string header(int size, int count, int first_deleted);
// A ".fil" of ITEMS.
std::string items_file(const std::vector<std::string>& records, int first_deleted = 0);
// An empty index on field 1 of `key_length` bytes, n entries a block (header, root, block 1).
std::string empty_index(const std::string& owner, int key_length, int n);

struct RigOptions {
  bool with_index = true;
  std::vector<Field> fields = items_fields();
  int index_key_length = 12;
};

class TransferRig {
 public:
  TransferRig(const std::string& keys, const std::string& fil, RigOptions options = {});
  Session& s() { return rig_.s(); }
  const Screen& screen() const { return rig_.screen(); }
  ScriptTerminal& terminal() { return rig_.terminal(); }
  TempDir& dir() { return rig_.dir(); }
  bool loaded() const { return loaded_; }
  std::string fil() { return dir().read("ITEMS.FIL"); }
  std::string ndx() { return dir().read("ITEMS.NDX"); }

  // Runs `step` as the main loop runs a task: the record file held around it, then the index
  // saved, the file closed and reloaded when the header changed. False when the keys ran out.
  bool run(const std::function<int(Session&)>& step);
  int result = -1;
  std::vector<std::string> bottom_lines;  // row 24 at every key wait
  std::vector<std::string> top_lines;     // row 1 at every key wait
  std::vector<Screen> waits;              // the screen at every key wait
  // Called at every key wait too, with the session: lets a test change the machine midway.
  std::function<void(Session&, const Screen&)> at_wait;
  // The first wait whose row `row` starts with `text`; null when none did.
  const Screen* wait_showing(int row, const std::string& text) const;

 private:
  ConsoleRig rig_;
  bool loaded_ = false;
};

// The text of a screen row, trailing blanks removed.
std::string trimmed_row(const Screen& screen, int row);

}  // namespace vorn::testing
