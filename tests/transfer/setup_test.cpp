// The set-up dialogue of a load, from the Transfer menu to the first record: the break
// character line, the data file, the typed field order with its checks and the "all fields"
// entry, transfer forms saved and loaded (also for another file), and the review screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/transfer_form.h"
#include "transfer/transfer_menu.h"
#include "transfer/transfer_rig.h"
#include "transfer/transfer_setup.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;
using testing::trimmed_row;

// The keys up to the field order: break characters OK, the current path, the first data file
// listed, no transfer form.
constexpr const char* kToOrder = "<Ret><Ret><Ret><Ret>";
// After the order: no form saved, proceed, no index update ... and the summary.
constexpr const char* kAfterOrder = "<Ret><Ret>n<Space>";

// Plays one whole dialogue: `keys` is the complete script typed into the menu, so each prompt must
// have its key in order, and a prompt more or less shifts the rest onto the wrong questions.
// `choice` is the character picked in the Transfer menu: '2' adds records, '3' merges.
struct Dialogue {
  Dialogue(const std::string& keys, int choice = '2', const std::string& fil = items_file({}))
      : rig(keys, fil), choice(choice) {
    // Written before run(), so the file is there when the dialogue lists data files. A test that
    // needs other data writes DATA.ASC again after construction and before run().
    rig.dir().write("DATA.ASC", "\"Bolt\",12,\"zinc\",24\n");
  }
  bool run() {
    return rig.run([this](Session& s) { return transfer_menu(s, choice); });
  }
  TransferRig rig;
  int choice;
};

// The 0 stands for the whole order, so no empty entry is needed to end the list. The four values
// of the record then go to fields 1 to 4 in turn.
TEST(TransferSetup, ZeroAtTheFirstPromptTakesAllFields) {
  Dialogue setup(std::string(kToOrder) + "0<Ret>" + kAfterOrder);
  ASSERT_TRUE(setup.run());
  EXPECT_EQ(setup.rig.result, 1);
  EXPECT_EQ(setup.rig.fil(), items_file({item("Bolt", "12", "zinc", "24")}));
  const TransferRig& r = setup.rig;
  EXPECT_NE(r.wait_showing(1,
                           "Field delimiter {\"}  Field break {,}  Record break {CRLF}  OK? "
                           "(Y/N): <Y>"),
            nullptr);
  EXPECT_NE(r.wait_showing(24, "Enter drive:path for transfer data file."), nullptr);
  EXPECT_NE(r.wait_showing(1, "Enter field to load (-1 = skip) {0 = all}:"), nullptr);
  const Screen* review = r.wait_showing(24, "Proceed with transfer (Y/N)? <Y>");
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(trimmed_row(*review, 1), "Data will be added in the following order:");
  EXPECT_EQ(trimmed_row(*review, 3), "Pos    No. Field name");
  // Entries start at row 4, so entry n stands at row n + 3 and the fourth and last at row 7.
  EXPECT_EQ(trimmed_row(*review, 4), "  1 *>   1 NAME");
  EXPECT_EQ(trimmed_row(*review, 7), "  4 ->   4 TOTAL");
  EXPECT_EQ(testing::text_at(*review, 0, 31, 15), " TRANSFER: ADD ");
}

// The order becomes NOTE, skip, NAME, NOTE. The y confirms the second NOTE and the Ret after it,
// an empty entry, ends the list. Values are stored in that order, so "first" goes into NOTE and is
// overwritten by "second", "skipped" goes nowhere, and QTY stays empty.
TEST(TransferSetup, ATypedOrderWithSkipsAndARepeatedField) {
  Dialogue setup(std::string(kToOrder) + "note<Ret>-1<Ret>1<Ret>note<Ret>y<Ret>" + kAfterOrder);
  setup.rig.dir().write("DATA.ASC", "\"first\",skipped,\"Bolt\",\"second\"\n");
  ASSERT_TRUE(setup.run());
  EXPECT_EQ(setup.rig.s().transfer.columns.column_field[3], testing::NOTE);
  EXPECT_EQ(setup.rig.fil(), items_file({item("Bolt", "", "second")}));
  const Screen* review = setup.rig.wait_showing(24, "Proceed");
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(trimmed_row(*review, 5), "  2 ->     ** Skip **");
  EXPECT_NE(setup.rig.wait_showing(24, "Select field again (Y/N)? <Y>"), nullptr);
}

TEST(TransferSetup, FieldsThatCannotBeTransferred) {
  struct Case {
    const char* entry;
    const char* message;
  };
  // Three ways to miss: a number above the file's four fields, a name no field has, and a negative
  // number other than -1. Each beeps once and leaves the prompt open, so the Esc is still needed
  // to leave with result 0.
  for (const Case& c :
       {Case{"9", "Bad field"}, Case{"nothing", "Bad field"}, Case{"-5", "Bad field"}}) {
    Dialogue setup(std::string(kToOrder) + c.entry + "<Ret><Esc>");
    ASSERT_TRUE(setup.run()) << c.entry;
    EXPECT_EQ(setup.rig.result, 0) << c.entry;
    EXPECT_EQ(setup.rig.bottom_lines.back(), c.message) << c.entry;
    EXPECT_EQ(setup.rig.terminal().beeps(), 1) << c.entry;
  }
}

TEST(TransferSetup, ACalculatedFieldOfNoSizeIsRefused) {
  testing::RigOptions options;
  // Added after the four standard fields, which makes it field 5, the number typed below. The
  // third value is its size, 0, and the last its formula.
  options.fields.push_back({"SHOWN", 'C', 0, "[2]+1"});
  TransferRig rig(std::string(kToOrder) + "5<Ret><Esc>", items_file({}), options);
  rig.dir().write("DATA.ASC", "x\n");
  ASSERT_TRUE(rig.run([](Session& s) { return transfer_menu(s, '2'); }));
  EXPECT_EQ(rig.bottom_lines.back(), "Can't transfer this calculated field.");
}

// Both entries are refused in turn: 0 because a merge has no "all", then 1 because NAME is the key
// that finds the record. That makes two beeps, with the second message left as the last one on row
// 24.
TEST(TransferSetup, DataMergeOffersNoAllAndRefusesTheIndexField) {
  Dialogue setup(std::string(kToOrder) + "0<Ret>1<Ret><Esc>", '3');
  ASSERT_TRUE(setup.run());
  EXPECT_NE(setup.rig.wait_showing(1, "Enter field to load (-1 = skip):"), nullptr);
  EXPECT_EQ(setup.rig.wait_showing(1, "Enter field to load (-1 = skip) {0 = all}"), nullptr);
  // The later refusal has replaced this message by the end of the run, so it is looked for among
  // the screens shown and not in the last bottom line.
  EXPECT_NE(setup.rig.wait_showing(24, "Bad field"), nullptr);
  EXPECT_EQ(setup.rig.bottom_lines.back(), "Cannot merge index field.");
  EXPECT_EQ(setup.rig.terminal().beeps(), 2);
}

// Without a field break a field ends only by its size, and a -1 entry names no field to take a
// size from. The prompt therefore leaves out the skip hint, and a typed -1 gets its own message,
// cleared by the Space, before the usual "Bad field".
TEST(TransferSetup, NullFieldBreaksCannotSkip) {
  // N at the break characters: field break and delimiter made NULL, then Exit.
  Dialogue setup("n10200<Ret><Ret><Ret>-1<Ret><Space><Esc>");
  ASSERT_TRUE(setup.run());
  EXPECT_NE(setup.rig.wait_showing(1, "Enter field to load {0 = all}:"), nullptr);
  EXPECT_NE(setup.rig.wait_showing(24, "Can't skip when using NULL field breaks!"), nullptr);
  EXPECT_EQ(setup.rig.bottom_lines.back(), "Bad field");
}

TEST(TransferSetup, OneHundredAndFourteenEntriesEndTheList) {
  std::string keys = std::string(kToOrder) + "1<Ret>";
  // The first 1 is accepted at once. Each of the 113 that follow repeats a field already chosen
  // and so needs a y.
  for (int i = 1; i < 114; ++i) keys += "1<Ret>y";
  Dialogue setup(keys + "<Ret><Space><Esc>");
  ASSERT_TRUE(setup.run());
  const ColumnTable& c = setup.rig.s().transfer.columns;
  // Index 113 is the 114th entry, counted from 0.
  EXPECT_EQ(c.column_field[113], 1);
  // The list ended by itself: the Ret after it answered the form question. The review shows
  // 57 entries a page.
  EXPECT_NE(setup.rig.wait_showing(1, "Save transfer parameters (Y/N)? <N>"), nullptr);
  const Screen* first_page = setup.rig.wait_showing(24, "To continue:");
  ASSERT_NE(first_page, nullptr);
  const std::string gap(11, ' ');
  // A page holds three columns of 19 entries in rows 4 to 22, so its last row shows 19, 38 and 57.
  // The second page goes on from 58 and ends with 76, 95 and 114. Each column is 26 characters
  // wide: 15 of text and a gap of 11.
  EXPECT_EQ(trimmed_row(*first_page, 22),
            " 19 *>   1 NAME" + gap + " 38 *>   1 NAME" + gap + " 57 *>   1 NAME");
  const Screen* last_page = setup.rig.wait_showing(24, "Proceed");
  ASSERT_NE(last_page, nullptr);
  EXPECT_EQ(trimmed_row(*last_page, 22),
            " 76 *>   1 NAME" + gap + " 95 *>   1 NAME" + gap + "114 *>   1 NAME");
}

// One record with a limit of one makes the file full. The refusal comes before a data file is
// chosen: the script has no keys for the later prompts.
TEST(TransferSetup, AFullFileIsNotLoaded) {
  Dialogue setup("<Ret><Space>", '2', items_file({item("A", "")}));
  setup.rig.s().params.max_records = 1;
  ASSERT_TRUE(setup.run());
  EXPECT_EQ(setup.rig.result, 0);
  EXPECT_EQ(setup.rig.bottom_lines.back(), "File is full.   Press space bar.");
}

TEST(TransferSetup, ALoadNeedsADataFile) {
  Dialogue setup("<Ret><Ret><Space>");
  setup.rig.dir().write("DATA.ASC", "");
  // The constructor has already made DATA.ASC, so it must be deleted again before run() for the
  // dialogue to find no data file.
  std::remove((setup.rig.dir().path() + "/DATA.ASC").c_str());
  ASSERT_TRUE(setup.run());
  EXPECT_EQ(setup.rig.result, 0);
}

TEST(TransferForm, SavedAndLoadedByName) {
  // Typed order 3, 1 saved as ORDER.XDF, then used by a second load.
  Dialogue first(std::string(kToOrder) + "3<Ret>1<Ret><Ret>yORDER<Ret><Ret>n<Space>");
  ASSERT_TRUE(first.run());
  ColumnTable table;
  table.column_field[0] = 3;
  table.column_field[1] = 1;
  // A form starts with the field break, the delimiter and the record break, one byte each, and
  // then a blank. All 342 numbers follow, unused ones as 0, each with a blank after it, then a bar
  // and the name of the file the form belongs to.
  std::string expected = ",\"\n ";
  for (int i = 0; i < 342; ++i) expected += i == 0 ? "3 " : i == 1 ? "1 " : "0 ";
  EXPECT_EQ(first.rig.dir().read("ORDER.XDF"), expected + "|   ITEMS");
  EXPECT_EQ(encode_transfer_form(BreakChars{}, table, "ITEMS"), expected + "|   ITEMS");

  // The owner is in lower case here, and the script has no key for the "Form is for file"
  // question. The load only works out if names are compared without regard to case. Order 3, 1
  // puts "note" into NOTE and "Bolt" into NAME.
  Dialogue second("<Ret><Ret><Ret>y<Ret><Ret><Ret>n<Space>", '2');
  second.rig.dir().write("ORDER.XDF", expected + "|   items");
  second.rig.dir().write("DATA.ASC", "\"note\",\"Bolt\"\n");
  ASSERT_TRUE(second.run());
  EXPECT_EQ(second.rig.fil(), items_file({item("Bolt", "", "note")}));
}

TEST(TransferForm, AFormForAnotherFileIsUsedOnlyWhenConfirmed) {
  std::string numbers = "2 ";
  for (int i = 1; i < 342; ++i) numbers += "0 ";
  for (const char* answer : {"<Ret>", "n"}) {
    const bool used = std::string(answer) == "<Ret>";
    // Used: the changed break characters are confirmed, then Esc at the save question; else
    // Esc at the first field prompt.
    Dialogue setup(std::string("<Ret><Ret><Ret>y<Ret>") + answer + (used ? "<Ret><Esc>" : "<Esc>"));
    // The three break characters are taken by position, so the | among them is the record break
    // and not the bar that ends the numbers.
    setup.rig.dir().write("OTHER.XDF", ";'| " + numbers + "|   OTHER");
    ASSERT_TRUE(setup.run());
    EXPECT_NE(setup.rig.wait_showing(24, "Form is for file [OTHER] OK? <Y>"), nullptr);
    // The form's break characters appear on the confirmation line only if the form was accepted. A
    // refused one leads to the field prompt instead, checked below.
    EXPECT_EQ(setup.rig.wait_showing(1, "Field delimiter {'}  Field break {;}  Record break {|}") !=
                  nullptr,
              used)
        << answer;
    EXPECT_EQ(setup.rig.wait_showing(1, "Enter field to load") != nullptr, !used) << answer;
  }
}

TEST(TransferForm, ADamagedFormFallsBackToTypingTheOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string numbers;
  // A complete set of numbers, so the form reads without error and it is the check against the
  // file's fields that refuses it.
  for (int i = 0; i < 342; ++i) numbers += "9 ";
  const std::vector<Case> cases = {
      {"no bar after the numbers", ",\"\n 1 2 x |   ITEMS", "Form file reading error."},
      {"a field the file has not", ",\"\n " + numbers + "|   ITEMS", "Bad field 9 in form."},
      {"empty", "", "Form file reading error."},
  };
  for (const Case& c : cases) {
    Dialogue setup("<Ret><Ret><Ret>y<Ret><Space><Esc>");
    setup.rig.dir().write("BAD.XDF", c.bytes);
    ASSERT_TRUE(setup.run()) << c.what;
    EXPECT_NE(setup.rig.wait_showing(24, c.message), nullptr) << c.what;
    EXPECT_NE(setup.rig.wait_showing(1, "Enter field to load"), nullptr) << c.what;
  }
}

// The break characters are the first three bytes whatever they are, here a tab, the digit 0 and a
// blank, so the first number is 5 and not 0.
TEST(TransferForm, DecodingKeepsWhatWasReadAndLimitsNumbers) {
  BreakChars b;
  ColumnTable t;
  std::string owner;
  EXPECT_TRUE(decode_transfer_form("\t0 5 -1 99999999999 |x", b, t, &owner));
  EXPECT_EQ(b.field_break, '\t');
  EXPECT_EQ(b.delimiter, '0');
  EXPECT_EQ(b.record_break, ' ');
  EXPECT_EQ(t.column_field[0], 5);
  EXPECT_EQ(t.column_field[1], -1);
  // The number is first limited to the largest 32-bit value and then cut to 16 bits, all of them
  // ones, which gives -1.
  EXPECT_EQ(t.column_field[2], static_cast<int16_t>(2147483647));
  EXPECT_EQ(owner, "x");
  // With no bar the result is false, yet the 7 has already replaced the 5 of the call before. A
  // caller must not take the table as unchanged after a failure.
  EXPECT_FALSE(decode_transfer_form(",\"\n 7 8", b, t, &owner));
  EXPECT_EQ(t.column_field[0], 7);
}

}  // namespace
}  // namespace vorn
