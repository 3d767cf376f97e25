/*
 * Prepares a session for calling the storage code directly and builds the stored files the tests
 * feed to it or compare with its output. The constructor sizes the buffers, names the active file
 * and hooks the terminal to keep the screen at each key wait. The builders join little-endian
 * numbers and zero-padded texts without using the storage code.
 */
#include "storage_rig.h"

#include "harness/session_setup.h"

namespace vorn::testing {

StorageRig::StorageRig(const std::string& keys, RigSizes sizes) : rig_(keys) {
  Session& session = rig_.s();
  Params& p = session.params;
  // Both limits are set before size_buffers, which gets only the RAM sizes as arguments.
  p.max_fields = sizes.max_fields;
  p.max_record_size = sizes.max_record_size;
  size_buffers(session, sizes.file_ram_size, sizes.index_ram_size);
  name_active_file(session, "SALES");
  // Keeps a copy, since later output changes the screen. The callback holds this, so the rig must
  // stay where it was built.
  rig_.terminal().on_wait = [this](const Screen& screen) { waits.push_back(screen); };
}

std::string trimmed_row(const Screen& screen, int row) {
  std::string text = row_text(screen, row);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string StorageRig::row(int r) const {
  return trimmed_row(rig_.screen(), r);
}

std::string header_bytes(unsigned record_size, unsigned count, unsigned first_deleted,
                         const std::string& stored_password) {
  std::string h =
      le16(record_size) + le16(count) + le16(first_deleted) + zero_padded(stored_password, 8);
  // The fields take 14 bytes; a record size of 20 adds six zeros.
  return zero_padded(h, record_size < 14 ? 14 : record_size);
}

std::string record_bytes(unsigned record_size, unsigned status, const std::string& text) {
  return zero_padded(le16(status) + zero_padded(text, 12), record_size);
}

std::string record_file(unsigned record_size, unsigned count) {
  std::string bytes = header_bytes(record_size, count, 0);
  for (unsigned n = 1; n <= count; ++n) {
    bytes += record_bytes(record_size, 0, "R" + std::to_string(n));
  }
  return bytes;
}

FixtureField status_entry() {
  return {1, "", 'N', 0, 0, 0, 0, 2, 0};
}

std::string form_file(const std::string& owner, const std::vector<FixtureField>& fields,
                      const std::vector<std::string>& helps, unsigned version) {
  unsigned f = static_cast<unsigned>(fields.size());
  // With two fields the help texts begin at 16 + 3 * 30 + 1 = 107.
  unsigned h = 16 + (f + 1) * 30 + 1;
  std::string bytes = zero_padded(owner, 8) + le16(f) + le16(version) + le32(h);
  for (const FixtureField& d : fields) {
    bytes += le16(d.page) + zero_padded(d.name, 14) + std::string(1, '\0') +
             std::string(1, d.type) + le16(d.name_col) + le16(d.name_row) + le16(d.data_col) +
             le16(d.data_row) + le16(d.size) + le16(d.offset);
  }
  bytes += std::string(30, '\0');  // entry F: page 0
  bytes += std::string(1, '\0');   // the unused byte before the help texts
  for (unsigned n = 0; n <= f; ++n) {
    bytes += zero_padded(n < helps.size() ? helps[n] : "", 60);
  }
  return bytes;
}

std::string sales_form() {
  return form_file("SALES", {status_entry(), {1, "NAME", 'A', 5, 5, 12, 5, 12, 2}},
                   {"SALES", "Enter a name"});
}

std::string overlay_file(const std::vector<std::string>& lines) {
  std::string bytes;
  // The result is 20 * 82 = 1640 bytes; lines past the twentieth are left out.
  for (size_t k = 0; k < 20; ++k) bytes += zero_padded(k < lines.size() ? lines[k] : "", 82);
  return bytes;
}

}  // namespace vorn::testing
