// The screen form file: loading a ".scn" fixture, the checks that tie it to the active file,
// damaged and short files, writing it byte for byte, and the name checks shared by other forms.
#include "storage/form_file.h"

#include <gtest/gtest.h>

#include "storage/record_file.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::FixtureField;
using testing::form_file;
using testing::le32;
using testing::RigSizes;
using testing::sales_form;
using testing::status_entry;
using testing::StorageRig;
using testing::trimmed_row;

TEST(LoadForm, DecodesTheFieldTableAndTheHelpTexts) {
  StorageRig rig;
  // TOTAL, of type C, has size 0 and shares offset 14 with PRICE: a calculated field takes no
  // bytes of the record. The help texts run parallel to the table, except that entry 0 holds the
  // owner's name.
  rig.dir().write("SALES.SCN", form_file("SALES",
                                         {status_entry(),
                                          {1, "NAME", 'A', 5, 5, 12, 5, 12, 2},
                                          {2, "TOTAL", 'C', 3, 10, 10, 10, 0, 14},
                                          {2, "PRICE", 'N', 3, 12, 10, 12, 8, 14}},
                                         {"SALES", "Enter a name", "PRICE*2"}));
  Session& s = rig.s();
  ASSERT_EQ(load_form(s, true), 1);
  // The status word is entry 0 and is counted, so three named fields make 4.
  EXPECT_EQ(field_count(s), 4);
  EXPECT_EQ(s.file.calc_field_count, 1);
  EXPECT_EQ(s.file.page_count, 2);
  EXPECT_EQ(s.file.form_version, 14);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.page, 1);
  EXPECT_EQ(d.name, "NAME");
  EXPECT_EQ(d.type, 'A');
  EXPECT_EQ(d.name_col, 5);
  EXPECT_EQ(d.name_row, 5);
  EXPECT_EQ(d.data_col, 12);
  EXPECT_EQ(d.data_row, 5);
  EXPECT_EQ(d.size, 12);
  EXPECT_EQ(d.offset, 2);
  EXPECT_EQ(field_def(s, 3).type, 'N');
  EXPECT_EQ(field_def(s, 3).offset, 14);
  EXPECT_EQ(field_def(s, 4).page, 0);  // the end of the table
  EXPECT_EQ(help_string(s, 1), "Enter a name");
  EXPECT_EQ(help_string(s, 2), "PRICE*2");
  EXPECT_EQ(form_owner_name(s), "SALES");
  // Entries the buffer has not read as unused ones.
  EXPECT_EQ(field_def(s, 5000).page, 0);
  EXPECT_EQ(help_text(s, 5000)[0], 0);
  // Reads out of range give an entry of page 0 or an empty text, but the raw entry pointer is null
  // and must be checked by its caller.
  EXPECT_EQ(field_entry(s, -1), nullptr);
}

TEST(LoadForm, TheOwnerIsComparedOverSevenCharactersWithoutCase) {
  struct Case {
    const char* active;
    const char* stored;
    bool accepted;
  };
  // SALESMAN and SALESMAX differ at the eighth character, past the seven compared, so they match.
  // SALE fails because it ends where SALES has its fifth character.
  const Case cases[] = {{"SALES", "sales", true},
                        {"SALESMAN", "SALESMAX", true},
                        {"SALES", "SALE", false},
                        {"SALES", "OTHER", false}};
  for (const Case& c : cases) {
    StorageRig rig(c.accepted ? "" : "<Space>");
    // This changes the owner to compare with, not the form's path, so SALES.SCN is still the file
    // read.
    rig.s().file.file_name = c.active;
    rig.dir().write("SALES.SCN", form_file(c.stored, {status_entry()}, {}));
    EXPECT_EQ(load_form(rig.s(), true), c.accepted ? 1 : 0) << c.stored;
    if (!c.accepted) {
      EXPECT_EQ(trimmed_row(rig.waits.at(0), 24),
                "Screen is not for active file. Press space bar.");
    }
    // Without the checks any owner is taken.
    StorageRig other;
    other.s().file.file_name = c.active;
    other.dir().write("SALES.SCN", form_file(c.stored, {status_entry()}, {}));
    EXPECT_EQ(load_form(other.s(), false), 1);
  }
}

TEST(LoadForm, AStatusWordOfAnotherSizeIsAnotherVersion) {
  StorageRig rig;
  FixtureField status = status_entry();
  // The status word has 2 bytes in an accepted form. The notice goes to row 1 and the load returns
  // at once, so the rig needs no key.
  status.size = 4;
  rig.dir().write("SALES.SCN", form_file("SALES", {status}, {}));
  EXPECT_EQ(load_form(rig.s(), true), 0);  // no wait
  EXPECT_EQ(rig.row(1), "File is not for this version of VORN.");
}

TEST(LoadForm, AShortOrDamagedFileIsRefused) {
  const std::string good = sales_form();  // 16 + 3 * 30 + 1 + 3 * 60 = 287 bytes
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The cuts fall in different parts of the 287 bytes: 10 inside the 16-byte header, 60 inside the
  // field table, 107 exactly where the help texts begin, 250 inside the third help entry. The last
  // case keeps the full length but sets the 4-byte help offset, at byte 12, to 100000.
  const Case cases[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 10)},
      {"field table cut", good.substr(0, 60)},
      {"help texts missing", good.substr(0, 107)},
      {"help texts cut", good.substr(0, 250)},
      {"help offset past the end", good.substr(0, 12) + le32(100000) + good.substr(16)},
  };
  for (const Case& c : cases) {
    StorageRig quiet;
    quiet.dir().write("SALES.SCN", c.bytes);
    EXPECT_EQ(load_form(quiet.s(), true), 0) << c.what;  // quiet outside debug mode
    StorageRig rig("<Space><Space><Space>");
    rig.s().startup.debug_mode = true;
    rig.dir().write("SALES.SCN", c.bytes);
    EXPECT_EQ(load_form(rig.s(), true), 0) << c.what;
    EXPECT_EQ(rig.row(24), "ERROR [ 1:0-32]   Press space bar.") << c.what;
  }
  StorageRig missing;
  EXPECT_EQ(load_form(missing.s(), true), 0);
}

TEST(LoadForm, AFormWithMoreFieldsThanTheBufferLoadsWhatFits) {
  RigSizes sizes;
  sizes.max_fields = 3;
  StorageRig rig("", sizes);
  std::vector<FixtureField> fields{status_entry()};
  for (unsigned n = 1; n <= 5; ++n)
    fields.push_back({1, "F" + std::to_string(n), 'A', 0, 3 + n, 10, 3 + n, 2, 2 * n});
  rig.dir().write("SALES.SCN", form_file("SALES", fields, {"SALES", "h1", "h2", "h3"}));
  Session& s = rig.s();
  ASSERT_EQ(load_form(s, true), 1);
  // The count stays that of the file, 6, although fewer entries fit. load_active_file depends on
  // this to refuse the form with its true number in the Max fields message.
  EXPECT_EQ(field_count(s), 6);
  EXPECT_EQ(field_def(s, 3).name, "F3");
  EXPECT_EQ(help_string(s, 2), "h2");
  EXPECT_EQ(help_table_entries(s), 3);
  EXPECT_EQ(help_string(s, 3), "");  // past the help table of the buffer
}

TEST(LoadForm, TextsEndInsideTheirEntriesWhateverTheFileHolds) {
  std::string bytes = form_file("SALES", {status_entry(), {1, "NAME", 'A', 5, 5, 12, 5, 12, 2}},
                                {"SALES", std::string(60, 'h')});
  // Entry 1 starts at 16 + 30 = 46 and its name 2 bytes further on. Fourteen letters fill the name
  // completely and leave no terminating zero, so the loader must set one: 13 letters remain, and
  // likewise 59 of the 60 in the help text.
  bytes.replace(16 + 30 + 2, 14, std::string(14, 'n'));
  StorageRig rig;
  rig.dir().write("SALES.SCN", bytes);
  ASSERT_EQ(load_form(rig.s(), true), 1);
  EXPECT_EQ(field_def(rig.s(), 1).name, std::string(13, 'n'));
  EXPECT_EQ(help_string(rig.s(), 1), std::string(59, 'h'));
}

// Fills the form buffer as the designer leaves it.
void design_sales(Session& s, int extra_fields) {
  // FieldDef takes the type second and the name last, while FixtureField takes the name second and
  // the type third.
  set_field_def(s, 0, {1, 'N', 0, 0, 0, 0, 2, 0, ""});
  set_field_def(s, 1, {1, 'A', 5, 5, 12, 5, 12, 2, "NAME"});
  for (int n = 2; n < 2 + extra_fields; ++n) {
    // For n = 2 this gives row 5 and offset 12 + 4 = 16, the F2 entry that the test of the most
    // fields expects.
    set_field_def(s, n, {1, 'A', 0, 3 + n, 10, 3 + n, 2, 12 + 2 * n, "F" + std::to_string(n)});
  }
  std::string help = "Enter a name";
  // No terminating zero is copied, so the text ends correctly only in a buffer that is still zero
  // there. Help entry 0 is left unset: write_form_file supplies the owner's name.
  std::copy(help.begin(), help.end(), help_text_buffer(s, 1));
}

TEST(WriteFormFile, WritesHeaderFieldsAndHelpTextsByteForByte) {
  StorageRig rig;
  Session& s = rig.s();
  design_sales(s, 0);
  // The second argument is F, the number of entries with the status word. The file holds one table
  // entry and one help text more than F, which is where the factors of 3 in the 287 bytes come
  // from.
  ASSERT_EQ(write_form_file(s, 2), 1);
  std::string written = rig.dir().read("SALES.SCN");
  EXPECT_EQ(written, sales_form());
  // The layout read off the file: F, the version, H and the help text of field 1.
  ASSERT_EQ(written.size(), 287u);
  EXPECT_EQ(written[8], 2);
  EXPECT_EQ(written[10], 14);
  EXPECT_EQ(static_cast<uint8_t>(written[12]), 107);
  // The first 60 bytes of the help table belong to the owner's name, so the text of field 1 starts
  // at 167.
  EXPECT_EQ(written.substr(107 + 60, 12), "Enter a name");
  // And it loads as the active file's form.
  ASSERT_EQ(load_form(s, true), 1);
  EXPECT_EQ(field_def(s, 1).name, "NAME");
}

TEST(WriteFormFile, AFormOfTheMostFieldsWritesTheLastHelpTextAsZeros) {
  RigSizes sizes;
  sizes.max_fields = 3;
  StorageRig rig("", sizes);
  Session& s = rig.s();
  design_sales(s, 1);  // fields 1 and 2: F = 3 = max_fields
  // F + 1 = 4 help texts go to disk, but the buffer has room for 3, entries 0 to 2. The writer
  // must make the fourth from zeros instead of reading past the help table.
  ASSERT_EQ(write_form_file(s, 3), 1);
  EXPECT_EQ(rig.dir().read("SALES.SCN"), form_file("SALES",
                                                   {status_entry(),
                                                    {1, "NAME", 'A', 5, 5, 12, 5, 12, 2},
                                                    {1, "F2", 'A', 0, 5, 10, 5, 2, 16}},
                                                   {"SALES", "Enter a name"}));
  EXPECT_EQ(write_form_file(s, 5), 0);  // more entries than the buffer holds
}

TEST(WriteFormFile, AReadOnlyDirectoryFails) {
  StorageRig rig("<Space>");
  design_sales(rig.s(), 0);
  rig.s().dos.faults.read_only = true;
  // The failure shows one message, and no partial SALES.SCN may remain.
  EXPECT_EQ(write_form_file(rig.s(), 2), 0);
  EXPECT_FALSE(rig.dir().exists("SALES.SCN"));
}

TEST(CompareNocase, ComparesUpToNCharactersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int result;
  };
  // The result is the difference of the first unequal characters in upper case, with the end of a
  // string counting as 0: SALE against SALES gives 0 - 'S', and N against X gives -10. With n = 7
  // that eighth character is not reached, so the result is 0.
  const Case cases[] = {
      {"abc", "ABC", 8, 0},
      {"SALESMAN", "SALESMAX", 7, 0},
      {"SALESMAN", "SALESMAX", 8, 'N' - 'X'},
      {"SALE", "SALES", 8, -'S'},
      {"SALES", "sale", 8, 'S'},
      {"", "", 8, 0},
      {"abc", "abd", 2, 0},
      {"a", "B", 1, 'A' - 'B'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_nocase(c.a, c.b, c.n), c.result) << c.a << " " << c.b;
  }
}

TEST(ConfirmFormFile, YesOrRetTakesTheForm) {
  struct Case {
    const char* keys;
    int result;
  };
  // The default offered is Y, so Ret takes the form and Esc counts as a no.
  const Case cases[] = {{"y", 1}, {"<Ret>", 1}, {"n", 0}, {"<Esc>", 0}};
  for (const Case& c : cases) {
    StorageRig rig(c.keys);
    EXPECT_EQ(confirm_form_file(rig.s(), "OTHER"), c.result) << c.keys;
    EXPECT_EQ(trimmed_row(rig.waits.at(0), 24), "Form is for file [OTHER] OK? <Y>");
    EXPECT_EQ(rig.terminal().beeps(), 1);
  }
}

TEST(ConfirmOverwrite, AnExistingFileIsDestroyedOnlyOnYes) {
  struct Case {
    const char* keys;
    int result;
  };
  // Here the default is N, the reverse of confirm_form_file: Ret must keep the file, because a yes
  // destroys data.
  const Case cases[] = {{"y", 1}, {"<Ret>", 0}, {"n", 0}};
  for (const Case& c : cases) {
    StorageRig rig(c.keys);
    rig.dir().write("SALES.FIL", "x");
    EXPECT_EQ(confirm_overwrite(rig.s(), "C:SALES.FIL"), c.result) << c.keys;
    EXPECT_EQ(trimmed_row(rig.waits.at(0), 1),
              "WARNING: The existing file will be destroyed. O.K. (Y/N) <N>");
  }
  StorageRig none;  // no question, no wait
  EXPECT_EQ(confirm_overwrite(none.s(), "C:SALES.FIL"), 1);
}

}  // namespace
}  // namespace vorn
