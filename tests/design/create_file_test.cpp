// Creating a file from the main menu, end to end: the form designed page by page, the record
// laid out, the index defined, the password, and the files on the disk byte for byte.
#include "design/create_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/stored_bytes.h"
#include "form/form_state.h"
#include "harness/harness.h"
#include "loop_state.h"
#include "session.h"

namespace vorn {
namespace {

using testing::RunResult;
using testing::ScriptedSession;
using testing::text_at;
using namespace testing::stored;

void with_create_task(Session& s) {
  s.tasks[TASK_CREATE] = create_menu;
}

bool screen_has(const Screen& screen, int row, int col, const std::string& text) {
  return text_at(screen, row, col, static_cast<int>(text.size())) == text;
}

bool any_wait_has(const RunResult& r, int row, int col, const std::string& text) {
  for (const Screen& screen : r.waits) {
    if (screen_has(screen, row, col, text)) return true;
  }
  return false;
}

// From the banner to Create/File, the current path, the file name, no existing form.
std::string start_create(const std::string& name) {
  return "<Space>/cf<Ret>" + name + "<Ret>n";
}
// The index dialogue: the offered record limit, the field, the key length, confirmed.
std::string index_on(const std::string& field, const std::string& length) {
  return "<Ret>" + field + "<Ret>" + length + "<Ret>y";
}

TEST(CreateFile, FieldsOfEveryTypeOnTwoPagesAndAnOverlay) {
  const std::string script =
      start_create("SALES") +
      // An overlay before the first field, saved as page 1.
      "ySALES REPORT<F10><Ret>"
      // Page 1: a text field, a numeric field and a calculated field that takes no room.
      "<Down><F7>NAME<Ret>a<Right><Right><F8>10<Ret>Customer name<Ret>"
      "<Ret><F7>PRICE<Ret>n<Right><F8>6<Ret><Ret>"
      "<Ret><F7>TOTAL<Ret>c<F8>0<Ret>PRICE*2<Ret>"
      // Page 2: a numeric field with a pattern and a calculated field stored in the record.
      "<F4><F7>QTY<Ret>n<Right><F8>3<Ret>:1..999<Ret>"
      "<Ret><F7>SUM<Ret>c<F8>8<Ret>QTY*PRICE<Ret>"
      "<F10>" +
      index_on("name", "5") +
      // Save the structure; a password typed twice.
      "<Ret>pw<Ret>pw<Ret>"
      "qy";
  ScriptedSession session;
  int record_size = 0, fields = 0;
  bool password_ok = false;
  std::string loaded;
  RunResult r = session.run(script, {}, with_create_task, [&](Session& s, const Screen& screen) {
    if (screen_has(screen, 24, 0, "Quit VORN")) {
      record_size = s.file.record_size;
      fields = s.file.field_count;
      password_ok = s.loop.password_ok;
      loaded = s.file.file_name;
    }
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(loaded, "SALES");
  EXPECT_EQ(record_size, 30);  // 2 + 10 + 6 + 0 + 3 + 8 = 29, made even
  EXPECT_EQ(fields, 6);
  EXPECT_TRUE(password_ok);

  const std::vector<Field> expected = {
      {1, "NAME", 'A', 0, 4, 6, 4, 10, 2, "Customer name"},
      {1, "PRICE", 'N', 0, 5, 6, 5, 6, 12, ""},
      {1, "TOTAL", 'C', 0, 6, 5, 6, 0, 18, "PRICE*2"},
      {2, "QTY", 'N', 0, 3, 4, 3, 3, 18, ":1..999"},
      {2, "SUM", 'C', 0, 4, 3, 4, 8, 21, "QTY*PRICE"},
  };
  EXPECT_EQ(session.dir().read("SALES.SCN"), form_file_bytes("SALES", expected));
  EXPECT_EQ(session.dir().read("SALES.FIL"), record_file_header(30, "pw"));
  EXPECT_EQ(session.dir().read("SALES.OV1"), overlay_file_bytes({{0, "SALES REPORT"}}));
  EXPECT_FALSE(session.dir().exists("SALES.OV2"));

  // The index header: owner, field 1, 5 characters, 60 entries per block for 1800 records,
  // one (empty) data block, no keys.
  const std::string index = session.dir().read("SALES.NDX");
  ASSERT_GE(index.size(), 18u);
  EXPECT_EQ(index.substr(0, 18),
            zero_padded("SALES", 8) + le16(1) + le16(5) + le16(60) + le16(1) + le16(0));
  EXPECT_EQ(index.size(), 18u + 2 * 60 * 7);

  // The save question showed page 1 with its overlay behind the fields.
  bool asked = false;
  for (const Screen& screen : r.waits) {
    if (!screen_has(screen, 24, 0, "Save the file structure (Y/N)? <Y>")) continue;
    asked = true;
    EXPECT_TRUE(screen_has(screen, 3, 0, "SALES REPORT"));
    EXPECT_TRUE(screen_has(screen, 4, 0, "NAME  [__________]"));
    EXPECT_TRUE(screen_has(screen, 6, 0, "TOTAL[____________]"));
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(any_wait_has(r, 1, 0, "Make a screen overlay (Y/N)? <N>"));
  EXPECT_TRUE(any_wait_has(r, 24, 0,
                           "[Esc Arr Tab Home Ret]   F4:New page  F7:Start name  F9:Edit form  "
                           "F10:Done"));
}

// Field 1 of `size` at row 4 and a second one behind it, indexed on field 1.
std::string two_fields(const std::string& name, int size1, int size2) {
  return start_create(name) + "n" + "<Down><F7>A<Ret>a<F8>" + std::to_string(size1) +
         "<Ret><Ret><Ret><F7>B<Ret>a<F8>" + std::to_string(size2) + "<Ret><Ret><F10>" +
         index_on("1", "1") + "<Ret><Ret><Ret>qy";
}

TEST(CreateFile, RecordSizeIsAtLeast14AndEven) {
  struct Case {
    int size1, size2, record_size;
  };
  const Case cases[] = {{3, 4, 14}, {10, 3, 16}, {20, 20, 42}};
  for (const Case& c : cases) {
    ScriptedSession session;
    RunResult r = session.run(two_fields("R", c.size1, c.size2), {}, with_create_task);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(session.dir().read("R.FIL"), record_file_header(c.record_size, ""))
        << c.size1 << "+" << c.size2;
  }
}

TEST(CreateFile, AFormWithoutFieldsLaysOutA14ByteRecord) {
  // F10 at once; the index then has no field to take, and Esc twice gives up.
  ScriptedSession session;
  int record_size = 0;
  RunResult r = session.run(start_create("EMPTY") + "n<F10><Esc><Esc>qy", {}, with_create_task,
                            [&](Session& s, const Screen& screen) {
                              if (screen_has(screen, 1, 0, "Enter maximum records")) {
                                record_size = s.file.record_size;
                              }
                            });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(record_size, 14);
  EXPECT_FALSE(session.dir().exists("EMPTY.FIL"));
  EXPECT_FALSE(session.dir().exists("EMPTY.SCN"));
}

TEST(CreateFile, ThePasswordMustBeTypedTheSameWayTwice) {
  ScriptedSession session;
  std::string script = start_create("P") + "n<F7>A<Ret>a<F8>4<Ret><Ret><F10>" + index_on("A", "2") +
                       "<Ret>" + "one<Ret>two<Ret>" + "abc<Ret>abc<Ret>" + "qy";
  RunResult r = session.run(script, {}, with_create_task);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(session.dir().read("P.FIL"), record_file_header(14, "abc"));
  // The first question came twice: the answers "one" and "two" differed.
  int asked = 0;
  bool shown = false;
  for (const Screen& screen : r.waits) {
    bool now =
        screen_has(screen, 24, 0, "Enter password (1-8 char's) and <Ret>, or <Ret> for none: ");
    if (now && !shown) ++asked;
    shown = now;
  }
  EXPECT_EQ(asked, 2);
}

TEST(CreateFile, ATableSelectionHeldBeforeIsDroppedWithTheOldFile) {
  ScriptedSession session;
  std::string script = start_create("T") + "n<F7>A<Ret>a<F8>4<Ret><Ret><F10>" + index_on("A", "2") +
                       "<Ret>" + "<Ret><Ret>" + "qy";
  bool held_at_quit = true;
  RunResult r = session.run(
      script, {},
      [](Session& s) {
        with_create_task(s);
        s.loop.table_mode = true;
      },
      [&](Session& s, const Screen& screen) {
        if (screen_has(screen, 24, 0, "Quit VORN")) held_at_quit = s.loop.table_mode;
      });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(session.dir().exists("T.FIL"));
  EXPECT_FALSE(held_at_quit);
}

TEST(CreateFile, AnExistingFormIsContinuedAfterItsLastField) {
  // OLD has a field on page 1 and one on page 2; the new file takes both and adds a third
  // field on page 2, below the last one.
  ScriptedSession session;
  session.dir().write("OLD.SCN",
                      form_file_bytes("OLD", {
                                                 {1, "FIRST", 'A', 0, 4, 6, 4, 5, 2, "h1"},
                                                 {2, "SECOND", 'N', 0, 20, 7, 20, 4, 7, ""},
                                             }));
  const std::string script = "<Space>/cf<Ret>NEW<Ret>y<Ret><Ret>" +
                             std::string("<F7>THIRD<Ret>a<F8>3<Ret>h3<Ret><F10>") +
                             index_on("FIRST", "5") + "<Ret><Ret><Ret>qy";
  RunResult r = session.run(script, {}, with_create_task);
  EXPECT_EQ(r.status, 0);
  bool designer_on_page_2 = false;
  for (const Screen& screen : r.waits) {
    if (screen_has(screen, 1, 0, "Create screen form") && screen_has(screen, 20, 0, "SECOND") &&
        screen.cursor_row == 22 && screen.cursor_col == 0) {
      designer_on_page_2 = true;
    }
  }
  EXPECT_TRUE(designer_on_page_2);
  EXPECT_EQ(session.dir().read("NEW.SCN"),
            form_file_bytes("NEW", {
                                       {1, "FIRST", 'A', 0, 4, 6, 4, 5, 2, "h1"},
                                       {2, "SECOND", 'N', 0, 20, 7, 20, 4, 7, ""},
                                       {2, "THIRD", 'A', 0, 22, 5, 22, 3, 11, "h3"},
                                   }));
  EXPECT_EQ(session.dir().read("NEW.FIL"), record_file_header(14, ""));
}

TEST(CreateFile, TheStatusWordOfADamagedExistingFormIsRestored) {
  ScriptedSession session;
  std::string old = form_file_bytes("OLD", {{1, "ONLY", 'A', 0, 4, 5, 4, 6, 2, ""}});
  old.replace(16, 2, le16(0));       // entry 0: page 0
  old.replace(16 + 26, 2, le16(9));  // and 9 bytes instead of the 2 of the status word
  session.dir().write("OLD.SCN", old);
  const std::string script =
      "<Space>/cf<Ret>NEW<Ret>y<Ret><Ret><F10>" + index_on("ONLY", "6") + "<Ret><Ret><Ret>qy";
  RunResult r = session.run(script, {}, with_create_task);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(session.dir().read("NEW.SCN"),
            form_file_bytes("NEW", {{1, "ONLY", 'A', 0, 4, 5, 4, 6, 2, ""}}));
}

TEST(CreateFile, AFailedSaveCanBeRetriedOnAnotherDisk) {
  // The disk is full at the first save; after "insert new disk" and Ret it has room.
  ScriptedSession session;
  const std::string script = start_create("DISK") + "n<F7>A<Ret>a<F8>4<Ret><Ret><F10>" +
                             index_on("A", "2") + "<Ret><Ret><Ret>" + " <Ret>qy";
  RunResult r = session.run(script, {}, with_create_task, [](Session& s, const Screen& screen) {
    if (screen_has(screen, 24, 0, "Re-enter password: ")) s.dos.faults.write_budget = 0;
    if (screen_has(screen, 1, 0, "Disk error.  Press <Esc>, or insert new disk & press <Ret>:")) {
      s.dos.faults.write_budget = -1;
    }
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(any_wait_has(r, 1, 0, "Disk error.  Press <Esc>, or insert new disk & press <Ret>:"));
  EXPECT_EQ(session.dir().read("DISK.FIL"), record_file_header(14, ""));
}

TEST(CreateFile, GivingUpAfterAFailedSaveLeavesNoActiveFile) {
  ScriptedSession session;
  std::string active = "?";
  const std::string script = start_create("DISK") + "n<F7>A<Ret>a<F8>4<Ret><Ret><F10>" +
                             index_on("A", "2") + "<Ret><Ret><Ret>" + " <Esc>qy";
  RunResult r = session.run(script, {}, with_create_task, [&](Session& s, const Screen& screen) {
    if (screen_has(screen, 24, 0, "Re-enter password: ")) s.dos.faults.write_budget = 0;
    if (screen_has(screen, 24, 0, "Quit VORN")) active = s.file.file_name;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(active, "");
  EXPECT_FALSE(session.dir().exists("DISK.FIL"));
}

TEST(CreateFile, EditFormFromTheDesignerMayDeleteFields) {
  // Two fields, then F9: the editor starts at the last field, which D deletes; F10 ends the
  // editor and F10 the form.
  ScriptedSession session;
  const std::string script = start_create("ED") + "n<Down><F7>KEEP<Ret>a<F8>4<Ret>k<Ret>" +
                             "<Ret><F7>DROP<Ret>a<F8>6<Ret>d<Ret>" + "<F9><F9>d<F10><F10>" +
                             index_on("KEEP", "4") + "<Ret><Ret><Ret>qy";
  RunResult r = session.run(script, {}, with_create_task);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(any_wait_has(r, 24, 0, "[Esc]  D:Delete  I:Insert  M:Move  R:Redo: "));
  EXPECT_EQ(session.dir().read("ED.SCN"),
            form_file_bytes("ED", {{1, "KEEP", 'A', 0, 4, 4, 4, 4, 2, "k"}}));
  EXPECT_EQ(session.dir().read("ED.FIL"), record_file_header(14, ""));
}

TEST(CreateFile, EscTwiceAbandonsTheDesign) {
  // Esc at the data mark drops the field being defined; then Esc twice in the designer.
  ScriptedSession session;
  std::string active = "?";
  RunResult r = session.run(start_create("GONE") + "n<F7>A<Ret>a<Esc>n<Esc><Esc>qy", {},
                            with_create_task, [&](Session& s, const Screen& screen) {
                              if (screen_has(screen, 24, 0, "Quit VORN")) active = s.file.file_name;
                            });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(active, "");
  EXPECT_TRUE(any_wait_has(r, 24, 0, "Press <Esc> again to abort current operation."));
  EXPECT_FALSE(session.dir().exists("GONE.SCN"));
}

}  // namespace
}  // namespace vorn
