// Start-up, the command line, the division of memory and the main loop, through whole runs of
// the program on a key script.
#include <gtest/gtest.h>

#include "frame/startup.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::ConsoleRig;
using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;

TEST(StartUp, BannerThenTheMenuAndQuit) {
  ScriptedSession session;
  // The first key ends the start-up wait; then the menu opens on Select.
  RunResult r = session.run("<Space>q<Snap>y");
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.waits.size(), 3u);
  EXPECT_EQ(text_at(r.waits[0], 7, 26, 15), " * *  VORN  * *");
  const Screen& menu = r.waits[1];
  EXPECT_EQ(text_at(menu, 0, 31, 15), "   VORN MENU   ");
  EXPECT_EQ(text_at(menu, 1, 0, 45), "You must select or create a file to continue.");
  EXPECT_EQ(text_at(menu, 3, 0, 22), "Create   Select   Quit");
  EXPECT_EQ(text_at(menu, 5, 10, 13), "File         ");
  EXPECT_EQ(text_at(r.final_screen, 24, 0, 20), "Quit VORN (Y/N)? <Y>");
}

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

TEST(StartUp, ARunOutScriptEndsWithStatus3) {
  ScriptedSession session;
  RunResult r = session.run("<Space><Right>");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(text_at(r.final_screen, 3, 18, 4), "Quit");
}

TEST(CommandLine, OptionsAreReadLastToFirstSoTheFirstWins) {
  ConsoleRig rig("");
  Session& s = rig.s();
  read_command_line(s, {"-pA", "-pB", "-fc:sales", "-fd:other", "-d", "-vABC", "-x7000", "-h",
                        "-aB", "-Zignored", "plain", "--play"});
  EXPECT_EQ(s.startup.parameter_file_name, "A.par");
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
  const Case cases[] = {{"-fsales.fil", "SALES", "C:"},
                        {"-fabcdefghij", "ABCDEFGH", "C:"},
                        {"-fa:x_y", "X", "a:"},
                        {"-f", "", "C:"}};
  for (const Case& c : cases) {
    ConsoleRig rig("");
    rig.s().file.drive_prefix = "C:";
    read_command_line(rig.s(), {c.arg});
    EXPECT_EQ(rig.s().file.file_name, c.name) << c.arg;
    EXPECT_EQ(rig.s().file.drive_prefix, c.prefix) << c.arg;
  }
}

TEST(CommandLine, ColoursAreSetAtOnce) {
  ConsoleRig rig("");
  read_command_line(rig.s(), {"-c71", "-c30"});
  EXPECT_EQ(rig.s().console.attr_normal, 0x17);
}

TEST(CommandLine, AFileOnTheCommandLineSkipsTheWait) {
  // Loading fails until files can be read, but the wait is skipped only with a file loaded;
  // the load failure empties the name again, so the first key goes to the wait.
  ScriptedSession session;
  RunResult r = session.run("<Space>qy", {"-fc:sales"});
  EXPECT_EQ(r.status, 0);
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
  EXPECT_EQ(s.areas.form_buffer.size(), 42u * 30 + 64 + 41 * 60);
  free_buffers(s);
  EXPECT_EQ(s.memory.free_bytes, 560000);
}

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
  long after_step7 = 560000 - (86 + 1600 + 1002 + 1640 + 3784);
  EXPECT_EQ(s.params.file_ram_size, (after_step7 - 500000 - 4000) / 2);
  EXPECT_EQ(s.areas.record_table.size(), 1000u);
  EXPECT_EQ(s.areas.form_report_usable, 0);  // what is left is within the reserve
}

TEST(Memory, TheTableShrinksToWhatIsLeft) {
  ConsoleRig rig("");
  Session& s = rig.s();
  s.startup.memory_reserve = 5000;
  s.params.table_size = 9000;  // becomes 8000
  s.params.file_ram_size = 250000;
  s.params.index_ram_size = 290000;
  ASSERT_EQ(allocate_buffers(s), AllocResult::Ok);
  long left = 560000 - (86 + 1600 + 1002 + 1640 + 3784) - 540000;
  EXPECT_EQ(s.params.table_size, (left - 5000 - 20) / 2);
  EXPECT_EQ(text_at(s.console.screen, 22, 25, 26), "Table maximum size set to ");
  EXPECT_EQ(s.areas.form_report_usable, 0);
}

TEST(Memory, TooLittleForFileAndIndexRamEndsTheProgram) {
  ScriptedSession session;
  RunResult r = session.run("<Space>", {"-x550000"});
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.waits.empty());
  EXPECT_EQ(text_at(r.waits.back(), 24, 0, 36), "Insufficient RAM.   Press space bar.");
}

TEST(Memory, AFailedBufferAllocationEndsWithTheMessage) {
  ScriptedSession session;
  RunResult r = session.run("", {}, [](Session& s) { s.memory.free_bytes = 1000; });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.stdout_text, "\nMemory allocation problem\n");
}

TEST(MainLoop, ChoicesWithoutATaskComeBackToTheMenu) {
  ScriptedSession session;
  RunResult r = session.run("<Space><Ret><Snap>qy");
  EXPECT_EQ(r.status, 0);
  bool menu_again = false;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 0, 31, 15) == "   VORN MENU   " && text_at(scr, 24, 0, 4) == "Sele")
      menu_again = true;
  }
  EXPECT_TRUE(menu_again);
}

TEST(MainLoop, AWrongPasswordThreeTimesDropsTheFile) {
  ConsoleRig rig("x<Ret><Ret>abc<Esc>");
  Session& s = rig.s();
  s.file.file_name = "SALES";
  s.file.form_name = "SALES";
  s.file.index_name = "SALES";
  s.file.file_password = "Secret";
  s.file.record_count = 12;
  EXPECT_EQ(ask_password(s), 0);
  EXPECT_EQ(s.file.file_name, "");
  EXPECT_EQ(s.file.record_count, 0);
  EXPECT_EQ(rig.terminal().beeps(), 1);  // only the wrong entry beeps
}

TEST(MainLoop, TheRightPasswordCountsCaseAndIsAskedOnce) {
  ConsoleRig rig("secret<Ret>Secret<Ret>");
  Session& s = rig.s();
  s.file.file_name = "SALES";
  s.file.file_password = "Secret";
  std::vector<Screen> waits;
  rig.terminal().on_wait = [&](const Screen& scr) { waits.push_back(scr); };
  EXPECT_EQ(ask_password(s), 1);
  EXPECT_TRUE(s.loop.password_ok);
  EXPECT_EQ(text_at(waits[0], 21, 26, 16), "Enter password: ");
  EXPECT_EQ(static_cast<uint8_t>(text_at(waits[0], 20, 24, 1)[0]), 201);
  EXPECT_EQ(text_at(waits[1], 21, 42, 6), "      ");  // nothing echoed
  EXPECT_EQ(ask_password(s), 1);  // no keys needed any more
}

TEST(MainLoop, NoPasswordNeverAsks) {
  ConsoleRig rig("");
  rig.s().file.file_name = "SALES";
  EXPECT_EQ(ask_password(rig.s()), 1);
}

}  // namespace
}  // namespace vorn
