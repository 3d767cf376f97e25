// The Select task: choosing the file, the screen form and the index, the update modes and the
// debug toggle, on data files written byte by byte.
#include "frame/select.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/picker.h"
#include "frame/main_loop.h"
#include "frame/started_rig.h"
#include "frame/startup.h"
#include "frame/stored_files.h"
#include "harness/harness.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/file_names.h"

namespace vorn {
namespace {

using testing::ConsoleRig;
using testing::form_file;
using testing::record_file;
using testing::RunResult;
using testing::ScriptedSession;
using testing::TempDir;
using testing::text_at;
using testing::write_data_file;

// The started session, optionally with a file loaded.
struct SelectRig : testing::StartedRig {
  using StartedRig::StartedRig;
  // The file, its form and its index share one name here, and the names are set before
  // build_file_paths so that the paths belong to them when the file is loaded. ASSERT_EQ can be
  // used because the method returns void; on failure it ends this method, not the test that called
  // it.
  void load(const std::string& name) {
    Session& s = rig.s();
    s.file.file_name = s.file.form_name = s.file.index_name = name;
    build_file_paths(s);
    ASSERT_EQ(load_active_file(s), 1);
  }
};

// The two files hold 1 and 4 records, so the count on the menu line tells which one was loaded,
// apart from the name kept in the session.
TEST(SelectFile, ThroughTheMenuLoadsThePickedFile) {
  ScriptedSession session;
  std::filesystem::create_directory(session.dir().path() + "/DATA");
  write_data_file(session.dir(), "ALPHA", 1, "", "DATA");
  write_data_file(session.dir(), "SALES", 4, "", "DATA");
  std::string file, form, record_path, data_path;
  // Select, File; the path DATA; Right to the second name; Ret.
  RunResult r = session.run("<Space><Ret>DATA<Ret><Right><Ret><Snap>qy", {}, {},
                            [&](Session& s, const Screen&) {
                              // The callback overwrites these at each wait, so the checks below
                              // see the state at the last one.
                              file = s.file.file_name;
                              form = s.file.form_name;
                              record_path = s.file.record_file_path;
                              data_path = s.startup.data_path;
                            });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file, "SALES");
  EXPECT_EQ(form, "SALES");
  // The record path is just the drive prefix and the name; the directory DATA is kept apart from
  // it in data_path.
  EXPECT_EQ(record_path, "C:SALES.fil");
  EXPECT_EQ(data_path, "C:\\DATA");
  // The screens are searched for by content, so the test does not depend on how many waits come
  // before each one.
  bool title = false, listed = false, menu = false;
  for (const Screen& scr : r.waits) {
    if (text_at(scr, 0, 31, 15) == "  SELECT FILE  ") title = true;
    // Names in the picker stand 12 columns apart: ALPHA takes 5, 7 blanks follow, and SALES ends
    // the 17 columns compared.
    if (text_at(scr, 3, 0, 17) == "ALPHA       SALES") listed = true;
    if (text_at(scr, 1, 0, 26) == "Records (File/Index): 4/0.") menu = true;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(menu);
}

// Ret accepts the path and Esc leaves the picker. The task returns 0, yet the loaded file and its
// accepted password must both survive, since no other file took its place.
TEST(SelectFile, EscapingFromThePickerLeavesTheActiveFile) {
  SelectRig r("<Ret><Esc><Ret>");
  write_data_file(r.dir(), "SALES", 2);
  write_data_file(r.dir(), "OTHER", 2);
  r.load("SALES");
  // Batch mode 5 with index_each_record off is set beforehand so that the return to normal mode
  // shows up in both fields.
  r.s().loop.index_update_mode = 5;
  r.s().loop.index_each_record = false;
  r.s().loop.password_ok = true;
  EXPECT_EQ(select_task(r.s(), '1'), 0);
  EXPECT_EQ(r.s().file.file_name, "SALES");
  EXPECT_TRUE(r.s().loop.password_ok);
  // The path step succeeded, so the update mode is back to normal.
  EXPECT_EQ(r.s().loop.index_update_mode, 1);
  EXPECT_TRUE(r.s().loop.index_each_record);
}

// The name is taken from the picker before loading fails, so the task has to undo it: name and
// path are emptied and the password has to be given again for whatever file comes next.
TEST(SelectFile, AFileThatCannotBeLoadedLeavesNoFile) {
  SelectRig r("<Ret><Ret><Space>");
  r.dir().write("BROKEN.FIL", record_file(1, 1));  // no form
  r.s().loop.password_ok = true;
  EXPECT_EQ(select_task(r.s(), '1'), 0);
  EXPECT_EQ(r.s().file.file_name, "");
  EXPECT_EQ(r.s().file.record_file_path, "");
  EXPECT_FALSE(r.s().loop.password_ok);
  // With no file left, the current task is set to TASK_QUIT as well.
  EXPECT_EQ(r.s().loop.current_task, TASK_QUIT);
}

// Function '3' is the screen form and '4' the index. Each call gets its own rig, with one Space to
// answer the message.
TEST(SelectScreen, NeedsAFile) {
  SelectRig r("<Space>");
  EXPECT_EQ(select_task(r.s(), '3'), 0);
  EXPECT_TRUE(r.shown(1, 0, "Select a file first.  Press space bar."));
  SelectRig i("<Space>");
  EXPECT_EQ(select_task(i.s(), '4'), 0);
  // The text is compared over its own length, so this checks the beginning of the line and leaves
  // the rest open.
  EXPECT_TRUE(i.shown(1, 0, "Select a file first. "));
}

// The picker opens on SALES, and Right moves to SALESF. That form was written for the file SALES,
// so it is accepted, and its path is rebuilt from the drive prefix and the new name.
TEST(SelectScreen, ThePickedFormBecomesTheActiveScreen) {
  SelectRig r("<Right><Ret><Space>");
  write_data_file(r.dir(), "SALES", 2);
  r.dir().write("SALESF.SCN", form_file("SALES"));
  r.load("SALES");
  EXPECT_EQ(select_task(r.s(), '3'), 1);
  EXPECT_EQ(r.s().file.form_name, "SALESF");
  EXPECT_EQ(r.s().file.form_file_path, "C:SALESF.scn");
  EXPECT_TRUE(r.shown(0, 31, " SELECT SCREEN "));
  EXPECT_TRUE(r.shown(1, 0, "Active screen is <SALESF>.  Press space bar."));
}

// OTHER comes first in the picker, so Ret alone picks it. One Space answers the refusal and the
// other the closing message; the result is still 1, because the file's own form becomes active.
TEST(SelectScreen, AFormOfAnotherFileFallsBackOnTheFilesOwn) {
  SelectRig r("<Ret><Space><Space>");
  write_data_file(r.dir(), "SALES", 2);
  r.dir().write("OTHER.SCN", form_file("OTHER"));
  r.load("SALES");
  EXPECT_EQ(select_task(r.s(), '3'), 1);
  EXPECT_EQ(r.s().file.form_name, "SALES");
  EXPECT_TRUE(r.shown(24, 0, "Screen is not for active file."));
  EXPECT_TRUE(r.shown(1, 0, "Active screen is <SALES>. "));
}

TEST(SelectScreen, NoNameTakesTheFilesOwnForm) {
  SelectRig r("<Esc><Ret><Space>");
  write_data_file(r.dir(), "SALES", 2);
  r.dir().write("SALESF.SCN", form_file("SALES"));
  r.load("SALES");
  // Starting from SALESF makes the return to the file's own form visible; with SALES already
  // active the check would pass without any change.
  r.s().file.form_name = "SALESF";
  EXPECT_EQ(select_task(r.s(), '3'), 1);
  EXPECT_EQ(r.s().file.form_name, "SALES");
}

// The index files are empty, so the choice works from their names alone, and a result of 1 does
// not mean that an index has been read.
TEST(SelectIndex, TheChosenIndexGetsItsPath) {
  SelectRig r("<Right><Ret>");
  write_data_file(r.dir(), "SALES", 2);
  r.dir().write("BYDATE.NDX", "");
  r.dir().write("BYNAME.NDX", "");
  r.load("SALES");
  r.s().file.drive_prefix = "C:";
  EXPECT_EQ(select_index(r.s()), 1);
  EXPECT_EQ(r.s().file.index_name, "BYNAME");
  EXPECT_EQ(r.s().file.index_file_path, "C:BYNAME.ndx");
  EXPECT_TRUE(r.shown(0, 31, " SELECT INDEX  "));
}

// One key script serves both calls: the first uses Space, the name and Ret, the second Space and
// Esc. The typed name is turned into capitals and accepted although no such file exists.
TEST(SelectIndex, WithoutIndexFilesTheNameCanBeTypedOrNone) {
  SelectRig r("<Space>bydate<Ret><Space><Esc>");
  EXPECT_EQ(select_index(r.s()), 1);
  EXPECT_EQ(r.s().file.index_name, "BYDATE");
  EXPECT_TRUE(r.shown(19, 0, "No files. "));
  // A name that neither call could produce shows that Esc leaves the old one untouched and returns
  // 0.
  r.s().file.index_name = "KEEP";
  EXPECT_EQ(select_index(r.s()), 0);
  EXPECT_EQ(r.s().file.index_name, "KEEP");
}

// The update modes: the keys typed, the modes they leave, and whether the file update mode was
// asked for.
TEST(UpdateModes, PromptsAndLimits) {
  // Here beeps counts the entries refused as out of range.
  struct Case {
    const char* keys;
    int index_mode;
    int file_mode;
    bool asked_file_mode;
    int beeps;
  };
  // The fifth row, traced: 1 is taken as the index mode, then 0 and 100 both fall outside 1-99 and
  // beep, and 99 becomes the file mode. An empty entry or Esc keeps the current value, 1 for the
  // index and 20 for the file.
  const Case cases[] = {
      {"<Ret><Ret>", 1, 20, true, 0},
      {"<Ret>30<Ret>", 1, 30, true, 0},
      {"100<Ret>5<Ret>", 5, 20, false, 1},  // batch: no file update question
      {"0<Ret>", 0, 20, false, 0},          // none
      {"1<Ret>0<Ret>100<Ret>99<Ret>", 1, 99, true, 2},
      {"-1<Ret><Esc><Ret>", 1, 20, true, 1},
      // Esc leaves a question without taking what was typed before it.
      {"5<Esc><Ret>", 1, 20, true, 0},
      {"<Ret>50<Esc>", 1, 20, true, 0},
  };
  for (const Case& c : cases) {
    SelectRig r(c.keys);
    // The result is 1 even in the rows where Esc or Ret changed nothing.
    EXPECT_EQ(select_task(r.s(), '5'), 1) << c.keys;
    EXPECT_EQ(r.s().loop.index_update_mode, c.index_mode) << c.keys;
    // This flag has to agree with the mode: it is on for mode 1 and off for none (0) and for batch
    // (5).
    EXPECT_EQ(r.s().loop.index_each_record, c.index_mode == 1) << c.keys;
    EXPECT_EQ(r.s().loop.file_update_mode, c.file_mode) << c.keys;
    EXPECT_EQ(r.shown(1, 0, "New file update mode (1-99): "), c.asked_file_mode) << c.keys;
    EXPECT_EQ(r.rig.terminal().beeps(), c.beeps) << c.keys;
    // The question line and the status line must both be blank again when the task ends.
    EXPECT_EQ(text_at(r.screen(), 1, 0, 10), "          ") << c.keys;
    EXPECT_EQ(text_at(r.screen(), 24, 0, 10), "          ") << c.keys;
  }
}

TEST(UpdateModes, TheLinesShowTheCurrentModes) {
  SelectRig r("<Ret><Ret>");
  // A file mode of 1 brings out the singular "1 record."; the second rig below uses 20 for the
  // plural.
  r.s().loop.file_update_mode = 1;
  select_task(r.s(), '5');
  ASSERT_EQ(r.waits.size(), 2u);
  EXPECT_EQ(text_at(r.waits[0], 24, 0, 36), "Updates index after adding 1 record.");
  EXPECT_EQ(text_at(r.waits[0], 1, 0, 54),
            "New index update mode (0:None  1:Normal  2-99:Batch): ");
  EXPECT_EQ(text_at(r.waits[1], 24, 0, 42), "Updates file header after adding 1 record.");
  SelectRig b("<Ret>");
  // The flag is switched off along with the mode so that the two agree as the task would leave
  // them. A single Ret is enough, since batch mode asks no second question.
  b.s().loop.index_update_mode = 20;
  b.s().loop.index_each_record = false;
  select_task(b.s(), '5');
  EXPECT_EQ(text_at(b.waits[0], 24, 0, 38), "Updates index after adding 20 records.");
}

TEST(Debug, CtrlDTogglesTheDebugMessages) {
  ScriptedSession session;
  RunResult r = session.run("<Space><C-D><Space><C-D><Space>qy");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> shown;
  for (const Screen& scr : r.waits) {
    std::string t = text_at(scr, 24, 0, 11);
    // Finding the text at position 0 means the line starts with it. The state word is padded to
    // three characters, so both messages fill the same 11 columns.
    if (t.rfind("Debug ", 0) == 0) shown.push_back(t);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Debug ON . ", "Debug OFF. "}));
}

// The settings are first given values unlike the expected ones, so each check shows a real change.
TEST(SelectTask, EveryFunctionClearsTheHeldSettings) {
  SelectRig r("<Space>");
  r.s().loop.table_mode = true;
  r.s().loop.output_running = true;
  r.s().menu.menu_drawn = true;
  r.s().form.current_page = 3;
  // This is the number 4, the code of Ctrl-D, and not the character '4' that chooses the index.
  // Even the debug toggle, which needs no file, clears the held settings.
  select_task(r.s(), 4);
  EXPECT_FALSE(r.s().loop.table_mode);
  EXPECT_FALSE(r.s().loop.output_running);
  EXPECT_FALSE(r.s().menu.menu_drawn);
  EXPECT_EQ(r.s().form.current_page, 0);
  EXPECT_TRUE(r.s().startup.debug_mode);
}

// New sizes activated from the menu (P without a file) run the autoload again; the file it
// loads is a new loading and asks for its password before the menu offers its tasks.
TEST(SelectParameters, AFileLoadedByTheActivationAsksForItsPassword) {
  ScriptedSession session;
  session.dir().write("SALES.FIL", record_file(2, 2, "pw"));
  session.dir().write("SALES.SCN", form_file("SALES"));
  bool password_box = false, menu_with_file = false;
  // The password counts as accepted from the outset, so the box can appear only if the new loading
  // withdraws that.
  RunResult r = session.run(
      "<Space>p2900<Ret>0<Ret><Ret>ypw<Ret>qy", {}, [](Session& s) { s.loop.password_ok = true; },
      [&](Session& s, const Screen& scr) {
        // The autoload file is written once the parameter box is on screen. Start-up therefore
        // finds none, and the file can come only from the second autoload.
        if (text_at(scr, 0, 31, 15) == "PARAMETER  FILE")
          session.dir().write("file.def", "C:\\ SALES");
        if (text_at(scr, 21, 26, 16) == "Enter password: ") password_box = true;
        if (text_at(scr, 1, 0, 26) == "Records (File/Index): 2/0.") {
          menu_with_file = true;
          // By the time the menu shows the file's 2 records, the password must have been accepted.
          EXPECT_TRUE(s.loop.password_ok);
        }
      });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(password_box);
  EXPECT_TRUE(menu_with_file);
}

}  // namespace
}  // namespace vorn
