// Laying out the record from the field sizes, and defining one field at the designer cursor.
#include "design/define_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/design_rig.h"
#include "form/form_state.h"
#include "loop_state.h"
#include "storage/form_file.h"

namespace vorn {
namespace {

using testing::DesignRig;
using testing::text_at;

TEST(LayoutRecord, OffsetsFollowTheSizes) {
  struct Case {
    std::vector<int> sizes;
    std::vector<int> offsets;
    int record_size;
  };
  const Case cases[] = {
      {{}, {}, 2},                // only the status word
      {{3, 4}, {2, 5}, 9},        // rounded to 14 by the creation
      {{10, 3}, {2, 12}, 15},     // rounded to 16
      {{3, 0, 4}, {2, 5, 5}, 9},  // a calculated field of size 0 takes no room
  };
  for (const Case& c : cases) {
    DesignRig rig("");
    Session& s = rig.s();
    int n = 1;
    for (int size : c.sizes) {
      rig.field(n, 1, "F" + std::to_string(n), size == 0 ? 'C' : 'A', 3 + n, 0, 3 + n, 10, size);
      ++n;
    }
    // Stale offsets are overwritten.
    for (int k = 1; k < n; ++k) put_u16(field_entry(s, k) + FD_OFFSET, 999);
    EXPECT_EQ(layout_record(s, n, n), c.record_size);
    EXPECT_EQ(field_def(s, 0).offset, 0);
    for (size_t k = 0; k < c.offsets.size(); ++k) {
      EXPECT_EQ(field_def(s, static_cast<int>(k) + 1).offset, c.offsets[k]) << "field " << k + 1;
    }
    EXPECT_EQ(rig.beeps(), 0);
  }
}

TEST(LayoutRecord, EachLimitNamesValueAndLimitAndWaits) {
  struct Case {
    int max_fields, max_record_size, file_ram_size, c;
    std::string message;
  };
  const Case cases[] = {
      {3, 1000, 65000, 4, "Maximum fields [2] defined. "},
      {41, 10, 65000, 3, "Record size [15] GT max [10]. Edit form. "},
      {41, 1000, 90, 3, "Record size [15] over max RAM by [4]. Edit form. "},
  };
  for (const Case& c : cases) {
    DesignRig rig(" ");
    Session& s = rig.s();
    s.params.max_fields = c.max_fields;
    s.params.max_record_size = c.max_record_size;
    s.params.file_ram_size = c.file_ram_size;
    rig.field(1, 1, "A", 'A', 4, 0, 4, 5, 10);
    rig.field(2, 1, "B", 'A', 5, 0, 5, 5, 3);
    int result = -1;
    ASSERT_TRUE(rig.run([&] { result = layout_record(s, 3, c.c); }));
    EXPECT_EQ(result, 0) << c.message;
    EXPECT_TRUE(rig.seen(24, 0, c.message + " Press space bar.")) << c.message;
    EXPECT_EQ(rig.beeps(), 1);
  }
}

// A rig whose designer cursor stands at (row, col) on page 1.
DesignRig& at(DesignRig& rig, int row, int col) {
  rig.s().form.current_page = 1;
  rig.s().form.cursor_row = row;
  rig.s().form.cursor_col = col;
  return rig;
}

TEST(DefineField, StoresNameTypePlaceLengthAndHelp) {
  DesignRig rig("AMOUNT<Ret>n<Right><Right><F8>6<Ret>Total due<Ret>");
  Session& s = at(rig, 5, 10).s();
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); }));
  EXPECT_EQ(result, 1);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.name, "AMOUNT");
  EXPECT_EQ(d.type, 'N');
  EXPECT_EQ(d.page, 1);
  EXPECT_EQ(d.name_row, 5);
  EXPECT_EQ(d.name_col, 10);
  EXPECT_EQ(d.data_row, 5);
  EXPECT_EQ(d.data_col, 18);
  EXPECT_EQ(d.size, 6);
  EXPECT_EQ(help_string(s, 1), "Total due");
  EXPECT_EQ(text_at(rig.screen(), 5, 10, 16), "AMOUNT  [______]");
  EXPECT_TRUE(rig.seen(1, 0, "Type of data (A:Any  N:Num  C:Calc): <A>"));
  EXPECT_TRUE(rig.seen(24, 0, "Enter help message (up to 58 chars, or Ret if none)."));
  EXPECT_EQ(text_at(rig.screen(), 1, 58, 1), "|");
}

TEST(DefineField, LengthMustLeaveRoomForTheEndMarkOnRow22) {
  // From column 61 nine blanks move the cursor to column 70: 8 positions remain there.
  DesignRig rig("X<Ret><Ret>         <F8>8<Ret>7<Ret><Ret>");
  Session& s = at(rig, 22, 60).s();
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); }));
  EXPECT_EQ(result, 1);
  // The message ends in the bell character, shown as its glyph.
  EXPECT_TRUE(rig.seen(24, 0, "0 < field size < 8  \x07"));
  EXPECT_EQ(rig.beeps(), 1);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.data_col, 70);
  EXPECT_EQ(d.size, 7);
  EXPECT_EQ(text_at(rig.screen(), 22, 70, 9), "[_______]");
}

TEST(DefineField, LengthChecksByType) {
  struct Case {
    std::string type_key, lengths;
    int size;
    std::string message;
    int beeps;
  };
  const Case cases[] = {
      {"a", "0<Ret>5<Ret>", 5, "0 < field size < ", 1},       // only C may take no room
      {"<Ret>", "-1<Ret>3<Ret>", 3, "0 < field size < ", 1},  // Ret is type A
      {"n", "31<Ret>30<Ret>", 30, "Max. of 30 for Numeric field", 0},
      {"c", "0<Ret>", 0, "", 0},
  };
  for (const Case& c : cases) {
    DesignRig rig("F<Ret>" + c.type_key + "<F8>" + c.lengths + "<Ret>");
    Session& s = at(rig, 4, 0).s();
    int result = 0;
    ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); })) << c.lengths;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(field_def(s, 1).size, c.size) << c.lengths;
    if (!c.message.empty()) {
      EXPECT_TRUE(rig.seen(24, 0, c.message)) << c.lengths;
    }
    EXPECT_EQ(rig.beeps(), c.beeps) << c.lengths;
  }
}

TEST(DefineField, CalculatedFieldOfSizeZeroIsShownOverTwelvePositions) {
  DesignRig rig("TOTAL<Ret>c<F8>0<Ret>PRICE*2<Ret>");
  Session& s = at(rig, 6, 0).s();
  rig.field(1, 1, "PRICE", 'N', 4, 0, 4, 8, 5);
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 2); }));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(field_def(s, 2).type, 'C');
  EXPECT_EQ(field_def(s, 2).size, 0);
  EXPECT_EQ(help_string(s, 2), "PRICE*2");
  // The formula was typed over the field list.
  EXPECT_TRUE(rig.seen(4, 0, "  1. PRICE" + std::string(13, ' ') + "5"));
  EXPECT_TRUE(rig.seen(24, 0, "Enter calculation formula."));
  // Afterwards the page is drawn again, the calculated field over 12 positions.
  EXPECT_EQ(text_at(rig.screen(), 6, 0, 5), "TOTAL");
  EXPECT_EQ(text_at(rig.screen(), 6, 5, 14), "[____________]");
  EXPECT_EQ(text_at(rig.screen(), 4, 8, 7), "[_____]");
}

TEST(DefineField, NamesThatBeginWithADigitOrMinusAreRefused) {
  DesignRig rig("9LIVES<Ret> -X<Ret> <Ret><Ret><F8>2<Ret><Ret>");
  Session& s = at(rig, 7, 3).s();
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); }));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(rig.seen(1, 0, "Do not use a digit or '-' to start a field name.  Press space bar."));
  EXPECT_EQ(rig.beeps(), 2);
  // The empty third answer became a single blank; the refused names were blanked out.
  EXPECT_EQ(field_def(s, 1).name, " ");
  EXPECT_EQ(text_at(rig.screen(), 7, 3, 8), " [__]   ");
}

TEST(DefineField, EscLeavesTheEntryAsItWas) {
  // Esc at the length, after a new name and type were given.
  DesignRig rig("NEW<Ret>n<F8><Esc>");
  Session& s = at(rig, 9, 0).s();
  rig.field(1, 1, "OLD", 'A', 4, 0, 4, 5, 40, "old help");
  int result = 1;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); }));
  EXPECT_EQ(result, 0);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.name, "OLD");
  EXPECT_EQ(d.type, 'A');
  EXPECT_EQ(d.name_row, 4);
  EXPECT_EQ(d.size, 40);
  EXPECT_EQ(help_string(s, 1), "old help");
}

TEST(DefineField, OutsideCreateTheLengthIsKeptAndMustFit) {
  // The kept length 40 does not fit behind column 70 of row 22 (8 positions); at column 30 it
  // does. A numeric type cannot hold 40 characters and is refused like any other key. After
  // the refusal the cursor starts again at the end of the name (column 4): 26 blanks to 30.
  DesignRig rig(
      "NAME<Ret>na" + std::string(66, ' ') + "<F8> " + std::string(26, ' ') + "<F8>help<Ret>",
      TASK_MISC);
  Session& s = at(rig, 22, 0).s();
  rig.field(1, 1, "OLD", 'A', 4, 0, 4, 5, 40);
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = define_field(s, 1); }));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(rig.seen(24, 0, "Won't fit - try again.  Press space bar."));
  EXPECT_EQ(rig.beeps(), 2);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.type, 'A');
  EXPECT_EQ(d.size, 40);
  EXPECT_EQ(d.offset, 2);
  EXPECT_EQ(d.data_row, 22);
  EXPECT_EQ(d.data_col, 30);
  EXPECT_FALSE(rig.seen(1, 0, "Enter field length"));
  // The refused place lost its mark.
  EXPECT_EQ(text_at(rig.screen(), 22, 30, 1), "[");
  EXPECT_EQ(text_at(rig.screen(), 22, 70, 1), "_");
}

}  // namespace
}  // namespace vorn
