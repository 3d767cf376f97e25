/*
 * Builds the PEOPLE test file as raw bytes, reads stored records back out of such bytes, and runs
 * a session fed from a key script. The form and record builders share the field offsets in kSpots,
 * and so does field_of, so a layout change has to reach all of them. ViewRig's constructor
 * prepares a session with no file loaded. A test then calls load, which writes the files first, or
 * load_files, which takes those already in the directory. Each key wait after set-up is recorded
 * as a whole screen and as two trimmed rows, which said searches.
 */
#include "view/view_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "harness/session_setup.h"
#include "index/index_build.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "loop_state.h"
#include "platform/dos.h"
#include "platform/key_script.h"
#include "storage/active_file.h"
#include "storage/file_names.h"

namespace vorn::testing {

namespace {

struct Layout {
  unsigned page;
  const char* name;
  char type;
  unsigned row;
  const char* help;
};
// Entries run parallel to kSpots and PeopleField, so the order must match. Entry 0, without a
// name, covers the two status bytes at the head of each record.
constexpr Layout kLayout[] = {{1, "", 'N', 0, ""},
                              {1, "NAME", 'A', 4, "Who"},
                              {1, "CITY", 'A', 5, ""},
                              {1, "AGE", 'N', 6, ""},
                              {1, "NUM", 'N', 7, ""},
                              {1, "TOTAL", 'C', 8, "[3]*2"},
                              {2, "NOTE", 'A', 4, "A remark"}};

// Low byte first: 0B 80 gives 0x800B. The casts to uint8_t keep a byte of 0x80 or more from being
// sign-extended. Both bytes must exist, as nothing checks the length.
unsigned u16_at(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

}  // namespace

std::string people_form(const std::string& owner) {
  const unsigned f = PEOPLE_FIELDS + 1;
  // The 32-bit value is the offset of the help texts: 16 header bytes, f + 1 = 8 entries of 30 and
  // one more byte, so 257. The entry loop writes seven entries; the zero entry and single byte
  // after it make up the rest.
  std::string bytes = zero_padded(owner, 8) + le16(f) + le16(14) + le32(16 + (f + 1) * 30 + 1);
  for (int n = 0; n <= PEOPLE_FIELDS; ++n) {
    const Layout& l = kLayout[n];
    bytes += le16(l.page) + zero_padded(l.name, 14) + std::string(1, '\0') +
             std::string(1, l.type) + le16(5) + le16(l.row) + le16(20) + le16(l.row) +
             le16(static_cast<unsigned>(kSpots[n].size)) +
             le16(static_cast<unsigned>(kSpots[n].offset));
  }
  bytes += std::string(30, '\0') + std::string(1, '\0');
  for (int n = 0; n <= PEOPLE_FIELDS; ++n) bytes += zero_padded(kLayout[n].help, 60);
  return bytes + std::string(60, '\0');
}

std::string person_bytes(const Person& p) {
  // A deleted record with link 11 gets status 0x800B; the link of a live one is ignored.
  const unsigned status = p.deleted ? 0x8000u | static_cast<unsigned>(p.link) : 0u;
  std::string r = le16(status) + zero_padded(p.name, 12) + zero_padded(p.city, 10) +
                  zero_padded(p.age, 5) + zero_padded(p.num, 4) + zero_padded(p.total, 8) +
                  zero_padded(p.note, 10);
  // The fields end at byte 51, so one zero byte fills the record to 52.
  return zero_padded(r, PEOPLE_RECORD);
}

std::string people_file(const std::vector<Person>& records, int first_deleted) {
  // The header takes up a full record's length, which is why record n starts at n * 52.
  std::string bytes =
      zero_padded(le16(PEOPLE_RECORD) + le16(static_cast<unsigned>(records.size())) +
                      le16(static_cast<unsigned>(first_deleted)),
                  PEOPLE_RECORD);
  for (const Person& p : records) bytes += person_bytes(p);
  return bytes;
}

std::string record_of(const std::string& fil, int n) {
  const size_t at = static_cast<size_t>(n) * PEOPLE_RECORD;
  // A record past the end, or cut short, gives an empty string, which field_of turns into "" and
  // status_of into -1.
  return at + PEOPLE_RECORD <= fil.size() ? fil.substr(at, PEOPLE_RECORD) : std::string();
}

std::string field_of(const std::string& record, int f) {
  if (record.empty()) return "";
  std::string text =
      record.substr(static_cast<size_t>(kSpots[f].offset), static_cast<size_t>(kSpots[f].size));
  return text.substr(0, text.find('\0'));
}

int status_of(const std::string& fil, int n) {
  const std::string r = record_of(fil, n);
  return r.empty() ? -1 : static_cast<int>(u16_at(r, 0));
}

int header_count(const std::string& fil) {
  return static_cast<int>(u16_at(fil, 2));
}

int header_first_deleted(const std::string& fil) {
  return static_cast<int>(u16_at(fil, 4));
}

std::string trimmed(const std::string& text) {
  std::string out = text;
  while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
  return out;
}

// Appends to the keys still queued. A script that fails to parse fails the test and queues
// nothing, and items other than keys are dropped.
void FeedTerminal::type(const std::string& script) {
  std::string error;
  auto items = parse_key_script(script, &error);
  if (!items) {
    ADD_FAILURE() << error;
    return;
  }
  for (const ScriptItem& item : *items) {
    if (item.kind == ScriptItem::Kind::Key) keys_.push_back(item);
  }
}

bool FeedTerminal::key_waiting(bool for_poll) {
  // A poll looks at the front key alone, so an <Ahead> key behind an ordinary one stays hidden
  // until that one is taken.
  return !keys_.empty() && (!for_poll || keys_.front().ahead);
}

bool FeedTerminal::wait_for_key(int) {
  // Thrown before on_wait runs, so the wait that finds no keys left is not recorded.
  if (keys_.empty()) throw PowerOff{3};
  if (screen_ && on_wait) on_wait(*screen_);
  return true;
}

KeyEvent FeedTerminal::take_key() {
  if (keys_.empty()) throw PowerOff{3};
  const KeyEvent key = keys_.front().key;
  keys_.pop_front();
  return key;
}

ViewRig::ViewRig(const std::string& keys, RigSizes sizes) {
  terminal_.type(keys);
  session_ = std::make_unique<Session>(terminal_);
  Session& session = *session_;
  std::string error;
  configure_drives(session.dos, dir_.path(), "", {}, &error);
  reset_screen(session);
  console_start(session);
  session.params.table_size = sizes.table_size;
  size_buffers(session, sizes.file_ram, sizes.index_ram);
  session.areas.record_table.assign(static_cast<size_t>(sizes.table_size), 0);
  name_active_file(session, "PEOPLE");
  session.loop.current_task = TASK_VIEW;
  // Set last, so waits during the set-up above go unrecorded. The lambda holds this, so the rig
  // must stay where it was built.
  terminal_.on_wait = [this](const Screen& screen) {
    waits.push_back(screen);
    top_lines.push_back(trimmed(row_text(screen, 1)));
    bottom_lines.push_back(trimmed(row_text(screen, 24)));
    if (at_wait) at_wait(*session_);
  };
}

int ViewRig::load(const std::vector<Person>& records, int first_deleted, int index_field, int k) {
  Session& session = s();
  dir().write("PEOPLE.SCN", people_form());
  dir().write("PEOPLE.FIL", people_file(records, first_deleted));
  if (index_field == 0) {
    session.file.index_name.clear();
    build_file_paths(session);
    return load_active_file(session);
  }
  // The smallest block that lets the index hold the records with room to spare.
  unsigned n = 10;
  while (n * n / 2 < records.size() + 50) n += 2;
  const unsigned key_length =
      index_field == AGE || index_field == NUM ? 4 : static_cast<unsigned>(k);
  std::string header = zero_padded("PEOPLE", 8) + le16(static_cast<unsigned>(index_field)) +
                       le16(key_length) + le16(n) + le16(1) + le16(0);
  // The index starts as a header and a zeroed area, 560 bytes for n = 28 and key length 8. The
  // data file has to be loaded before build_index can fill it from the records.
  dir().write("PEOPLE.NDX", header + std::string(2 * n * (key_length + 2), '\0'));
  if (!load_active_file(session)) return 0;
  if (!build_index(session) || !load_index(session)) return 0;
  return 1;
}

int ViewRig::load_files() {
  Session& session = s();
  session.file.index_name = dir().exists("PEOPLE.NDX") ? "PEOPLE" : "";
  build_file_paths(session);
  return load_active_file(session);
}

// The returned list is the rig's own and goes on growing with later selections; it is not emptied
// here.
std::vector<int>& ViewRig::collect() {
  Session& session = s();
  session.view.output_mode = 2;
  session.hooks.export_record = [this](Session&, int n, uint8_t*, int) {
    delivered.push_back(n);
    return 1;
  };
  session.hooks.print_totals = {};
  return delivered;
}

// Searches every recorded wait, not just the latest, so a message from an earlier step also
// counts.
bool ViewRig::said(const std::string& text) const {
  auto has = [&](const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  return has(top_lines) || has(bottom_lines);
}

std::string index_state(Session& s) {
  if (!index_is_current(s)) return "not current";
  IndexReport report = check_index(s, true);
  std::string out;
  for (const std::string& p : report.problems) out += p + "; ";
  return out;
}

}  // namespace vorn::testing
