// Parameter files, read from fixtures written byte by byte and compared byte for byte when the
// editor writes them, and the checks of the PARAMETER FILE editor.
#include "frame/parameters.h"

#include <gtest/gtest.h>

#include "frame/started_rig.h"
#include "frame/startup.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::ConsoleRig;
using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;

// In file order: max fields, index RAM, file RAM, max records, max record size, table size, the
// check character '|', three data characters, foreground, background, three flags and the drive
// letters. That makes 16 items; the count in the "Bad default file!" messages below refers to
// them.
const char kBuiltIn[] = "41 1 1 1800 1000 1000 |[_]70 0 0 1 ABCDE ";

// What a parameter file gives, read before the buffers exist (as at start-up).
TEST(ReadParameters, AcceptedFiles) {
  struct Case {
    const char* name;
    std::string text;
    // These stand in the order of the file, where index RAM comes before file RAM.
    int max_fields, index_ram, file_ram, max_records, max_record_size, table_size;
    const char* chars;  // start, fill, end
    bool reverse_names, reverse_data, help;
    const char* drives;
    // Background in the high four bits, foreground in the low four, while the file has the
    // foreground first: "17" in the "limits" case gives 0x71.
    uint8_t attr;
  };
  // Out-of-range numbers are no reason to refuse a file; they are pulled to the nearest bound. So
  // 40000 records become 32700, 0 records become 1, a table size of -4 becomes 0, and a field
  // count too big for 32 bits ends at 727. Drive letters past the sixth are dropped, as "CDEFGHIJ"
  // shows.
  const Case cases[] = {
      {"built_in", kBuiltIn, 41, 1, 1, 1800, 1000, 1000, "[_]", false, false, true, "ABCDE", 0x07},
      {"limits", "61 20000 30000 40000 999 500 |<.>17 1 1 0 AB", 61, 20000, 30000, 32700, 1000, 500,
       "<.>", true, true, false, "AB", 0x71},
      {"white_space_anywhere", "\n 41\t1 1\r\n1800 1000 1000 |  a b c 7 0 0 0 1 CDEFGHIJ", 41, 1, 1,
       1800, 1000, 1000, "abc", false, false, true, "CDEFGH", 0x07},
      {"held_within_what_the_buffers_allow", "99999999999 1 1 0 20001 -4 |[_]70 0 0 1 A", 727, 1, 1,
       1, 10000, 0, "[_]", false, false, true, "A", 0x07},
  };
  for (const Case& c : cases) {
    // No keys are scripted because an accepted file must not stop for one. allocate_buffers is not
    // called here, which is why the message is looked for at row 21 and not on the bottom line.
    ConsoleRig rig("");
    Session& s = rig.s();
    rig.dir().write("default.par", c.text);
    s.startup.parameter_file_name = "default.par";
    read_parameters(s);
    const Params& p = s.params;
    EXPECT_EQ(p.max_fields, c.max_fields) << c.name;
    EXPECT_EQ(p.index_ram_size, c.index_ram) << c.name;
    EXPECT_EQ(p.file_ram_size, c.file_ram) << c.name;
    EXPECT_EQ(p.max_records, c.max_records) << c.name;
    EXPECT_EQ(p.max_record_size, c.max_record_size) << c.name;
    EXPECT_EQ(p.table_size, c.table_size) << c.name;
    EXPECT_EQ(std::string({p.data_start_char, p.data_fill_char, p.data_end_char}), c.chars)
        << c.name;
    EXPECT_EQ(p.reverse_field_names, c.reverse_names) << c.name;
    EXPECT_EQ(p.reverse_data, c.reverse_data) << c.name;
    EXPECT_EQ(p.user_help_messages, c.help) << c.name;
    EXPECT_EQ(s.startup.valid_drives, c.drives) << c.name;
    EXPECT_EQ(s.console.attr_normal, c.attr) << c.name;
    EXPECT_EQ(text_at(rig.screen(), 21, 25, 30), "Values from <default.par> used") << c.name;
    EXPECT_EQ(rig.terminal().beeps(), 0) << c.name;
  }
}

// Files that are refused: the message (row 22, column 20, with its wait), then the built-in
// values.
TEST(ReadParameters, RefusedFiles) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // The brackets hold how many items were read before reading stopped, then the check character,
  // blank if it was not reached. "41 1 x" stops after 2. With 'x' in place of '|' all 16 items are
  // read and the file is refused for that character alone. In "blank_start_char" the start, fill
  // and end characters become '_', ']' and '7', the two colours '0' and '0', the first two flags 0
  // and 1, and "ABCDE" fails as the third flag: 14 items.
  const Case cases[] = {
      {"no_check_character", "41 1 1 1800 1000 1000 x[_]70 0 0 1 ABCDE ",
       "Bad default file! [16 x]. "},
      {"four_values", "41 1 1 1800", "Bad default file! [4  ]. "},
      {"empty", "", "Bad default file! [0  ]. "},
      {"not_a_number", "41 1 x", "Bad default file! [2  ]. "},
      // A blank as a data character is skipped when read, so everything after it shifts.
      {"blank_start_char", "41 1 1 1800 1000 1000 | _]70 0 0 1 ABCDE ",
       "Bad default file! [14 |]. "},
      {"no_drives", "41 1 1 1800 1000 1000 |[_]70 0 0 1  ", "Bad default file! [15 |]. "},
      {"flag_not_a_digit", "41 1 1 1800 1000 1000 |[_]70 0 x 1 ABCDE ",
       "Bad default file! [13 |]. "},
      {"binary", std::string("\0\xff\x01|", 4), "Bad default file! [0  ]. "},
  };
  for (const Case& c : cases) {
    ConsoleRig rig("<Space>");
    Session& s = rig.s();
    std::vector<Screen> waits;
    rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
    rig.dir().write("bad.par", c.text);
    s.startup.parameter_file_name = "bad.par";
    // A value unlike the built-in 1800, so that the check below proves the built-in values were
    // put back and not just left alone.
    s.params.max_records = 7;
    read_parameters(s);
    // Exactly one wait, and an ASSERT because waits[0] is read next.
    ASSERT_EQ(waits.size(), 1u) << c.name;
    // Each message already ends in a blank, so two blanks stand before "Press".
    std::string shown = std::string(c.message) + " Press space bar.";
    EXPECT_EQ(text_at(waits[0], 22, 20, static_cast<int>(shown.size())), shown) << c.name;
    EXPECT_EQ(rig.terminal().beeps(), 1) << c.name;
    EXPECT_EQ(s.params.max_records, 1800) << c.name;
    EXPECT_EQ(text_at(rig.screen(), 21, 25, 28), "Internal default values used") << c.name;
  }
}

TEST(ReadParameters, AMissingFileGivesTheBuiltInValuesQuietly) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.parameter_file_name = "none.par";
  // Both this and the drives below differ from the built-in values, to tell what is reset from
  // what is kept.
  s.params.max_fields = 9;
  s.startup.valid_drives = "AC";
  read_parameters(s);
  EXPECT_EQ(s.params.max_fields, 41);
  EXPECT_EQ(s.startup.valid_drives, "AC");  // not part of the built-in values
  EXPECT_EQ(text_at(rig.screen(), 21, 25, 28), "Internal default values used");
  EXPECT_EQ(rig.terminal().beeps(), 0);
}

TEST(ReadParameters, OnceTheBuffersExistTheMessageGoesToTheBottomLine) {
  ConsoleRig rig("");
  Session& s = rig.s();
  // Having buffers is the only thing that moves the message: the same file without them reports at
  // row 21, column 25, which must stay blank here.
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  rig.dir().write("default.par", kBuiltIn);
  s.startup.parameter_file_name = "default.par";
  read_parameters(s);
  EXPECT_EQ(text_at(rig.screen(), 24, 0, 30), "Values from <default.par> used");
  EXPECT_EQ(text_at(rig.screen(), 21, 25, 6), "      ");
}

// The extension .par is added to the name after -p. The two files differ only in max records, 1234
// against 4321, so that number tells which one was read.
TEST(ParameterFiles, TheCommandLineNamesTheFileAndTheFirstOneWins) {
  ScriptedSession session;
  session.dir().write("A.par", "41 1 1 1234 1000 1000 |[_]70 0 0 1 ABCDE ");
  session.dir().write("B.par", "41 1 1 4321 1000 1000 |[_]70 0 0 1 ABCDE ");
  int records = 0;
  // The last argument is called with the session at the key waits, so `records` ends up with the
  // value in force at the last one.
  RunResult r = session.run("<Space>qy", {"-pA", "-pB"}, {},
                            [&](Session& s, const Screen&) { records = s.params.max_records; });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(records, 1234);
  ASSERT_FALSE(r.waits.empty());
  EXPECT_EQ(text_at(r.waits[0], 21, 25, 24), "Values from <A.par> used");
}

// The first <Space> answers the error message, the second the opening screen, which by then
// reports the built-in values.
TEST(ParameterFiles, ABadFileAtStartUpIsReportedAndTheProgramGoesOn) {
  ScriptedSession session;
  session.dir().write("default.par", "41 1 1");
  RunResult r = session.run("<Space><Space>qy");
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.waits.size(), 2u);
  EXPECT_EQ(text_at(r.waits[0], 22, 20, 42), "Bad default file! [3  ].  Press space bar.");
  EXPECT_EQ(text_at(r.waits[1], 21, 25, 28), "Internal default values used");
}

// Saving the built-in values from the menu (P without a file, 0, Ret, Ret) writes exactly this
// file into the data drive's current directory.
TEST(ParameterFiles, TheSavedBuiltInValues) {
  ScriptedSession session;
  RunResult r = session.run("<Space>p0<Ret><Ret>qy");
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(session.dir().exists("DEFAULT.PAR"));
  EXPECT_EQ(session.dir().read("DEFAULT.PAR"), kBuiltIn);
}

// Both runs use the same session object and so the same directory. Declining the activation keeps
// 555 out of the first run's buffers but not out of the file, and the second run, given no -p,
// picks it up from there.
TEST(ParameterFiles, TheNextStartReadsTheSavedFile) {
  ScriptedSession session;
  // Item 2 to 555, then save as default and decline the activation.
  RunResult first = session.run("<Space>p2555<Ret>0<Ret><Ret>nqy");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(session.dir().read("DEFAULT.PAR"), "41 1 1 555 1000 1000 |[_]70 0 0 1 ABCDE ");
  int records = 0;
  session.run("<Space>qy", {}, {},
              [&](Session& s, const Screen&) { records = s.params.max_records; });
  EXPECT_EQ(records, 555);
}

// A started program, buffers included, with the editor called directly instead of through the
// menu; `waits` collects the screen at each key wait.
struct EditorRig : testing::StartedRig {
  using StartedRig::StartedRig;
  std::string saved() { return rig.dir().read("DEFAULT.PAR"); }
};

TEST(ParameterEditor, TheScreen) {
  EditorRig e("<Esc>");
  // Start character and snow control are moved off their usual values to show that the screen
  // prints the current settings and not fixed text.
  e.s().params.data_start_char = '{';
  e.s().console.snow_control = true;
  parameter_editor(e.s());
  ASSERT_EQ(e.waits.size(), 1u);
  const Screen& scr = e.waits[0];
  // Item 1 shows one less than the stored value: max_fields is 41 here and the screen says 40.
  // Item D puts the background first, the reverse of the file. "ON " carries a blank so that it
  // covers all of an earlier "OFF".
  const char* rows[] = {"1. Max fields       : 40",
                        "2. Max records      : 1800",
                        "3. Max record size  : 1000",
                        "4. Max index RAM    : Set by VORN (65000)",
                        "5. Max file RAM     : Set by VORN (65000)",
                        "6. Max. table size  : 1000",
                        "7. Data start char  : '{'",
                        "8. Data fill char   : '_'",
                        "9. Data end char    : ']'",
                        "A. Reverse fld name : OFF",
                        "B. Reverse data     : OFF",
                        "C. User help msgs   : ON ",
                        "D. Colors (bg fg)   : 0 7",
                        "E. Valid drives     : ABCDE",
                        "F. Snow control     : ON "};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(text_at(scr, 4 + i, 26, static_cast<int>(std::string(rows[i]).size())), rows[i]);
  }
  EXPECT_EQ(text_at(scr, 0, 31, 15), "PARAMETER  FILE");
  EXPECT_EQ(text_at(scr, 20, 26, 17), "0. Save file/Exit");
  EXPECT_EQ(text_at(scr, 22, 26, 12), "Selection:  ");
  EXPECT_EQ(scr.cursor_row, 22);
  // The last of the twelve columns of "Selection:  ", 26 + 11.
  EXPECT_EQ(scr.cursor_col, 37);
  EXPECT_FALSE(e.rig.dir().exists("DEFAULT.PAR"));
}

TEST(ParameterEditor, GivenRamSizesAreShownInBytes) {
  EditorRig e("<Esc>");
  // The started rig already holds buffers, so they are given back before the sizes change and are
  // allocated again. The two sizes differ so that a swap of items 4 and 5 would show.
  free_buffers(e.s());
  e.s().params.file_ram_size = 20000;
  e.s().params.index_ram_size = 30000;
  ASSERT_EQ(allocate_buffers(e.s()), AllocResult::Ok);
  parameter_editor(e.s());
  EXPECT_TRUE(e.shown(7, 26, "4. Max index RAM    : 30000"));
  EXPECT_TRUE(e.shown(8, 26, "5. Max file RAM     : 20000"));
}

// Items 1 to 6: what each entry leaves in the saved file (the keys end with saving under the
// default name and declining the activation).
TEST(ParameterEditor, SizeItemsAndTheirChecks) {
  struct Case {
    // The first key picks the item and the rest is the number: "1726" is item 1 with 726, stored
    // as 727 because the file holds one more than was typed.
    const char* keys;
    // Only the six numbers; the loop adds the unchanged rest of the file.
    const char* file;
    int beeps;
  };
  // A refused number beeps, leaves the old value and returns to the menu, so the keys that save
  // still work. Zero is treated item by item: item 1 keeps its value silently, item 3 refuses it
  // with a beep, item 6 accepts it. Esc beeps at item 2 but not at items 1 and 4.
  const Case cases[] = {
      {"10<Ret>", "41 1 1 1800 1000 1000 ", 0},  // 0 keeps the old value
      {"1<Ret>", "41 1 1 1800 1000 1000 ", 0},   // so does an empty entry
      {"1726<Ret>", "727 1 1 1800 1000 1000 ", 0},
      {"1727<Ret>", "41 1 1 1800 1000 1000 ", 1},  // the form buffer would not fit
      {"1-3<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"232700<Ret>", "41 1 1 32700 1000 1000 ", 0},
      {"232701<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"2-5<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"310000<Ret>", "41 1 1 1800 10000 1000 ", 0},
      {"310001<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"30<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"60<Ret>", "41 1 1 1800 1000 0 ", 0},  // 0 is taken for the table
      {"68001<Ret>", "41 1 1 1800 1000 1000 ", 1},
      {"48<Ret>", "41 8 1 1800 1000 1000 ", 0},
      {"420000<Ret>530000<Ret>", "41 20000 30000 1800 1000 1000 ", 0},
      // Esc at the number takes nothing of what was typed.
      {"150<Esc>", "41 1 1 1800 1000 1000 ", 0},
      {"2555<Esc>", "41 1 1 1800 1000 1000 ", 1},
      {"420000<Esc>", "41 1 1 1800 1000 1000 ", 0},
  };
  for (const Case& c : cases) {
    // The final n declines the activation, a question asked only when one of items 1 to 6 has
    // changed; for the other cases it is not needed.
    EditorRig e(std::string(c.keys) + "0<Ret><Ret>n");
    parameter_editor(e.s());
    std::string expected = std::string(c.file) + "|[_]70 0 0 1 ABCDE ";
    EXPECT_EQ(e.saved(), expected) << c.keys;
    EXPECT_EQ(e.rig.terminal().beeps(), c.beeps) << c.keys;
  }
}

TEST(ParameterEditor, MixedRamValuesAreNotSaved) {
  // Index RAM becomes 20000 while file RAM stays at 1. Values below 10 leave the size to the
  // program, and one of each kind is refused at item 0, with the editor still open for the Esc.
  EditorRig e("420000<Ret>0<Esc>");
  parameter_editor(e.s());
  EXPECT_FALSE(e.rig.dir().exists("DEFAULT.PAR"));
  EXPECT_TRUE(e.shown(24, 0, "Set both max RAM values LT 10 or GE 10"));
  EXPECT_TRUE(e.shown(7, 26, "4. Max index RAM    : Set by VORN (65000)"));
  EXPECT_EQ(e.rig.terminal().beeps(), 1);
}

TEST(ParameterEditor, ImmediateItemsTakeEffectAndStayAfterEsc) {
  // Items A, B, C and F act on the one key, and lower case works too (c, e). The others take an
  // entry ended by <Ret>. In "ab1c" the drive letters stop at the first character that is no
  // letter, which leaves "ab".
  EditorRig e("7#<Ret>8<Ret>9)<Ret>ABcD1<Ret>e<Ret>Eab1c<Ret>F6123<Ret><Esc>");
  Session& s = e.s();
  parameter_editor(s);
  EXPECT_EQ(s.params.data_start_char, '#');
  EXPECT_EQ(s.params.data_fill_char, '_');  // an empty entry keeps it
  EXPECT_EQ(s.params.data_end_char, ')');
  EXPECT_TRUE(s.params.reverse_field_names);
  EXPECT_TRUE(s.params.reverse_data);
  EXPECT_FALSE(s.params.user_help_messages);
  EXPECT_EQ(s.console.attr_normal, 0x17);  // background 1; 'e' is no colour digit
  EXPECT_EQ(s.startup.valid_drives, "ab");
  EXPECT_TRUE(s.console.snow_control);
  // Item 6 was a working copy: dropped with Esc.
  EXPECT_EQ(s.params.table_size, 1000);
  EXPECT_FALSE(e.rig.dir().exists("DEFAULT.PAR"));
  EXPECT_TRUE(e.shown(1, 0, "Enter background color: "));
  EXPECT_TRUE(e.shown(1, 0, "Enter up to 6 valid drive letters: "));
  EXPECT_TRUE(e.shown(1, 0, "Enter table maximum size: "));
  // The marker stands four columns left of the item's text; row 10 is item 7.
  EXPECT_TRUE(e.shown(7 + 3, 22, "-->"));
}

TEST(ParameterEditor, OtherKeysBeep) {
  // G is the letter just after the last item, F.
  EditorRig e("xG<F1><Esc>");
  parameter_editor(e.s());
  EXPECT_EQ(e.rig.terminal().beeps(), 3);
}

TEST(ParameterEditor, TheSavedFileCarriesTheImmediateItems) {
  // Background 3 and then foreground ';', which is '0' + 11, are saved the other way round as
  // ";3". The sizes are untouched, so the name is the last thing asked.
  EditorRig e("7 <Ret>AD3<Ret>;<Ret>Exy<Ret>0y<Ret>");
  parameter_editor(e.s());
  // A blank start character is written as it is (and makes the file unreadable later).
  EXPECT_EQ(e.saved(), "41 1 1 1800 1000 1000 | _];3 1 0 1 xy ");
}

TEST(ParameterEditor, ANamedFileOnTheDataDrive) {
  EditorRig e("0<Ret>mine<Ret>");
  parameter_editor(e.s());
  EXPECT_EQ(e.rig.dir().read("MINE.PAR"), kBuiltIn);
  // The name is remembered with the drive and extension added and in capitals as typed names are,
  // while the default name stays in lower case (see the activation test below).
  EXPECT_EQ(e.s().startup.parameter_file_name, "C:MINE.par");
  EXPECT_TRUE(e.shown(24, 0, "Enter name for parameter file, <Ret> for 'default'."));
  EXPECT_TRUE(e.shown(24, 0, "Save these parameters (Y/N)? <Y>"));
}

TEST(ParameterEditor, EscAtTheNameLeavesWithoutSaving) {
  EditorRig e("0<Ret><Esc>");
  parameter_editor(e.s());
  EXPECT_FALSE(e.rig.dir().exists("DEFAULT.PAR"));
}

TEST(ParameterEditor, DecliningToSaveOffersToDeleteTheFileInUse) {
  // First n: do not save; second n: do not delete, which is also the default answer.
  EditorRig keep("0nn");
  keep.rig.dir().write("default.par", kBuiltIn);
  parameter_editor(keep.s());
  EXPECT_TRUE(keep.rig.dir().exists("default.par"));
  EXPECT_TRUE(keep.shown(24, 0, "Delete current default file (Y/N)? <N>"));

  EditorRig drop("0ny");
  drop.rig.dir().write("default.par", kBuiltIn);
  parameter_editor(drop.s());
  EXPECT_FALSE(drop.rig.dir().exists("default.par"));

  EditorRig none("0n");  // nothing to delete: nothing asked
  parameter_editor(none.s());
  EXPECT_FALSE(none.shown(24, 0, "Delete current default file"));
  EXPECT_TRUE(none.rig.terminal().script_done());
}

TEST(ParameterEditor, AFileThatCannotBeCreated) {
  EditorRig e("0<Ret><Ret><Space><Space>");
  e.s().dos.faults.read_only = true;
  parameter_editor(e.s());
  EXPECT_TRUE(e.shown(24, 0, "Can't save file.   Press space bar."));
  EXPECT_FALSE(e.rig.dir().exists("DEFAULT.PAR"));
}

TEST(ParameterEditor, NoChangeToTheSizesAsksNoActivation) {
  // Item 7 with the character '0', not the number 70. The script holds no answer for an activation
  // question, and script_done() confirms that all its keys were used.
  EditorRig e("70<Ret>0<Ret><Ret>");
  parameter_editor(e.s());
  EXPECT_TRUE(e.rig.terminal().script_done());
  EXPECT_FALSE(e.shown(24, 0, "Do you wish to also activate changes 1 - 6 (Y/N) <N>"));
  EXPECT_EQ(e.saved(), "41 1 1 1800 1000 1000 |0_]70 0 0 1 ABCDE ");
}

TEST(ParameterEditor, ActivatingDividesTheMemoryAgain) {
  EditorRig e("3500<Ret>420000<Ret>530000<Ret>0<Ret><Ret>y");
  Session& s = e.s();
  parameter_editor(s);
  EXPECT_TRUE(e.shown(24, 0, "Do you wish to also activate changes 1 - 6 (Y/N) <N>"));
  // This is -1 after a division that worked; one that fails ends the program with status 1, as the
  // last test shows.
  EXPECT_EQ(s.startup.exit_status, -1);
  EXPECT_EQ(s.params.max_record_size, 500);
  // Two bytes more than the new max record size of 500.
  EXPECT_EQ(s.areas.record_buffer.size(), 502u);
  EXPECT_EQ(s.areas.file_ram.size(), 30000u);
  EXPECT_EQ(s.areas.index_ram.size(), 20000u);
  EXPECT_FALSE(s.startup.ram_automatic);
  EXPECT_EQ(s.startup.parameter_file_name, "C:default.par");
  // The sum covers one set of buffers only: 502 is the record buffer, 50000 the two RAM areas
  // together, and 41 the stored max fields. It comes to 65108, leaving 494892 free. If activation
  // did not release the old buffers before taking new ones, less would be free.
  long used = (41 * 2 + 4) + 1600 + 502 + 1640 + (42 * 30 + 64 + 41 * 60) + 50000 + 2000 + 5496;
  EXPECT_EQ(s.memory.free_bytes, 560000 - used);
}

TEST(ParameterEditor, ActivationReloadsTheActiveFileInTheStartUpDirectory) {
  // Without a file the autoload file is read again.
  EditorRig e("2900<Ret>0<Ret><Ret>y<Space>");
  Session& s = e.s();
  // Moved away from the start-up directory on purpose: activation must go back there and find
  // file.def, whose entry NOFILE then causes the error that the last <Space> answers.
  s.startup.data_path = "C:\\ELSEWHERE";
  e.rig.dir().write("file.def", "C:\\ NOFILE");
  parameter_editor(s);
  EXPECT_EQ(s.startup.data_path, "C:\\");
  EXPECT_EQ(s.params.max_records, 900);
  EXPECT_EQ(s.file.file_name, "");  // NOFILE cannot be loaded
  EXPECT_EQ(text_at(e.rig.screen(), 24, 0, 35), "ERROR [Required file(s) cannot be l");
}

TEST(ParameterEditor, ActivationWithoutTheMemoryEndsTheProgram) {
  ScriptedSession session;
  // Item 4 and 5 to more than the machine has; save; activate; the failure waits for a key.
  RunResult r = session.run("<Space>p499999<Ret>599999<Ret>0<Ret><Ret>y<Space>", {},
                            [](Session& s) { s.memory.free_bytes = 150000; });
  EXPECT_EQ(r.status, 1);
  bool insufficient = false;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 24, 0, 36) == "Insufficient RAM.   Press space bar.") insufficient = true;
  }
  EXPECT_TRUE(insufficient);
}

}  // namespace
}  // namespace vorn
