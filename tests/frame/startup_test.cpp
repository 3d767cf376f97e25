// Start-up, the command line, the division of memory and the main loop, through whole runs of
// the program on a key script.
#include "frame/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "frame/main_loop.h"
#include "frame/stored_files.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::ConsoleRig;
using testing::form_file;
using testing::le16;
using testing::record_file;
using testing::RunResult;
using testing::ScriptedSession;
using testing::TempDir;
using testing::text_at;
using testing::write_data_file;

TEST(StartUp, BannerThenTheMenuAndQuit) {
  ScriptedSession session;
  // The first key ends the start-up wait; then the menu opens on Select.
  RunResult r = session.run("<Space>q<Snap>y");
  EXPECT_EQ(r.status, 0);
  // The screens are reached by index below, so the test must stop here if there are too few.
  ASSERT_GE(r.waits.size(), 3u);
  EXPECT_EQ(text_at(r.waits[0], 7, 26, 15), " * *  VORN  * *");
  const Screen& menu = r.waits[1];
  EXPECT_EQ(text_at(menu, 0, 31, 15), "   VORN MENU   ");
  EXPECT_EQ(text_at(menu, 1, 0, 45), "You must select or create a file to continue.");
  // With no file loaded, the menu offers just these three tasks.
  EXPECT_EQ(text_at(menu, 3, 0, 22), "Create   Select   Quit");
  EXPECT_EQ(text_at(menu, 5, 10, 13), "File         ");
  // The default N in the brackets has been replaced by the answer typed.
  EXPECT_EQ(text_at(r.final_screen, 24, 0, 20), "Quit VORN (Y/N)? <Y>");
}

// Three questions are put: Ret takes the default N, n says no, and the capital Y ends the program.
TEST(StartUp, TheQuitQuestionKeepsTheProgramOnRetOrN) {
  ScriptedSession session;
  RunResult r = session.run("<Space><Esc><Esc><Ret><Esc>n<Esc>Y");
  EXPECT_EQ(r.status, 0);
  int questions = 0;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 24, 0, 20) == "Quit VORN (Y/N)? <N>") ++questions;
  }
  EXPECT_EQ(questions, 3);
}

// The keys run out while the menu is waiting, which gives status 3 rather than the 0 of a normal
// quit. The menu is still on the last screen: Quit starts at column 18, after two six-letter words
// and two gaps of 3.
TEST(StartUp, ARunOutScriptEndsWithStatus3) {
  ScriptedSession session;
  RunResult r = session.run("<Space><Right>");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(text_at(r.final_screen, 3, 18, 4), "Quit");
}

TEST(CommandLine, OptionsAreReadLastToFirstSoTheFirstWins) {
  ConsoleRig rig("");
  Session& s = rig.s();
  // Reading backwards, -pB is applied before -pA, so A is what remains; in the same way -fc:sales
  // replaces -fd:other. The last three arguments must not disturb any of the values checked below.
  read_command_line(s, {"-pA", "-pB", "-fc:sales", "-fd:other", "-d", "-vABC", "-x7000", "-h",
                        "-aB", "-Zignored", "plain", "--play"});
  EXPECT_EQ(s.startup.parameter_file_name, "A.par");
  // The drive letter keeps the case it was typed in, while the file name is turned into capitals.
  EXPECT_EQ(s.file.drive_prefix, "c:");
  EXPECT_EQ(s.file.file_name, "SALES");
  EXPECT_TRUE(s.startup.debug_mode);
  EXPECT_EQ(s.startup.valid_drives, "ABC");
  EXPECT_EQ(s.startup.memory_reserve, 7000);
  EXPECT_TRUE(s.startup.hidden_fields_shown);
  EXPECT_EQ(s.startup.autoload_drive, "B:");
}

TEST(CommandLine, FileNamesStopAtTheFirstOtherCharacter) {
  struct Case {
    const char* arg;
    const char* name;
    const char* prefix;
  };
  // The name ends at the dot in sales.fil and at the underscore in x_y, and is cut to eight
  // characters in abcdefghij. A bare -f gives an empty name and leaves the prefix alone.
  const Case cases[] = {{"-fsales.fil", "SALES", "C:"},
                        {"-fabcdefghij", "ABCDEFGH", "C:"},
                        {"-fa:x_y", "X", "a:"},
                        {"-f", "", "C:"}};
  for (const Case& c : cases) {
    ConsoleRig rig("");
    // The prefix is set beforehand, so the cases without a drive letter show that it is kept.
    rig.s().file.drive_prefix = "C:";
    read_command_line(rig.s(), {c.arg});
    EXPECT_EQ(rig.s().file.file_name, c.name) << c.arg;
    EXPECT_EQ(rig.s().file.drive_prefix, c.prefix) << c.arg;
  }
}

TEST(CommandLine, ColoursAreSetAtOnce) {
  ConsoleRig rig("");
  read_command_line(rig.s(), {"-c71", "-c30"});
  // The first digit goes into the low half of the attribute, the text colour, and the second into
  // the high half, the background: 71 gives 0x17. Since options are read from the last to the
  // first, -c71 is applied after -c30 and stands.
  EXPECT_EQ(rig.s().console.attr_normal, 0x17);
}

TEST(CommandLine, AFileOnTheCommandLineSkipsTheAutoloadAndTheWait) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 3);
  write_data_file(session.dir(), "OTHER", 1);
  // The autoload file names OTHER, which has 1 record, so both the name and the count of 3 show
  // that the command line took precedence.
  session.dir().write("file.def", "C:\\ OTHER");
  std::string file;
  RunResult r = session.run("<Snap>qy", {"-fc:sales"}, {}, [&](Session& s, const Screen&) {
    // The first name seen is kept, so a later change could not hide what start-up had loaded.
    if (file.empty()) file = s.file.file_name;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file, "SALES");
  ASSERT_FALSE(r.waits.empty());
  // No banner wait: the first key goes to the menu, which opens on View/Edit.
  EXPECT_EQ(text_at(r.waits[0], 1, 0, 26), "Records (File/Index): 3/0.");
  // 112 is 0x70, the reversed colours that mark the chosen menu entry.
  EXPECT_EQ(attr_at(r.waits[0], 3, 24), 112);
}

TEST(Memory, GivenSizesAreAllocatedExactly) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.memory_reserve = 5000;
  s.params.file_ram_size = 20000;
  s.params.index_ram_size = 30000;
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  EXPECT_EQ(s.areas.file_ram.size(), 20000u);
  EXPECT_EQ(s.areas.index_ram.size(), 30000u);
  EXPECT_EQ(s.params.file_ram_size, 20000);
  EXPECT_EQ(s.areas.form_report_usable, 5494);
  EXPECT_EQ(s.areas.record_table.size(), 1000u);
  // The sum is 1260 + 64 + 2460 = 3784, the last term of the fixed buffers subtracted in the tests
  // below.
  EXPECT_EQ(s.areas.form_buffer.size(), 42u * 30 + 64 + 41 * 60);
  free_buffers(s);
  // Freeing must give back every byte taken, down to the 560000 there were at the start.
  EXPECT_EQ(s.memory.free_bytes, 560000);
}

// Neither size is given, so allocate_buffers chooses them and writes them back into the
// parameters.
TEST(Memory, AutomaticSizesAreSixtyFiveThousandEachWhenThereIsRoom) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.memory_reserve = 5000;
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  EXPECT_EQ(s.params.file_ram_size, 65000);
  EXPECT_EQ(s.params.index_ram_size, 65000);
}

TEST(Memory, AutomaticSizesShareWhatTheReserveLeaves) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.memory_reserve = 500000;
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  // The fixed buffers take 8112 bytes together, which leaves 551888.
  long after_step7 = 560000 - (86 + 1600 + 1002 + 1640 + 3784);
  // 551888 - 500000 - 4000 = 47888, so each of the two gets 23944, well below the 65000 they get
  // when there is room.
  EXPECT_EQ(s.params.file_ram_size, (after_step7 - 500000 - 4000) / 2);
  EXPECT_EQ(s.areas.record_table.size(), 1000u);
  EXPECT_EQ(s.areas.form_report_usable, 0);  // what is left is within the reserve
}

// The file and index sizes are given and are kept as they are, so the table is what has to give
// way when memory runs short.
TEST(Memory, TheTableShrinksToWhatIsLeft) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.memory_reserve = 5000;
  s.params.table_size = 9000;  // becomes 8000
  s.params.file_ram_size = 250000;
  s.params.index_ram_size = 290000;
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  // 551888 - 540000 = 11888 bytes remain for the table and the reserve.
  long left = 560000 - (86 + 1600 + 1002 + 1640 + 3784) - 540000;
  // Each table entry takes two bytes: (11888 - 5000 - 20) / 2 = 3434 entries, where the limit of
  // 8000 would have needed 16000 bytes.
  EXPECT_EQ(s.params.table_size, (left - 5000 - 20) / 2);
  EXPECT_EQ(text_at(s.console.screen, 22, 25, 26), "Table maximum size set to ");
  EXPECT_EQ(s.areas.form_report_usable, 0);
}

// A reserve of 550000 leaves 1888 of the 551888 bytes, less than the 4000 also held back, so no
// share remains for file and index RAM. The Space answers the message, and the run ends with
// status 1.
TEST(Memory, TooLittleForFileAndIndexRamEndsTheProgram) {
  ScriptedSession session;
  RunResult r = session.run("<Space>", {"-x550000"});
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.waits.empty());
  EXPECT_EQ(text_at(r.waits.back(), 24, 0, 36), "Insufficient RAM.   Press space bar.");
}

// 1000 bytes cannot hold the fixed buffers, which need 8112. The key script is empty because the
// message goes to standard output and no key is awaited.
TEST(Memory, AFailedBufferAllocationEndsWithTheMessage) {
  ScriptedSession session;
  RunResult r = session.run("", {}, [](Session& s) { s.memory.free_bytes = 1000; });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.stdout_text, "\nMemory allocation problem\n");
}

TEST(MainLoop, ChoicesWithoutATaskComeBackToTheMenuSilently) {
  // A one-field file made through Create, then View/Edit with a task that does nothing: the
  // menu comes back on the same submenu, with nothing said.
  ScriptedSession session;
  RunResult r = session.run(
      "<Space>/cf<Ret>ONE<Ret>nn<Down><F7>NAME<Ret>a<Right><F8>8<Ret><Ret>"
      "<F10><Ret>1<Ret>8<Ret>y<Ret><Ret><Ret>"
      "/v<Ret><Snap><Esc><Esc><Snap>qy",
      {}, [](Session& s) { s.tasks[TASK_VIEW] = [](Session&, int) { return 0; }; });
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.waits.size(), 3u);
  // Counting back from the end avoids depending on the number of waits that creating the file
  // takes.
  const Screen& kept = r.waits[r.waits.size() - 4];
  EXPECT_EQ(text_at(kept, 1, 0, 26), "Records (File/Index): 0/0.");
  EXPECT_EQ(text_at(kept, 5, 25, 13), "Screen form  ");
  EXPECT_EQ(text_at(kept, 24, 0, 30), "Display records with screen fo");
  EXPECT_EQ(r.beeps, 0);
}

// The three tries are x, an empty entry and Esc. All of them count towards the limit, but the beep
// belongs to a wrong entry that was really typed.
TEST(MainLoop, AWrongPasswordThreeTimesDropsTheFile) {
  ConsoleRig rig("x<Ret><Ret>abc<Esc>");
  Session& s = rig.s();
  s.file.file_name = "SALES";
  s.file.form_name = "SALES";
  s.file.index_name = "SALES";
  s.file.file_password = "Secret";
  // A count other than zero shows that dropping the file clears its record data too, not just its
  // name.
  s.file.record_count = 12;
  EXPECT_EQ(ask_password(s), 0);
  EXPECT_EQ(s.file.file_name, "");
  EXPECT_EQ(s.file.record_count, 0);
  EXPECT_EQ(rig.terminal().beeps(), 1);  // only the wrong entry beeps
}

TEST(MainLoop, TheRightPasswordCountsCaseAndIsAskedOnce) {
  // The first entry differs from the password only in the case of its S and must be refused. The
  // keys are used up by the second, so the last call below has none left to read.
  ConsoleRig rig("secret<Ret>Secret<Ret>");
  Session& s = rig.s();
  s.file.file_name = "SALES";
  s.file.file_password = "Secret";
  std::vector<Screen> waits;
  rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  EXPECT_EQ(ask_password(s), 1);
  EXPECT_TRUE(s.loop.password_ok);
  EXPECT_EQ(text_at(waits[0], 21, 26, 16), "Enter password: ");
  // 201 is the double-line top left corner in code page 437. The cast is needed because a signed
  // char would hold it as -55.
  EXPECT_EQ(static_cast<uint8_t>(text_at(waits[0], 20, 24, 1)[0]), 201);
  EXPECT_EQ(text_at(waits[1], 21, 42, 6), "      ");  // nothing echoed
  EXPECT_EQ(ask_password(s), 1);                      // no keys needed any more
}

TEST(MainLoop, NoPasswordNeverAsks) {
  // The key script is empty, so a question would find no key to answer it.
  ConsoleRig rig("");
  rig.s().file.file_name = "SALES";
  EXPECT_EQ(ask_password(rig.s()), 1);
}

// What the autoload file leads to: the file loaded (or none), the data path, the form, and the
// bottom line of the banner screen.
TEST(Autoload, LoadsTheFileItNamesOrRefusesIt) {
  // def is a std::string because one case has a zero byte inside it, where a plain C string would
  // end. A null bottom means that no banner line is checked, as a loaded file skips the banner
  // wait.
  struct Case {
    const char* name;
    std::string def;
    const char* file;  // loaded, or "" for none
    const char* form;
    const char* data_path;
    const char* bottom;  // the banner's bottom line, without its trailing blanks
  };
  // The limits at work: SALESFILE has 9 characters and SALESFORMS 10, against 8 for a name, and
  // the overlong path has 73. In the refused cases file, form and path must all stay as they were,
  // so a bad form name also stops a good file from loading.
  const Case cases[] = {
      {"two_words_form_is_the_file", "C:\\DATA SALES", "SALES", "SALES", "C:\\DATA", nullptr},
      {"three_words", "C:\\DATA sales salesf", "SALES", "SALESF", "C:\\DATA", nullptr},
      {"words_on_lines", "C:\\DATA\r\nSALES\r\n", "SALES", "SALES", "C:\\DATA", nullptr},
      // Fewer than two words: nothing is loaded and nothing is said.
      {"one_word", "C:\\DATA", "", "", "C:\\", ""},
      {"empty_file", "", "", "", "C:\\", ""},
      {"overlong_file_name", "C:\\DATA SALESFILE", "", "", "C:\\", "Can't load default file."},
      {"overlong_form_name", "C:\\DATA SALES SALESFORMS", "", "", "C:\\",
       "Can't load default file."},
      {"overlong_path", "C:\\" + std::string(70, 'D') + " SALES", "", "", "C:\\",
       "Can't load default file."},
      {"not_a_name", "C:\\DATA ..\\SALES", "", "", "C:\\", "Can't load default file."},
      {"control_bytes_in_path", std::string("C:\\DA\0TA SALES", 14), "", "", "C:\\",
       "Can't load default file."},
      // A drive not among the valid ones is refused silently; only the search is told.
      {"invalid_drive", "F:\\DATA SALES", "", "", "C:\\",
       "Looking for default file F:\\DATA\\SALES."},
      {"missing_directory", "C:\\NONE SALES", "", "", "C:\\", "Can't load default file."},
  };
  for (const Case& c : cases) {
    ScriptedSession session;
    std::filesystem::create_directory(session.dir().path() + "/DATA");
    // The file exists only in DATA, so it can be loaded only if the path in the autoload file is
    // used.
    write_data_file(session.dir(), "SALES", 2, "", "DATA");
    session.dir().write("DATA/SALESF.SCN", form_file("SALES"));
    session.dir().write("file.def", c.def);
    std::string file = "?", form, path;
    // When nothing is loaded, the banner waits for a key, so the script needs a Space first;
    // otherwise q would be spent on the banner.
    RunResult r = session.run(std::string(*c.file ? "" : "<Space>") + "qy", {}, {},
                              [&](Session& s, const Screen&) {
                                // Only the first wait is recorded. The mark is "?" because an
                                // empty name is a proper result here and could not tell "not yet
                                // seen" from "no file".
                                if (file != "?") return;
                                file = s.file.file_name;
                                form = s.file.form_name;
                                path = s.startup.data_path;
                              });
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(file, c.file) << c.name;
    EXPECT_EQ(form, c.form) << c.name;
    EXPECT_EQ(path, c.data_path) << c.name;
    if (c.bottom) {
      ASSERT_FALSE(r.waits.empty());
      std::string bottom = text_at(r.waits[0], 24, 0, 80);
      // On a line of blanks the search returns npos, and npos + 1 wraps round to 0, so the whole
      // line is erased. That gives the "" expected where nothing is said.
      bottom.erase(bottom.find_last_not_of(' ') + 1);
      EXPECT_EQ(bottom, c.bottom) << c.name;
      EXPECT_EQ(text_at(r.waits[0], 7, 26, 15), " * *  VORN  * *") << c.name;
    }
  }
}

// The path names drive F:, which is refused, so the prefix must not have been changed to it along
// the way.
TEST(Autoload, ARefusedDriveKeepsTheDrivePrefix) {
  ScriptedSession session;
  session.dir().write("file.def", "F:\\DATA SALES");
  std::string prefix;
  session.run("<Space>qy", {}, {},
              [&](Session& s, const Screen&) { prefix = s.file.drive_prefix; });
  EXPECT_EQ(prefix, "C:");
}

TEST(Autoload, TheAutoloadDriveIsPutInFrontOfTheName) {
  ScriptedSession session;
  testing::TempDir other;
  std::filesystem::create_directory(session.dir().path() + "/DATA");
  write_data_file(session.dir(), "SALES", 2, "", "DATA");
  // The autoload file is written only to the directory mounted as D:, while the data file lies on
  // C:. Loading SALES therefore shows that -aD decided where file.def was looked for.
  other.write("file.def", "C:\\DATA SALES");
  std::string file;
  session.run(
      "qy", {"-aD"}, [&](Session& s) { s.dos.mount('D', other.path()); },
      [&](Session& s, const Screen&) { file = s.file.file_name; });
  EXPECT_EQ(file, "SALES");
}

TEST(Password, TheBoxAppearsBeforeTheFirstTaskAndTheRightOneOpensTheMenu) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 2, "Secret");
  RunResult r = session.run("Secret<Ret><Snap>qy", {"-fsales"});
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.waits.size(), 2u);
  EXPECT_EQ(text_at(r.waits[0], 21, 26, 16), "Enter password: ");
  // The title columns are still blank, so the password is asked for before the menu is drawn.
  EXPECT_EQ(text_at(r.waits[0], 0, 31, 15), "               ");  // before the menu is drawn
  bool menu = false;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 1, 0, 26) == "Records (File/Index): 2/0.") menu = true;
  }
  EXPECT_TRUE(menu);
}

// The three entries are a wrong word, the right word in the wrong case and an empty one.
TEST(Password, ThreeWrongEntriesDropTheFile) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 2, "Secret");
  std::string file = "?";
  RunResult r = session.run("a<Ret>secret<Ret><Ret><Snap>qy", {"-fsales"}, {},
                            [&](Session& s, const Screen&) { file = s.file.file_name; });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file, "");
  // The keys q and y take the last two waits, so the second from the end is the menu that q was
  // typed into.
  const Screen& menu = r.waits[r.waits.size() - 2];
  EXPECT_EQ(text_at(menu, 1, 0, 45), "You must select or create a file to continue.");
  EXPECT_EQ(text_at(menu, 3, 0, 22), "Create   Select   Quit");
}

TEST(Password, AFileWithoutOneNeverShowsTheBox) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 2);
  RunResult r = session.run("qy", {"-fsales"});
  EXPECT_EQ(r.status, 0);
  for (const Screen& scr : r.waits) EXPECT_NE(text_at(scr, 21, 26, 16), "Enter password: ");
}

TEST(MainLoop, AFileShorterThanItsHeaderIsCheckedBeforeTheMenu) {
  ScriptedSession session;
  // The header claims 5 records but 3 are stored. The Space answers the error, and y agrees to
  // correct the header.
  session.dir().write("SALES.FIL", record_file(5, 3));
  session.dir().write("SALES.SCN", form_file("SALES"));
  RunResult r = session.run("<Space>y<Snap>qy", {"-fsales"});
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.waits.size(), 2u);
  EXPECT_EQ(text_at(r.waits[0], 24, 0, 37), "ERROR: Only 3 records found in file. ");
  EXPECT_EQ(text_at(r.waits[1], 24, 0, 28), "Modify file header (Y/N) <N>");
  EXPECT_EQ(text_at(r.waits[2], 1, 0, 26), "Records (File/Index): 3/0.");
  // The record count lies at byte 2 of the header, two bytes with the low one first, so the
  // correction must have reached the file on disk.
  EXPECT_EQ(session.dir().read("SALES.FIL").substr(2, 2), le16(3));
}

// After a task: the record file held for it is closed again, and a task that changed the header
// has the file loaded again before the menu comes back.
TEST(MainLoop, AfterATaskTheRecordFileIsClosedAndAChangedHeaderReloaded) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 2);
  // Both flags start out opposite to what is expected, so a task or callback that did not run
  // makes the test fail.
  bool held_in_task = false, held_after = true;
  std::string dir = session.dir().path();
  RunResult r = session.run(
      "/A<Ret><Snap>qy", {"-fsales"},
      [&](Session& s) {
        s.tasks[TASK_ADD] = [&, dir](Session& t, int) {
          held_in_task = t.file.record_file_held;
          // Another record appended behind the program's back, as the add task would.
          std::string bytes = record_file(3, 3);
          // Writing through the host's own file functions leaves the session's count at 2, so the
          // menu can show 3 only after a reload.
          std::FILE* f = std::fopen((dir + "/SALES.FIL").c_str(), "wb");
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          std::fclose(f);
          // This flag is what asks the main loop for the reload; the new contents alone would go
          // unnoticed.
          t.file.header_changed = true;
          return 1;
        };
      },
      [&](Session& s, const Screen&) { held_after = s.file.record_file_held; });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(held_in_task);
  EXPECT_FALSE(held_after);
  bool reloaded = false;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 1, 0, 26) == "Records (File/Index): 3/0.") reloaded = true;
  }
  EXPECT_TRUE(reloaded);
}

TEST(MainLoop, AChangedHeaderThatCannotBeReloadedLeavesNoFile) {
  ScriptedSession session;
  write_data_file(session.dir(), "SALES", 2);
  // The mark "?" differs from the expected empty name, so the last check also shows that the
  // callback ran.
  std::string file = "?";
  RunResult r = session.run(
      "/A<Ret><Space><Space><Snap>qy", {"-fsales"},
      [](Session& s) {
        s.tasks[TASK_ADD] = [](Session& t, int) {
          t.file.header_changed = true;
          // The fault is set inside the task, after start-up has loaded the file, so it strikes
          // the reload and not the first loading.
          t.dos.faults.fail_reads = true;  // the reload after the task cannot read the files
          return 1;
        };
      },
      [&](Session& s, const Screen&) {
        // Reads work again from the next wait on, so the empty file name comes from the failed
        // reload and not from later failures.
        s.dos.faults.fail_reads = false;
        file = s.file.file_name;
      });
  EXPECT_EQ(r.status, 0);
  bool reported = false, no_file = false;
  // The error and the menu without a file appear at different waits, so each is looked for over
  // the whole run.
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 24, 0, 42) == "ERROR [Required file(s) cannot be loaded. ") reported = true;
    if (text_at(scr, 1, 0, 45) == "You must select or create a file to continue.") no_file = true;
  }
  EXPECT_TRUE(reported);
  // The half-loaded file is not offered to the tasks any more.
  EXPECT_TRUE(no_file);
  EXPECT_EQ(file, "");
}

}  // namespace
}  // namespace vorn
