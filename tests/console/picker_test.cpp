// The file picker: the drive/path dialogue, the file list, the highlight over it and the typed
// name, driven through key scripts on a bare session.
#include "console/picker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "frame/started_rig.h"
#include "frame/startup.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn {
namespace {

using testing::attr_at;
using testing::ConsoleRig;
using testing::TempDir;
using testing::text_at;

struct PickerRig : testing::StartedRig {
  using StartedRig::StartedRig;
  void mkdir(const std::string& name) {
    std::filesystem::create_directory(dir().path() + "/" + name);
  }
};

// Seven files, one with a character that is not part of a base name; other kinds of file and a
// directory with the extension are not listed.
void write_seven(const TempDir& dir) {
  for (const char* name : {"AB-C.FIL", "BETA.FIL", "CAT.FIL", "DOG.FIL", "EMU.FIL", "FOX.FIL",
                           "gnu.fil", "NOTE.TXT"}) {
    dir.write(name, "x");
  }
  std::filesystem::create_directory(dir.path() + "/SUB.FIL");
}

TEST(ListFiles, SixNamesToARowTwelveColumnsApart) {
  PickerRig p("");
  write_seven(p.dir());
  EXPECT_EQ(list_files(p.s(), "C:\\", "fil"), 1);
  EXPECT_EQ(text_at(p.screen(), 3, 0, 72),
            "AB-C        BETA        CAT         DOG         EMU         FOX         ");
  EXPECT_EQ(text_at(p.screen(), 4, 0, 12), "GNU         ");
  ASSERT_EQ(name_list_count(p.s()), 7);
  EXPECT_EQ(name_list_entry(p.s(), 0), "AB-C    ");
  // The stored entry: 8 characters padded with blanks, then NUL bytes; the next entry ends it.
  const uint8_t* e = p.s().areas.edit_buffer.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e), 10), std::string("AB-C    \0\0", 10));
  EXPECT_EQ(e[70], 0);
}

TEST(ListFiles, NoFilesSaysSoAndWaits) {
  PickerRig p("<Space>");
  p.s().areas.edit_buffer[0] = 'X';  // an old list is emptied
  EXPECT_EQ(list_files(p.s(), "C:\\", "fil"), 0);
  ASSERT_EQ(p.waits.size(), 1u);
  EXPECT_EQ(text_at(p.waits[0], 19, 0, 27), "No files.  Press space bar.");
  EXPECT_EQ(name_list_count(p.s()), 0);
}

TEST(ListFiles, AtMost120NamesAndTheRuleBelowStays) {
  PickerRig p("");
  for (int i = 0; i < 125; ++i) p.dir().write("F" + std::to_string(1000 + i) + ".FIL", "");
  p.s().console.cursor_row = 23;
  p.s().console.cursor_col = 0;
  draw_rule(p.s());
  EXPECT_EQ(list_files(p.s(), "C:\\", "fil"), 1);
  EXPECT_EQ(name_list_count(p.s()), 120);
  EXPECT_EQ(text_at(p.screen(), 22, 60, 5), "F1119");
  EXPECT_EQ(text_at(p.screen(), 23, 0, 3), "---");
}

// Where the highlight ends and what is returned, from the first of the seven names.
TEST(PickName, KeysMoveTheHighlight) {
  struct Case {
    const char* keys;
    int chosen;
    int beeps;
  };
  const Case cases[] = {
      {"<Ret>", 0, 0},
      {"<Right><Ret>", 1, 0},
      {"<Tab><Space><Ret>", 2, 0},
      {"<Left><Ret>", 6, 0},         // before the first comes the last
      {"<Left><Right><Ret>", 0, 0},  // after the last the first
      {"<Down><Ret>", 6, 0},         // the seventh lies below the first
      {"<Right><Down><Ret>", 1, 0},  // nothing below the second
      {"<Down><Up><Ret>", 0, 0},
      {"<Up><Ret>", 0, 0},  // nothing above the first row
      {"MPx<Ret>", 0, 3},   // arrow codes count only as extended keys
      {"<Esc>", -1, 0},
  };
  for (const Case& c : cases) {
    PickerRig p(c.keys);
    write_seven(p.dir());
    list_files(p.s(), "C:\\", "fil");
    EXPECT_EQ(pick_name(p.s()), c.chosen) << c.keys;
    EXPECT_EQ(p.rig.terminal().beeps(), c.beeps) << c.keys;
  }
}

TEST(PickName, HighlightAndHelpLine) {
  PickerRig p("<Right><Esc>");
  write_seven(p.dir());
  list_files(p.s(), "C:\\", "fil");
  EXPECT_EQ(pick_name(p.s()), -1);
  ASSERT_EQ(p.waits.size(), 2u);
  EXPECT_EQ(text_at(p.waits[0], 24, 0, 47), "[Tab  SP  -->  <--]  Ret=select  ESC=type name.");
  EXPECT_EQ(attr_at(p.waits[0], 3, 0), 112);
  EXPECT_EQ(attr_at(p.waits[0], 3, 12), 7);
  EXPECT_EQ(attr_at(p.waits[1], 3, 0), 7);
  EXPECT_EQ(attr_at(p.waits[1], 3, 12), 112);
  EXPECT_TRUE(p.s().console.keep_cursor_hidden);
  // Esc takes the highlight away, clears the help line and empties the list.
  EXPECT_EQ(attr_at(p.screen(), 3, 12), 7);
  EXPECT_EQ(text_at(p.screen(), 24, 0, 5), "     ");
  EXPECT_EQ(name_list_count(p.s()), 0);
}

TEST(PickName, OneEntryHasNoMovingKeysOnTheHelpLine) {
  PickerRig p("<Ret>");
  p.dir().write("ONLY.FIL", "");
  list_files(p.s(), "C:\\", "fil");
  EXPECT_EQ(pick_name(p.s()), 0);
  EXPECT_EQ(text_at(p.waits[0], 24, 0, 27), "Ret=select  ESC=type name. ");
}

TEST(EnterName, APickedNameStopsAtTheFirstOtherCharacter) {
  PickerRig p("<Ret>");
  write_seven(p.dir());
  list_files(p.s(), "C:\\", "fil");
  std::string name;
  EXPECT_EQ(enter_name(p.s(), name), 2);
  EXPECT_EQ(name, "AB");
  EXPECT_FALSE(p.s().console.keep_cursor_hidden);
  EXPECT_EQ(text_at(p.screen(), 24, 0, 10), "          ");
}

TEST(EnterName, TypedNames) {
  struct Case {
    const char* keys;
    int length;
    const char* name;
    bool escaped;
    int beeps;
  };
  const Case cases[] = {
      {"<Esc>sales<Ret>", 5, "SALES", false, 0},  // Esc at the list: type the name
      {"<Esc>sa-les<Ret><Space>ok_1<Ret>", 4, "OK_1", false, 1},
      {"<Esc><Ret>", 0, "", false, 0},
      {"<Esc><Esc>", 0, "", true, 0},
      {"<Esc>abcdefghi<Ret>", 8, "ABCDEFGH", false, 1},  // the ninth does not fit
  };
  for (const Case& c : cases) {
    PickerRig p(c.keys);
    write_seven(p.dir());
    list_files(p.s(), "C:\\", "fil");
    std::string name;
    EXPECT_EQ(enter_name(p.s(), name), c.length) << c.keys;
    EXPECT_EQ(name, c.name) << c.keys;
    EXPECT_EQ(p.s().console.input_escaped, c.escaped) << c.keys;
    EXPECT_EQ(p.rig.terminal().beeps(), c.beeps) << c.keys;
  }
}

TEST(EnterName, TheTypedNamePromptAndTheRefusal) {
  PickerRig p("a b<Ret><Space><Esc>");
  std::string name;
  EXPECT_EQ(enter_name(p.s(), name), 0);  // an empty list goes straight to typing
  ASSERT_GE(p.waits.size(), 5u);
  EXPECT_EQ(text_at(p.waits[0], 1, 0, 21), "Enter name:[        ]");
  EXPECT_EQ(p.waits[0].cursor_col, 12);
  EXPECT_EQ(text_at(p.waits[4], 1, 26, 45), "Use only letters or numbers. Press space bar.");
}

// The drive/path dialogue: what the drive and path become, the result, and the last message.
TEST(ChoosePath, Entries) {
  struct Case {
    const char* name;
    const char* keys;
    int result;
    const char* drive;
    const char* path;
    const char* message;  // on the bottom line at the last key wait, if any
  };
  const Case cases[] = {
      {"ret_keeps", "<Ret>", 1, "C:", "C:\\DATA", nullptr},
      {"esc_keeps", "<Esc>", 0, "C:", "C:\\DATA", nullptr},
      {"equals_is_the_startup_dir", "=<Ret>", 1, "C:", "C:\\", nullptr},
      {"relative", "SUB<Ret>", 1, "C:", "C:\\DATA\\SUB", nullptr},
      {"absolute", "\\OTHER<Ret>", 1, "C:", "C:\\OTHER", nullptr},
      {"drive_root", "d:<Ret>", 1, "d:", "d:\\", nullptr},
      // Relative to the drive's current directory: kept as the full path, or the next look
      // into it would go one level deeper.
      {"drive_relative", "c:SUB<Ret>", 1, "c:", "C:\\DATA\\SUB", nullptr},
      {"drive_parent", "C:..<Ret>", 1, "C:", "C:\\", nullptr},
      {"invalid_drive", "b:<Ret><Esc>", 0, "C:", "C:\\DATA", "b: is not a valid drive. "},
      {"missing", "NONE<Ret><Esc>", 0, "C:", "C:\\DATA", "Can't find <NONE>. "},
      {"unmounted_drive", "a:<Ret><Ret>", 1, "C:", "C:\\DATA", "Can't find <a:>. "},
  };
  for (const Case& c : cases) {
    PickerRig p(c.keys);
    TempDir d_drive;
    p.s().dos.mount('D', d_drive.path());
    p.s().startup.valid_drives = "ACD";
    p.mkdir("DATA");
    p.mkdir("DATA/SUB");
    p.mkdir("OTHER");
    p.s().startup.data_path = "C:\\DATA";
    ASSERT_TRUE(p.s().dos.change_dir("C:\\DATA"));
    std::string drive, path;
    EXPECT_EQ(choose_path(p.s(), drive, path, 1), c.result) << c.name;
    EXPECT_EQ(drive, c.drive) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_EQ(text_at(p.waits[0], 3, 0, 25), "Current path is C:\\DATA. ") << c.name;
    EXPECT_EQ(text_at(p.waits[0], 1, 0, 21), "Enter {drive:} path: ") << c.name;
    if (c.message) {
      EXPECT_EQ(text_at(p.waits.back(), 24, 0, static_cast<int>(std::strlen(c.message))), c.message)
          << c.name;
    }
    EXPECT_EQ(text_at(p.screen(), 1, 0, 8 + static_cast<int>(path.size())), "Path is " + path)
        << c.name;
    EXPECT_EQ(text_at(p.screen(), 3, 0, 8), "        ") << c.name;
  }
}

// A path without a drive is looked for on the data drive, not on the start-up drive, so that the
// drive and path chosen always agree.
TEST(ChoosePath, APathWithoutADriveLiesOnTheDataDrive) {
  PickerRig p("SUB<Ret>");
  TempDir d_drive;
  std::filesystem::create_directory(d_drive.path() + "/SUB");
  p.s().dos.mount('D', d_drive.path());
  p.s().file.drive_prefix = "D:";
  std::string drive, path;
  EXPECT_EQ(choose_path(p.s(), drive, path, 1), 1);
  EXPECT_EQ(drive, "D:");
  EXPECT_EQ(path, "D:\\SUB");
  EXPECT_EQ(p.s().dos.current_dir('D'), "\\SUB");
  EXPECT_EQ(p.s().dos.current_dir('C'), "\\");
}

TEST(ChoosePath, ModesAfterTheChoice) {
  // Mode 0 enters the chosen directory; mode 2 drops the active file only for a new path.
  {
    PickerRig p("\\DATA<Ret>");
    p.mkdir("DATA");
    p.s().dos.change_dir("C:\\");
    std::string drive, path;
    choose_path(p.s(), drive, path, 0);
    EXPECT_EQ(p.s().dos.current_dir('C'), "\\DATA");
  }
  for (const char* keys : {"<Ret>", "\\DATA<Ret>"}) {
    PickerRig p(keys);
    p.mkdir("DATA");
    p.s().file.file_name = "SALES";
    std::string drive, path;
    choose_path(p.s(), drive, path, 2);
    EXPECT_EQ(p.s().file.file_name, std::string(keys) == "<Ret>" ? "SALES" : "") << keys;
  }
}

TEST(ChoosePath, WorksOnTheSessionsOwnTexts) {
  PickerRig p("\\DATA<Ret>");
  p.mkdir("DATA");
  Session& s = p.s();
  EXPECT_EQ(choose_path(s, s.file.drive_prefix, s.startup.data_path, 1), 1);
  EXPECT_EQ(s.file.drive_prefix, "C:");
  EXPECT_EQ(s.startup.data_path, "C:\\DATA");
}

}  // namespace
}  // namespace vorn
