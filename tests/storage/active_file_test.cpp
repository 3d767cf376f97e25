// Loading the active file: form, index, header and the first record window, with every check
// of the sequence and its messages, over fixtures written byte by byte.
#include "storage/active_file.h"

#include <gtest/gtest.h>

#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::FixtureField;
using testing::form_file;
using testing::header_bytes;
using testing::le16;
using testing::record_bytes;
using testing::record_file;
using testing::RigSizes;
using testing::sales_form;
using testing::status_entry;
using testing::StorageRig;
using testing::trimmed_row;

// File RAM for a window of `records` records of 14 bytes.
RigSizes window_of(int records) {
  // The loader keeps three record slots and 6 bytes beyond the window itself. For 50 records this
  // gives 53 * 14 + 6 = 748 bytes, and the tests then find window_size 50.
  RigSizes sizes;
  sizes.file_ram_size = (records + 3) * 14 + 6;
  return sizes;
}

// One line per screen in rig.waits, in order, so comparing the whole vector also checks how many
// messages appeared.
std::vector<std::string> bottom_lines(const StorageRig& rig) {
  std::vector<std::string> lines;
  for (const Screen& screen : rig.waits) lines.push_back(trimmed_row(screen, 24));
  return lines;
}

// A file larger than the window, one that fits, and an empty one. window_last is the smaller of
// window size and record count: 120 records give 50, 20 give 20, none gives 0. window_first stays
// 1 even for the empty file.
TEST(LoadActiveFile, LoadsTheHeaderAndTheFirstWindow) {
  struct Case {
    int count, window_last;
    const char* keys;  // more records than an index of 10 entries per block holds: a notice
  };
  const Case cases[] = {{120, 50, "<Space>"}, {20, 20, ""}, {0, 0, ""}};
  for (const Case& c : cases) {
    StorageRig rig(c.keys, window_of(50));
    rig.dir().write("SALES.SCN", sales_form());
    rig.dir().write("SALES.FIL", record_file(14, static_cast<unsigned>(c.count)));
    Session& s = rig.s();
    // Set beforehand so that the false expected below has to come from the load.
    s.file.header_changed = true;
    ASSERT_EQ(load_active_file(s), 1) << c.count;
    EXPECT_EQ(s.file.record_size, 14);
    EXPECT_EQ(s.file.record_count, c.count);
    EXPECT_EQ(s.file.window_size, 50);
    EXPECT_EQ(s.file.window_first, 1);
    EXPECT_EQ(s.file.window_last, c.window_last);
    // The area starts 2 bytes into the slot after the last record of the window: 51 * 14 + 2 = 716
    // for the full window, 1 * 14 + 2 = 16 for the empty file.
    EXPECT_EQ(s.file.new_record_area, (c.window_last + 1) * 14 + 2);
    EXPECT_EQ(s.file.read_error_count, 0);
    EXPECT_FALSE(s.file.header_changed);
    // The header fills slot 0 of file RAM and record n starts at n * 14, so window_last + 1 slots
    // are compared: 51 * 14 = 714 bytes when 120 records are on disk.
    std::string expected = record_file(14, static_cast<unsigned>(c.count))
                               .substr(0, static_cast<size_t>(c.window_last + 1) * 14);
    EXPECT_EQ(std::string(s.areas.file_ram.begin(),
                          s.areas.file_ram.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(rig.row(24),
              c.keys[0] ? "Index size too small; Index not loaded.  Press space bar." : "");
  }
}

// No index file is written, yet the load returns 1. 60 records exceed the limit of 50, which costs
// a notice and leaves the index name empty, but does not refuse the file.
TEST(LoadActiveFile, WithoutAnIndexTheLimitIsThatOfTenEntriesPerBlock) {
  StorageRig rig("<Space>", window_of(50));
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", record_file(14, 60));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  EXPECT_EQ(s.params.max_records, 50);
  EXPECT_EQ(s.file.index_name, "");
  EXPECT_EQ(s.areas.index_ram[12], 10);  // the index header takes its defaults
  EXPECT_EQ(s.areas.index_ram[10], 0);
  EXPECT_EQ(bottom_lines(rig).at(0), "Index size too small; Index not loaded.  Press space bar.");
  EXPECT_EQ(s.file.file_name, "SALES");  // the file stays loaded
}

TEST(LoadActiveFile, ThePasswordIsUnmaskedAndTheChainHeadTaken) {
  std::string stored;
  // XOR with the mask is its own inverse, so masking the plain text here builds the stored bytes
  // that the load must turn back into SECRET.
  for (char c : std::string("SECRET")) stored += static_cast<char>(c ^ password_mask);
  StorageRig rig;
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", header_bytes(14, 2, 2, stored) + record_bytes(14, 0, "A") +
                                   record_bytes(14, 0x8000, "B"));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  EXPECT_EQ(s.file.file_password, "SECRET");
  EXPECT_EQ(s.file.first_deleted, 2);
}

// After three extra slots and 6 bytes, 405 bytes leave no room for a window of even one record.
// The refusal shows its own message and then the general one, hence two keys.
TEST(LoadActiveFile, FileRamTooSmallForFourRecordsIsRefused) {
  RigSizes sizes;
  sizes.file_ram_size = 4 * 100 + 5;  // one byte short of 4 records of 100 bytes and 6
  StorageRig rig("<Space><Space>", sizes);
  rig.dir().write("SALES.SCN", sales_form());
  rig.dir().write("SALES.FIL", header_bytes(100, 0, 0));
  EXPECT_EQ(load_active_file(rig.s()), 0);
  EXPECT_EQ(bottom_lines(rig),
            (std::vector<std::string>{
                "File RAM too small.   Press space bar.",
                "ERROR [Required file(s) cannot be loaded. :0-6]   Press space bar."}));
}

TEST(LoadActiveFile, AnUnusableRecordSizeIsRefused) {
  struct Case {
    unsigned record_size;
    std::vector<std::string> messages;
  };
  const std::string required = "ERROR [Required file(s) cannot be loaded. :0-6]   Press space bar.";
  // The last field of sales_form ends at byte 2 + 12 = 14, so 12 is too short; 15 is refused
  // although the field would fit. For 60000 the RAM check comes first, as four records would need
  // 240006 bytes with the 6 extra, so its messages are the RAM pair.
  const Case cases[] = {
      {0, {"Bad: Rec size (0). Press space bar."}},
      {12, {"Bad: Rec size (12). Press space bar."}},
      {15, {"Bad: Rec size (15). Press space bar."}},
      {2000, {"Bad: Rec size (2000). Press space bar."}},  // above max_record_size
      {60000, {"File RAM too small.   Press space bar.", required}},
  };
  for (const Case& c : cases) {
    StorageRig rig("<Space><Space>");
    rig.dir().write("SALES.SCN", sales_form());
    rig.dir().write("SALES.FIL", header_bytes(c.record_size, 3, 0) + std::string(3 * 14, 'r'));
    EXPECT_EQ(load_active_file(rig.s()), 0) << c.record_size;
    EXPECT_EQ(bottom_lines(rig), c.messages) << c.record_size;
    if (c.record_size != 60000) {
      EXPECT_EQ(rig.s().file.file_name, "") << c.record_size;
    }
  }
}

TEST(LoadActiveFile, TheFormMustKeepTheLimits) {
  struct Case {
    const char* what;
    std::string form;
    int max_fields;
    const char* message;
  };
  // The status word counts as a field: five more make the 6 of the message. They end at byte 10 +
  // 2 = 12, inside the 14-byte record, so the field limit is the one fault.
  std::vector<FixtureField> six{status_entry()};
  for (unsigned n = 1; n <= 5; ++n) six.push_back({1, "F", 'A', 0, 5, 5, 5, 2, 2 * n});
  // Each form breaks one rule. Version 13 stands where 14 is accepted; 13 bytes at offset 2 end at
  // 15, past the 14-byte record; X is no known type; a numeric field may not have size 0. The
  // number in Field (1) is the table index, the status word being 0.
  const Case cases[] = {
      {"version", form_file("SALES", {status_entry()}, {}, 13), 41, "Bad:  File version."},
      {"fields", form_file("SALES", six, {}), 3, "Bad: Max fields (6)."},
      {"past the record",
       form_file("SALES", {status_entry(), {1, "F", 'A', 0, 5, 5, 5, 13, 2}}, {}), 41,
       "Bad: Field (1)."},
      {"type", form_file("SALES", {status_entry(), {1, "F", 'X', 0, 5, 5, 5, 2, 2}}, {}), 41,
       "Bad: Field (1)."},
      {"numeric size", form_file("SALES", {status_entry(), {1, "F", 'N', 0, 5, 5, 5, 0, 2}}, {}),
       41, "Bad: Field (1)."},
  };
  for (const Case& c : cases) {
    RigSizes sizes;
    sizes.max_fields = c.max_fields;
    StorageRig rig("<Space>", sizes);
    rig.dir().write("SALES.SCN", c.form);
    rig.dir().write("SALES.FIL", record_file(14, 3));
    EXPECT_EQ(load_active_file(rig.s()), 0) << c.what;
    EXPECT_EQ(bottom_lines(rig).at(0), std::string(c.message) + " Press space bar.") << c.what;
    // A refused load must leave neither name nor path behind, or the session would still point at
    // a file whose form failed the checks.
    EXPECT_EQ(rig.s().file.file_name, "") << c.what;
    EXPECT_EQ(rig.s().file.record_file_path, "") << c.what;
  }
}

// Faults are collected before anything is shown: 4 entries against a limit of 2 and a record size
// of 200 against 100 share one message and one key.
TEST(LoadActiveFile, SeveralFaultsAreNamedTogether) {
  RigSizes sizes;
  sizes.max_fields = 2;
  sizes.max_record_size = 100;
  StorageRig rig("<Space>", sizes);
  std::vector<FixtureField> fields{status_entry()};
  for (unsigned n = 1; n <= 3; ++n) fields.push_back({1, "F", 'A', 0, 5, 5, 5, 2, 2 * n});
  rig.dir().write("SALES.SCN", form_file("SALES", fields, {}));
  rig.dir().write("SALES.FIL", header_bytes(200, 0, 0));
  EXPECT_EQ(load_active_file(rig.s()), 0);
  EXPECT_EQ(bottom_lines(rig).at(0), "Bad: Max fields (4) Rec size (200). Press space bar.");
}

TEST(LoadActiveFile, MissingOrForeignFilesCannotBeLoaded) {
  struct Case {
    const char* what;
    std::string form, records;
    std::vector<std::string> messages;
  };
  const std::string required = "ERROR [Required file(s) cannot be loaded. :0-6]   Press space bar.";
  // An empty string means the file is not written at all. The cut header keeps 9 of its 14 bytes.
  // The foreign form gives two messages, since the owner check names its reason before the general
  // one.
  const Case cases[] = {
      {"no form", "", record_file(14, 1), {required}},
      {"no records", sales_form(), "", {required}},
      {"header cut", sales_form(), header_bytes(14, 0, 0).substr(0, 9), {required}},
      {"foreign form",
       form_file("OTHER", {status_entry()}, {}),
       record_file(14, 1),
       {"Screen is not for active file. Press space bar.", required}},
  };
  for (const Case& c : cases) {
    StorageRig rig("<Space><Space>");
    if (!c.form.empty()) rig.dir().write("SALES.SCN", c.form);
    if (!c.records.empty()) rig.dir().write("SALES.FIL", c.records);
    EXPECT_EQ(load_active_file(rig.s()), 0) << c.what;
    EXPECT_EQ(bottom_lines(rig), c.messages) << c.what;
  }
}

TEST(LoadActiveFile, DebugModeNamesTheStepThatFailed) {
  StorageRig rig(std::string(8, ' '));
  rig.s().startup.debug_mode = true;
  rig.dir().write("SALES.SCN", sales_form());
  // Debug mode reports a missing overlay, so page 1 gets one. No SALES.FIL is written, which makes
  // the file step fail.
  rig.dir().write("SALES.OV1", testing::overlay_file({}));
  EXPECT_EQ(load_active_file(rig.s()), 0);
  // The index layer may say why its own load failed first.
  std::vector<std::string> lines = bottom_lines(rig);
  // An ASSERT, because lines.end() - 4 below is undefined for a shorter vector.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{
                "ERROR [ 6.2 Bad index load. :0-6]   Press space bar.",
                "ERROR [ Open file. :0-17]   Press space bar.",
                "ERROR [ 6.3 Bad file load. :0-6]   Press space bar.",
                "ERROR [Required file(s) cannot be loaded. :0-6]   Press space bar."}));
}

TEST(LoadActiveFile, ARecordFileShorterThanItsCountIsCheckedAtTheMenu) {
  // The header counts 10 records, the file has 7: the window holds the 7, and the record check
  // that the main loop runs reports them and makes 7 the count.
  StorageRig rig("<Space>y", window_of(50));
  rig.dir().write("SALES.SCN", sales_form());
  // Bytes 2 and 3 of the header hold the record count, low byte first. Overwriting them claims 10
  // while the data still ends after record 7.
  rig.dir().write("SALES.FIL", record_file(14, 7).replace(2, 2, le16(10)));
  Session& s = rig.s();
  ASSERT_EQ(load_active_file(s), 1);
  EXPECT_EQ(s.file.window_last, 7);
  EXPECT_EQ(s.file.read_error_count, 1);
  // The load counts the short read as an error and still succeeds; the count is put right here,
  // with the message and the y of the key script.
  check_record_count(s);
  EXPECT_EQ(bottom_lines(rig).at(0), "ERROR: Only 7 records found in file.  Press space bar.");
  EXPECT_EQ(s.file.record_count, 7);
  // The corrected count must reach the disk too: held in memory alone, it would be lost and the
  // next load would read 10 again.
  EXPECT_EQ(rig.dir().read("SALES.FIL").substr(0, 14), header_bytes(14, 7, 0));
}

TEST(ClearActiveFile, EmptiesTheBuffersAndTheNames) {
  StorageRig rig;
  Session& s = rig.s();
  // Filled with ones first, so that the zeros counted below must have been written by
  // clear_active_file.
  std::fill(s.areas.form_buffer.begin(), s.areas.form_buffer.end(), uint8_t{1});
  std::fill(s.areas.file_ram.begin(), s.areas.file_ram.end(), uint8_t{1});
  std::fill(s.areas.index_ram.begin(), s.areas.index_ram.end(), uint8_t{1});
  clear_active_file(s);
  EXPECT_EQ(std::count(s.areas.form_buffer.begin(), s.areas.form_buffer.end(), 0),
            static_cast<long>(s.areas.form_buffer.size()));
  EXPECT_EQ(std::count(s.areas.file_ram.begin(), s.areas.file_ram.end(), 0),
            static_cast<long>(s.areas.file_ram.size()));
  EXPECT_EQ(std::count(s.areas.index_ram.begin(), s.areas.index_ram.end(), 0),
            static_cast<long>(s.areas.index_ram.size()));
  EXPECT_EQ(s.file.file_name, "");
  EXPECT_EQ(s.file.form_file_path, "");
}

TEST(FileNames, PathsAreCutToTheirParts) {
  EXPECT_EQ(file_path("C:", "SALES", ".fil"), "C:SALES.fil");
  // The drive is cut to two characters, the name to eight and the extension to four with its dot,
  // so TOOLONGNAME and .ndxx become TOOLONGN and .ndx.
  EXPECT_EQ(file_path("C:\\", "TOOLONGNAME", ".ndxx"), "C:TOOLONGN.ndx");
  EXPECT_EQ(overlay_path("A:", "FORM", 3), "A:FORM.ov3");
}

}  // namespace
}  // namespace vorn
