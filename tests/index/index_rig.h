// Test support for the index layer: a bare session on a temporary C: with the buffers sized as
// the start-up sizes them and the file SALES, and byte-by-byte builders of the files it reads
// (form, records, index), written from the format tables and independent of the code under
// test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/bytes.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn::testing {

// The form of SALES: NAME 'A' 12 bytes at 2, AMOUNT 'N' 8 bytes at 14, TOTAL 'C' 8 bytes at 22,
// CODE 'A' 4 bytes at 30; records of 34 bytes.
constexpr int NAME_FIELD = 1, AMOUNT_FIELD = 2, TOTAL_FIELD = 3, CODE_FIELD = 4;
constexpr int RECORD_SIZE = 34;
constexpr int NAME_OFFSET = 2, AMOUNT_OFFSET = 14, CODE_OFFSET = 30;

struct Rec {
  std::string name = {};
  std::string amount = {};
  std::string code = {};
  bool deleted = false;
};

// The ".scn" file of SALES; AMOUNT may be made shorter than its 8 bytes in the record.
std::string sales_form_file(const std::string& owner = "SALES", unsigned amount_size = 8);
// One record of 34 bytes, and the whole ".fil" file (a deleted record's status word chains
// nothing: DELETED_FLAG alone).
std::string record_bytes(const Rec& r);
std::string record_file(const std::vector<Rec>& records);

// An ".ndx" file: the header, then the blocks (root first), each n * (k + 2) bytes.
struct NdxEntry {
  std::string key;  // exactly k bytes
  unsigned record;
};
std::string ndx_header(const std::string& owner, unsigned field, unsigned k, unsigned n, unsigned e,
                       unsigned count);
std::string ndx_block(const std::vector<NdxEntry>& entries, unsigned k, unsigned n);

struct IndexRigSizes {
  int index_ram_size = 20000;
  int file_ram_size = 20000;
};

class IndexRig {
 public:
  explicit IndexRig(const std::string& keys = "", IndexRigSizes sizes = {});
  Session& s() { return rig_.s(); }
  TempDir& dir() { return rig_.dir(); }
  const Screen& screen() const { return rig_.screen(); }
  std::string row(int r) const;
  std::vector<Screen> waits;
  std::vector<std::string> bottom_lines;  // row 24 at every key wait
  std::function<void(Session&)> at_wait;  // runs at every key wait, before the key is read

  // Writes SALES.SCN and SALES.FIL (and SALES.NDX when given) and loads the active file.
  int load(const std::vector<Rec>& records, const std::string& ndx = "");
  // Makes the header in RAM an empty index on `field` and writes it (one empty block).
  void empty_index(int field, int k, int n);

 private:
  ConsoleRig rig_;
};

std::string trimmed(const std::string& text);
// The entries of the index in key order, walking the root, as (key bytes, record number).
std::vector<NdxEntry> index_entries(Session& s);

}  // namespace vorn::testing
