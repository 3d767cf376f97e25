// Test support for the storage layer: a bare session over a key script with the buffers sized as
// the start-up sizes them, and byte-by-byte builders of the stored formats, written from the
// format tables and independent of the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/bytes.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn::testing {

struct RigSizes {
  int max_fields = 41;
  int max_record_size = 1000;
  int file_ram_size = 20000;
  int index_ram_size = 20000;
};

// A session on a temporary C: with the active file SALES (paths built) and the buffers
// allocated. Every key wait is recorded in `waits`.
class StorageRig {
 public:
  explicit StorageRig(const std::string& keys = "", RigSizes sizes = {});
  Session& s() { return rig_.s(); }
  TempDir& dir() { return rig_.dir(); }
  const Screen& screen() const { return rig_.screen(); }
  ScriptTerminal& terminal() { return rig_.terminal(); }
  // The bottom line (or any row) as text, trailing blanks removed.
  std::string row(int r) const;
  std::vector<Screen> waits;

 private:
  ConsoleRig rig_;
};

std::string trimmed_row(const Screen& screen, int row);

// Little-endian numbers and padded texts.

// A record file: the header (record 0) and `records`, each padded to `record_size`.
std::string header_bytes(unsigned record_size, unsigned count, unsigned first_deleted,
                         const std::string& stored_password = "");
// Record n of a file with one 12-byte text field: status word, then the text.
std::string record_bytes(unsigned record_size, unsigned status, const std::string& text);
// A file of `count` live records of size R whose text is "R<n>".
std::string record_file(unsigned record_size, unsigned count);

struct FixtureField {
  unsigned page;
  std::string name;
  char type;
  unsigned name_col, name_row, data_col, data_row, size, offset;
};
// The status-word entry every form starts with.
FixtureField status_entry();
// A ".scn" file: header, entries (the terminating entry of page 0 is added), the unused byte,
// then one 60-byte help text per entry and the terminator's.
std::string form_file(const std::string& owner, const std::vector<FixtureField>& fields,
                      const std::vector<std::string>& helps, unsigned version = 14);
// The form of SALES with one 12-byte 'A' field NAME on page 1 (records of 14 bytes).
std::string sales_form();
// An overlay of 20 lines of 82 bytes; line k is `lines[k]` (zero-padded).
std::string overlay_file(const std::vector<std::string>& lines);

}  // namespace vorn::testing
