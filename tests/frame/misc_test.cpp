// The Misc. menu: the dispatch and its redraw rule, the RAM usage line, the autoload file and
// the DOS command prompt.
#include "frame/misc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "frame/pack_fixture.h"
#include "frame/started_rig.h"
#include "frame/stored_files.h"
#include "harness/harness.h"
#include "harness/session_setup.h"
#include "session.h"
#include "storage/active_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::row_text;
using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;

// The first wait whose screen shows `text` at (row, col), or -1.
int wait_showing(const RunResult& r, int row, int col, const std::string& text, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < r.waits.size(); ++i) {
    if (text_at(r.waits[i], row, col, static_cast<int>(text.size())) == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string screen_text(const Screen& screen) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) out += row_text(screen, row) + "\n";
  return out;
}

// Misc., Edit screen, ended with F10 and either answer: the menu comes back drawn afresh, with
// nothing of the page editor around the kept submenu.
TEST(MiscMenu, EditScreenEndsOnAFreshlyDrawnMenu) {
  for (const char* answer : {"n", "y<Ret> "}) {
    SCOPED_TRACE(answer);
    ScriptedSession session;
    testing::write_data_file(session.dir(), "SALES", 3);
    RunResult r = session.run(std::string("/me<F10>") + answer + "<Snap>qy", {"-fsales"});
    // The wait after the page editor ended: the Misc. submenu again, Edit screen highlighted.
    int at = wait_showing(r, 24, 0, "Modify the current screen form");
    ASSERT_GE(at, 0) << screen_text(r.final_screen);
    const Screen& menu = r.waits[static_cast<size_t>(at)];
    EXPECT_EQ(text_at(menu, 0, 31, 15), "   VORN MENU   ");
    EXPECT_EQ(text_at(menu, 1, 0, 24), "Records (File/Index): 3/");
    std::string all = screen_text(menu);
    EXPECT_EQ(all.find("Save form"), std::string::npos) << all;
    EXPECT_EQ(all.find("NAME"), std::string::npos) << all;
    EXPECT_EQ(all.find("MODIFY FORM"), std::string::npos) << all;
  }
}

// SALES (three records, an empty index) loaded in a started session over `keys`.
struct LoadedRig : testing::StartedRig {
  explicit LoadedRig(const std::string& keys) : StartedRig(keys) {
    testing::write_data_file(dir(), "SALES", 3);
    dir().write("SALES.NDX", testing::empty_name_index("SALES", 10));
    testing::name_active_file(s(), "SALES");
    EXPECT_EQ(load_active_file(s()), 1);
  }
};

// Every choice starts on no form page; all but RAM Usage have the menu drawn again.
TEST(MiscMenu, DispatchAndTheRedrawRule) {
  struct Case {
    int choice;
    const char* keys;
    int result;
  };
  const Case cases[] = {
      {'1', "", 1},        // RAM Usage
      {'2', "n", 1},       // Autoload, answered N without an autoload file
      {'3', "<Ret>", 1},   // DOS Commands, left at once
      {'4', "<F10>n", 1},  // Edit screen, left without saving
      {'5', " ", 0},       // Pack file: no deleted records
      {'6', "<Esc>", 0},   // Set printer, left at its name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.choice));
    LoadedRig rig(c.keys);
    rig.s().menu.menu_drawn = true;
    rig.s().form.current_page = 2;
    EXPECT_EQ(misc_task(rig.s(), c.choice), c.result);
    EXPECT_EQ(rig.s().menu.menu_drawn, c.choice == '1');
    EXPECT_EQ(rig.s().form.current_page, 0);
    EXPECT_EQ(rig.s().file.file_name, "SALES");
  }
}

TEST(MiscMenu, RamUsageTwiceRewritesOnlyRow22) {
  ScriptedSession session;
  testing::write_data_file(session.dir(), "SALES", 3);
  session.dir().write("SALES.NDX", testing::empty_name_index("SALES", 10));
  RunResult r = session.run("/mrrqy", {"-fsales"});
  // The waits: the menu, '/', the Misc. submenu, after the first and after the second line.
  ASSERT_GE(r.waits.size(), 5u);
  const Screen& before = r.waits[2];
  ASSERT_EQ(text_at(before, 5, 58, 9), "RAM Usage");
  const std::string line =
      "Min/Set: File=62/65000 Index=382/65000.  [Max=130000].   (Table Max=1000)";
  for (size_t w : {3u, 4u}) {
    for (int row = 0; row < kScreenRows; ++row) {
      if (row == 22) continue;
      EXPECT_EQ(row_text(r.waits[w], row), row_text(before, row)) << "wait " << w << " row " << row;
    }
    EXPECT_EQ(row_text(r.waits[w], 22), line + std::string(80 - line.size(), ' '));
    EXPECT_EQ(r.waits[w].cursor_row, before.cursor_row);
    EXPECT_EQ(r.waits[w].cursor_col, before.cursor_col);
  }
  EXPECT_EQ(row_text(before, 22), std::string(80, ' '));
}

// The autoload file for SALES with the form SALESF in D:\DATA.
struct AutoloadRig : testing::StartedRig {
  explicit AutoloadRig(const std::string& keys) : StartedRig(keys) {
    fs::create_directories(dir().path() + "/d/DATA");
    s().dos.mount('D', dir().path() + "/d");
    s().startup.data_path = "D:\\DATA";
    s().file.drive_prefix = "D:";
    s().file.file_name = "SALES";
    s().file.form_name = "SALESF";
  }
};

TEST(Autoload, WritesTheThreeWordsWithoutALineEnd) {
  for (const char* keys : {"<Ret>", "y", "Y"}) {
    SCOPED_TRACE(keys);
    AutoloadRig rig(keys);
    rig.dir().write("FILE.DEF", "C:\\OLD OTHER OTHER and more");
    set_autoload(rig.s());
    EXPECT_TRUE(rig.shown(1, 0, "Set <SALES> as autoload file (Y/N)? <Y>"));
    EXPECT_EQ(rig.dir().read("FILE.DEF"), "D:\\DATA SALES SALESF");
  }
}

TEST(Autoload, AnswersOtherThanYesOfferToDeleteAnExistingFile) {
  struct Case {
    const char* keys;
    bool exists_before;
    bool asked;
    bool exists_after;
  };
  const Case cases[] = {
      {"n", false, false, false}, {"<Esc>", false, false, false}, {"ny", true, true, false},
      {"nn", true, true, true},   {"n<Ret>", true, true, true},   {"<Esc>y", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    AutoloadRig rig(c.keys);
    if (c.exists_before) rig.dir().write("FILE.DEF", "C:\\ SALES SALES");
    set_autoload(rig.s());
    EXPECT_EQ(rig.shown(1, 0, "Delete existing autoload file (Y/N)? <N>"), c.asked);
    // N without an autoload file asks nothing more: only the first question waited.
    if (!c.asked) {
      EXPECT_EQ(rig.waits.size(), 1u);
    }
    EXPECT_EQ(rig.dir().exists("FILE.DEF"), c.exists_after);
    if (c.exists_after) {
      EXPECT_EQ(rig.dir().read("FILE.DEF"), "C:\\ SALES SALES");
    }
  }
}

TEST(Autoload, AFailedWriteSaysSoAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    FaultPlan faults;
    const char* keys;
  };
  FaultPlan read_only, full, broken;
  read_only.read_only = true;
  full.write_budget = 5;
  broken.fail_renames = true;
  const Case cases[] = {{"read-only directory", read_only, "<Ret>  "},
                        {"full disk", full, "<Ret> "},
                        {"rename fails", broken, "<Ret>  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoloadRig rig(c.keys);
    rig.dir().write("FILE.DEF", "C:\\ OLD OLD");
    rig.s().dos.faults = c.faults;
    set_autoload(rig.s());
    EXPECT_TRUE(rig.shown(1, 0, "Error creating <file.def>.  Press space bar."));
    EXPECT_EQ(rig.dir().read("FILE.DEF"), "C:\\ OLD OLD");
  }
}

TEST(Autoload, AFailedDeleteSaysSo) {
  AutoloadRig rig("ny  ");
  rig.dir().write("FILE.DEF", "C:\\ OLD OLD");
  rig.s().dos.faults.read_only = true;
  set_autoload(rig.s());
  EXPECT_TRUE(rig.shown(1, 0, "Error deleting <file.def>.  Press space bar."));
  EXPECT_EQ(rig.dir().read("FILE.DEF"), "C:\\ OLD OLD");
}

// Written through the menu, the autoload file loads the file at the next start.
TEST(Autoload, TheNextStartLoadsTheFile) {
  ScriptedSession session;
  testing::write_data_file(session.dir(), "SALES", 3);
  ASSERT_EQ(session.run("/ma<Ret>qy", {"-fsales"}).status, 0);
  EXPECT_EQ(session.dir().read("FILE.DEF"), "C:\\ SALES SALES");
  std::string loaded;
  RunResult r = session.run("qy", {}, {}, [&](Session& s, const Screen&) {
    if (loaded.empty()) loaded = s.file.file_name;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(loaded, "SALES");
}

TEST(DosCommands, RunInTheCurrentDirectoryAndReportAFailure) {
  testing::StartedRig rig("pwd > where.txt<Ret>exit 3<Ret>echo two >> where.txt<Ret><Ret>");
  fs::create_directory(rig.dir().path() + "/SUB");
  ASSERT_TRUE(rig.s().dos.change_dir("C:\\SUB"));
  rig.s().console.screen_title = "   VORN MENU   ";
  draw_frame(rig.s());
  EXPECT_EQ(dos_commands(rig.s()), 1);
  EXPECT_EQ(rig.dir().read("SUB/where.txt"),
            fs::canonical(rig.dir().path() + "/SUB").string() + "\ntwo\n");
  // The waits for the first key of a line: the first prompt, then one after each command.
  const std::string prompt = "Enter command: ";
  std::vector<Screen> fresh;
  for (const Screen& w : rig.waits) {
    if (row_text(w, 24) == prompt + std::string(80 - prompt.size(), ' ')) fresh.push_back(w);
  }
  ASSERT_EQ(fresh.size(), 4u);
  for (size_t w = 1; w < 4; ++w) {
    const Screen& after = fresh[w];
    EXPECT_EQ(after.cursor_row, 24);
    EXPECT_EQ(after.cursor_col, 15);
    std::string first = w == 2 ? "Disk op Error 3" : "";
    EXPECT_EQ(row_text(after, 0), first + std::string(80 - first.size(), ' ')) << w;
    for (int row = 1; row < 23; ++row) EXPECT_EQ(row_text(after, row), std::string(80, ' '));
    // Row 23 holds only the Num Lock indicator that every key wait shows.
    EXPECT_EQ(text_at(after, 23, 0, 76), std::string(76, ' '));
  }
  // Left with an empty line: the cursor is hidden again.
  EXPECT_FALSE(rig.s().console.screen.cursor_visible());
}

TEST(DosCommands, ACurrentDirectoryThatHasGoneRunsNothing) {
  // The first command fails in the directory that is gone; after it the names are looked up
  // afresh, and the directory no longer resolves at all.
  testing::StartedRig rig("true<Ret>echo ran > where.txt<Ret><Ret>");
  fs::create_directory(rig.dir().path() + "/SUB");
  ASSERT_TRUE(rig.s().dos.change_dir("C:\\SUB"));
  fs::remove(rig.dir().path() + "/SUB");
  draw_frame(rig.s());
  EXPECT_EQ(dos_commands(rig.s()), 1);
  EXPECT_FALSE(fs::exists(rig.dir().path() + "/where.txt"));
  const bool ran_elsewhere = fs::exists("where.txt");
  if (ran_elsewhere) fs::remove("where.txt");
  EXPECT_FALSE(ran_elsewhere);
  int said = 0;
  for (const Screen& w : rig.waits) said += row_text(w, 0).rfind("Disk op Error -1", 0) == 0;
  EXPECT_GE(said, 2);
}

TEST(DosCommands, AnEmptyLineGoesBackToTheSubmenuDrawnAgain) {
  for (const char* leave : {"<Ret>", "<Esc>"}) {
    SCOPED_TRACE(leave);
    ScriptedSession session;
    testing::write_data_file(session.dir(), "SALES", 3);
    RunResult r = session.run(std::string("/md") + leave + "qy", {"-fsales"});
    int at = wait_showing(r, 24, 0, "Allows the use of DOS commands", 3);
    ASSERT_GE(at, 0);
    const Screen& menu = r.waits[static_cast<size_t>(at)];
    EXPECT_EQ(text_at(menu, 0, 31, 15), "   VORN MENU   ");
    EXPECT_EQ(text_at(menu, 3, 57, 5), "Misc.");
    EXPECT_EQ(text_at(menu, 7, 58, 12), "DOS Commands");
  }
}

}  // namespace
}  // namespace vorn
