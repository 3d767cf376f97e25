// A form laid out byte by byte in the form buffer of a bare session, for the tests of the form
// page, the field editor and the add task. The bytes follow the stored layout of a field entry
// (page, name, type, name column and row, data column and row, size, offset, 16-bit
// little-endian) and of the help texts, written here independently of the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/bytes.h"
#include "harness/harness.h"
#include "platform/terminal.h"
#include "session.h"

namespace vorn::testing {

struct FieldLayout {
  int page;
  std::string name;
  char type;
  int name_row, name_col, data_row, data_col, size;
  std::string help;  // the help message, pattern or formula
};

inline void put16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The whole form area as stored in memory: 16-byte header, entries 0 to max_fields of 30
// bytes, 48 spare bytes, then 60-byte help texts for entries 0 to max_fields.
constexpr int kMaxFields = 20;
constexpr size_t kHelpTable = (kMaxFields + 1) * 30 + 64;
constexpr size_t kFormBuffer = kHelpTable + (kMaxFields + 1) * 60;

inline size_t entry_at(int n) {
  return 16 + static_cast<size_t>(n) * 30;
}

// Lays the fields out back to back after the 2-byte status word; returns the record size
// (even, at least 14).
inline int write_form(std::vector<uint8_t>& b, const std::vector<FieldLayout>& fields) {
  b.assign(kFormBuffer, 0);
  // Entry 0: the status word, page 1, type 'N', size 2, offset 0.
  put16(b, entry_at(0), 1);
  b[entry_at(0) + 17] = 'N';
  put16(b, entry_at(0) + 26, 2);
  int offset = 2;
  for (size_t k = 0; k < fields.size(); ++k) {
    const FieldLayout& f = fields[k];
    const size_t e = entry_at(static_cast<int>(k) + 1);
    put16(b, e, f.page);
    std::memcpy(&b[e + 2], f.name.data(), std::min<size_t>(f.name.size(), 13));
    b[e + 17] = static_cast<uint8_t>(f.type);
    put16(b, e + 18, f.name_col);
    put16(b, e + 20, f.name_row);
    put16(b, e + 22, f.data_col);
    put16(b, e + 24, f.data_row);
    put16(b, e + 26, f.size);
    put16(b, e + 28, offset);
    std::memcpy(&b[kHelpTable + (k + 1) * 60], f.help.data(), std::min<size_t>(f.help.size(), 58));
    offset += f.size;
  }
  int size = std::max(offset, 14);
  return size + (size & 1);
}

// A bare session over a key script with a form, the buffers the record screens use, and a
// record of the form's size.
class FormRig {
 public:
  FormRig(const std::string& keys, const std::vector<FieldLayout>& fields) : rig_(keys) {
    Session& s = rig_.s();
    s.params.max_fields = kMaxFields;
    s.file.record_size = write_form(s.areas.form_buffer, fields);
    s.file.field_count = static_cast<int>(fields.size()) + 1;
    for (const FieldLayout& f : fields) {
      if (f.type == 'C') ++s.file.calc_field_count;
      s.file.page_count = std::max(s.file.page_count, f.page);
    }
    s.areas.edit_buffer.assign(1600, 0);
    s.areas.record_buffer.assign(static_cast<size_t>(s.params.max_record_size) + 2, 0);
    s.areas.overlay_buffer.assign(1640, 0);
    // No overlay of any page is on file: nothing is looked for behind the pages.
    s.file.overlay_state.fill(-1);
    record.assign(static_cast<size_t>(s.file.record_size), 0);
    s.form.current_page = 1;
  }
  Session& s() { return rig_.s(); }
  const Screen& screen() const { return rig_.screen(); }
  ScriptTerminal& terminal() { return rig_.terminal(); }
  TempDir& dir() { return rig_.dir(); }

  // Field n's bytes (1-based, the fields as laid out by write_form) in `record`.
  int offset_of(int n) const {
    const std::vector<uint8_t>& b = rig_s().areas.form_buffer;
    const size_t e = entry_at(n) + 28;
    return b[e] | (b[e + 1] << 8);
  }
  int size_of(int n) const {
    const std::vector<uint8_t>& b = rig_s().areas.form_buffer;
    const size_t e = entry_at(n) + 26;
    return b[e] | (b[e + 1] << 8);
  }
  void set(int n, const std::string& value) {
    std::memset(&record[static_cast<size_t>(offset_of(n))], 0, static_cast<size_t>(size_of(n)));
    std::memcpy(&record[static_cast<size_t>(offset_of(n))], value.data(), value.size());
  }
  std::string bytes(int n) const {
    return std::string(reinterpret_cast<const char*>(record.data()) + offset_of(n),
                       static_cast<size_t>(size_of(n)));
  }

  std::vector<uint8_t> record;

 private:
  const Session& rig_s() const { return const_cast<ConsoleRig&>(rig_).s(); }
  ConsoleRig rig_;
};

// Runs `body`; false when the script ran out of keys before it returned.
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
