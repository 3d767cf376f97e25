// The report form files against fixtures written byte by byte, the designer that makes a form
// report's design, and what damaged files and files of another data file do.
#include "reports/report_forms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reports/form_design.h"
#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

std::string repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// A line report layout as stored: the heading lines, the computed columns' formulas and
// labels, the settings, the break characters, the column table, the titles, the owner.
std::string lrp_fixture(const std::string& owner, const std::string& first_title = "REGION",
                        int second_field = 2) {
  // Three heading lines of 62 bytes each, the last two empty: 62 + 124 = 186 bytes.
  std::string b = zero_padded("Sales by region", 62) + std::string(124, '\0');
  // Six computed columns, each a formula of 41 bytes and a label of 14, which gives 6 * 55 = 330
  // bytes. The numbers written as text therefore begin at offset 516.
  b += zero_padded("[5]*1.2", 41) + zero_padded("WITH TAX", 14) + std::string(5 * 55, '\0');
  b += "5 0 78";
  // The 3 is the number of summed columns: QTY, VALUE and the computed one.
  b += " 3 1 1 0 1";
  // The line length 49 is the sum of the widths, 8 + 12 + 5 + 10 + 9 = 44, plus one space after
  // each of the five columns.
  b += " 49 0 60 1";
  // The break characters are stored raw, so the line feed here is the record break itself and not
  // the end of a line in the file.
  b += ",\"\n ";
  // Each of the three tables always has 114 entries, five used and 109 zero: first the field
  // numbers, then the widths, then the decimals and sum settings. Field 999 is the first computed
  // column.
  b += "1 " + std::to_string(second_field) + " 3 5 999 " + repeated("0 ", 109);
  b += "8 12 5 10 9 " + repeated("0 ", 109);
  b += "0 0 1 3 3 " + repeated("0 ", 109);
  // No space separates the count from the first title, so a reader must take this one digit alone.
  // With the title "1990 totals" the file reads "51990 totals".
  b += "5";
  b += zero_padded(first_title, 16) + zero_padded("ITEM", 16) + zero_padded("QTY", 16) +
       zero_padded("VALUE", 16) + std::string(32, '\0');
  b += "!";
  // The owner is right-aligned in eight characters. A longer name would make the unsigned
  // subtraction wrap, so callers must pass eight at most.
  b += std::string(8 - owner.size(), ' ') + owner;
  return b;
}

// The layout of lrp_fixture, set up in memory.
void sales_layout(ReportRig& rig, const std::string& first_title = "REGION") {
  Session& s = rig.s();
  ReportState& r = s.reports;
  set_text(r.header_lines[0].data(), HEADER_LINE_SIZE, "Sales by region");
  set_text(r.formulas[0].data(), FORMULA_SIZE, "[5]*1.2");
  set_text(r.labels[0].data(), LABEL_SIZE, "WITH TAX");
  rig.columns({{1, 8, 0}, {2, 12, 0}, {3, 5, 1}, {5, 10, 3}, {999, 9, 3}});
  r.output_device = DEVICE_PRN;
  r.label_rows = 0;
  r.line_limit = 78;
  r.avg_std = r.subtotals = r.show_record_number = true;
  r.text_file = false;
  r.lines_per_page = 60;
  r.column_names = true;
  // Column titles live in the same buffer as a form report's design, 16 bytes to a title. It is
  // cleared first because the bytes behind each title are saved too and are compared with zero
  // padding.
  std::vector<uint8_t>& b = s.areas.form_report_buffer;
  std::fill(b.begin(), b.end(), 0);
  const char* titles[] = {first_title.c_str(), "ITEM", "QTY", "VALUE"};
  // The copy is unchecked, so a title may have at most 15 characters; a longer one would run into
  // the next slot.
  for (int j = 0; j < 4; ++j) std::strcpy(reinterpret_cast<char*>(&b[j * 16]), titles[j]);
}

TEST(LineReportForm, IsSavedByteForByte) {
  ReportRig rig("REGION<Ret>");
  sales_layout(rig);
  EXPECT_TRUE(save_line_report_form(rig.s(), 5));
  EXPECT_EQ(rig.dir().read("REGION.LRP"), lrp_fixture("SALES"));
}

TEST(LineReportForm, LoadsBackTheColumnsTitlesHeadingsAndSettings) {
  ReportRig rig("<Ret>");
  rig.dir().write("REGION.LRP", lrp_fixture("SALES", "1990 totals"));
  Session& s = rig.s();
  // The breaks start with values the file does not hold, so the checks below can pass only if the
  // load replaced them.
  s.transfer.breaks = BreakChars{'|', 0, 0};
  EXPECT_TRUE(load_line_report_form(s));
  const ReportState& r = s.reports;
  EXPECT_STREQ(r.header_lines[0].data(), "Sales by region");
  EXPECT_STREQ(r.formulas[0].data(), "[5]*1.2");
  EXPECT_STREQ(r.labels[0].data(), "WITH TAX");
  EXPECT_EQ(r.output_device, DEVICE_PRN);
  EXPECT_EQ(r.line_limit, 78);
  EXPECT_EQ(r.sums_count, 3);
  EXPECT_TRUE(r.avg_std);
  EXPECT_TRUE(r.subtotals);
  EXPECT_EQ(r.line_length, 49);
  EXPECT_EQ(r.lines_per_page, 60);
  EXPECT_TRUE(r.show_record_number);
  EXPECT_EQ(s.transfer.breaks.field_break, ',');
  EXPECT_EQ(s.transfer.breaks.record_break, '\n');
  EXPECT_EQ(s.transfer.columns.column_field[4], 999);
  EXPECT_EQ(s.transfer.columns.column_width[1], 12);
  EXPECT_EQ(s.transfer.columns.column_decimals[3], 3);
  // A title that begins with a digit follows the count without being read as part of it.
  EXPECT_TRUE(r.column_names);
  EXPECT_STREQ(reinterpret_cast<const char*>(s.areas.form_report_buffer.data()), "1990 totals");
  EXPECT_EQ(s.view.output_mode, 1);
}

TEST(LineReportForm, SaveAndLoadGiveTheSameLayout) {
  ReportRig rig("COPY<Ret><Ret>");
  sales_layout(rig, "Area");
  EXPECT_TRUE(save_line_report_form(rig.s(), 5));
  const std::string saved = rig.dir().read("COPY.LRP");
  // The columns and the first heading are wiped between save and load, so equal bytes at the end
  // require the load to have put them back.
  rig.s().transfer.columns = ColumnTable{};
  rig.s().reports.header_lines[0].fill(0);
  EXPECT_TRUE(load_line_report_form(rig.s()));
  EXPECT_EQ(line_report_form_bytes(rig.s(), 5), saved);
}

TEST(LineReportForm, ADamagedFileIsReportedAndChangesNothing) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::string good = lrp_fixture("SALES");
  // Offset of the first number, the output device, behind 186 bytes of headings and 330 of
  // formulas and labels. Two of the cases replace that digit, once with a letter and once with a
  // device number that is refused.
  const size_t numbers = 186 + 330;
  const std::vector<Case> cases = {
      {good.substr(0, 100), "Report file reading error < >. "},
      {good.substr(0, numbers) + "x" + good.substr(numbers + 1), "Report file reading error <x>. "},
      {good.substr(0, good.size() - 9) + "?   SALES", "Report file reading error <?>. "},
      {good.substr(0, numbers) + "9" + good.substr(numbers + 1), "Report file reading error <9>. "},
      {lrp_fixture("SALES", "REGION", 9), "Report form does not fit this file. "},
  };
  for (const Case& c : cases) {
    ReportRig rig("<Ret> ");
    rig.dir().write("BAD.LRP", c.bytes);
    Session& s = rig.s();
    EXPECT_FALSE(load_line_report_form(s)) << c.message;
    EXPECT_TRUE(rig.shown(24, 0, c.message + " Press space bar.")) << c.message;
    // Even the file cut at byte 100, whose first heading is complete, leaves the headings empty.
    // The load must therefore check the whole file before it changes the session.
    EXPECT_EQ(s.transfer.columns.column_field[0], 0);
    EXPECT_EQ(s.reports.header_lines[0][0], 0);
    EXPECT_EQ(s.view.output_mode, 0);
  }
}

TEST(LineReportForm, AFormMadeForAnotherFileIsUsedOnlyWhenConfirmed) {
  ReportRig no("<Ret>n");
  no.dir().write("OTHER.LRP", lrp_fixture("OTHER"));
  EXPECT_FALSE(load_line_report_form(no.s()));
  EXPECT_TRUE(no.shown(24, 0, "Form is for file [OTHER] OK? <Y>"));
  ReportRig yes("<Ret><Ret>");
  yes.dir().write("OTHER.LRP", lrp_fixture("OTHER"));
  EXPECT_TRUE(load_line_report_form(yes.s()));
  // The name compares without regard to case.
  ReportRig lower("<Ret>");
  // The script has no answer to a confirmation here, only the Ret that picks the file, because
  // "sales" counts as the owner SALES.
  lower.dir().write("LOWER.LRP", lrp_fixture("sales"));
  EXPECT_TRUE(load_line_report_form(lower.s()));
}

TEST(LineReportForm, WithoutTitlesTheCountIsZeroAndNoBlocksFollow) {
  ReportRig rig("PLAIN<Ret>");
  sales_layout(rig);
  rig.s().reports.column_names = false;
  EXPECT_TRUE(save_line_report_form(rig.s(), 5));
  const std::string bytes = rig.dir().read("PLAIN.LRP");
  // The last twelve bytes are the final table entry "0 ", the title count 0, the "!" right behind
  // it and the eight characters of the owner.
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "0 0!   SALES");
}

// Types a design into the designer from the key script: the default page setup line stands
// in slot 0, the cursor starts on the line after it.
bool designed(ReportRig& rig, bool new_design = true) {
  // The result is false when the user abandons the design, and true when F10 keeps it in the form
  // report buffer.
  return design_form_report(rig.s(), new_design);
}

std::string frp_tail(const std::string& owner) {
  // After the "^" come the device, lines a record, line limit, labels across, label width, the
  // text file flag and the page stop flag. They must agree with label_settings, or the byte
  // comparisons of the save tests fail.
  return "^ 5 10 26 3 26 0 1#" + std::string(8 - owner.size(), ' ') + owner;
}

void label_settings(ReportState& r) {
  r.output_device = DEVICE_PRN;
  r.label_rows = 10;
  r.line_limit = 26;
  r.labels_across = 3;
  r.label_width = 26;
  r.text_file = false;
  r.stop_for_page = true;
}

TEST(FormReportForm, ANewDesignWithOneCharacterOnItsSecondLineIsSavedAs66Lines) {
  // The cursor starts in slot 1, below the page setup line, so the x becomes the second line.
  ReportRig rig("x<F10>LABELS<Ret>");
  ASSERT_TRUE(designed(rig));
  label_settings(rig.s().reports);
  EXPECT_TRUE(save_form_report_form(rig.s()));
  // The setup line, the x line and 64 blank ones make 66. The lengths 38 and 2 are explicit
  // because a zero byte follows every line, and a plain literal would lose the one in "\n\0".
  const std::string expected = std::string(".P66 O0 L70 C0 S0        ; page setup\n", 38) + '\0' +
                               "x\n" + '\0' + repeated(std::string("\n\0", 2), 64) +
                               frp_tail("SALES");
  EXPECT_EQ(rig.dir().read("LABELS.FRP"), expected);
}

TEST(FormReportForm, ALineBeginningWithABackslashEndsTheSavedLines) {
  ReportRig rig("a<Ret>\\end<Down>b<F10>CUT<Ret>");
  ASSERT_TRUE(designed(rig));
  label_settings(rig.s().reports);
  EXPECT_TRUE(save_form_report_form(rig.s()));
  // The backslash line itself is saved, but the b typed below it is not, and no blank lines fill
  // up to 66.
  const std::string expected = std::string(".P66 O0 L70 C0 S0        ; page setup\n", 38) + '\0' +
                               "a\n" + '\0' + "\\end\n" + '\0' + frp_tail("SALES");
  EXPECT_EQ(rig.dir().read("CUT.FRP"), expected);
}

TEST(FormReportForm, LoadsAStoredDesign) {
  ReportRig rig("<Ret>");
  const std::string stored = std::string(".P5 C3 S26\n", 11) + '\0' + "[2] costs ^[4]\n" + '\0' +
                             "\\\n" + '\0' + frp_tail("SALES");
  rig.dir().write("LABELS.FRP", stored);
  Session& s = rig.s();
  EXPECT_TRUE(load_form_report_form(s));
  const uint8_t* d = s.areas.form_report_buffer.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), ".P5 C3 S26\n");
  // A "^" inside a line is text; only where a line would begin does it end the lines.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + DESIGN_SLOT_SIZE)), "[2] costs ^[4]\n");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 2 * DESIGN_SLOT_SIZE)), "\\\n");
  // Slots behind the last stored line are zero, not blank lines with a line feed.
  EXPECT_EQ(d[3 * DESIGN_SLOT_SIZE], 0);
  EXPECT_EQ(s.reports.labels_across, 3);
  EXPECT_EQ(s.reports.label_width, 26);
  EXPECT_TRUE(s.reports.stop_for_page);
  EXPECT_EQ(s.view.output_mode, 1);
  // Writing the loaded design gives the stored bytes again, so its three lines are not padded out
  // to 66.
  EXPECT_EQ(form_report_form_bytes(s), stored);
}

TEST(FormReportForm, ADamagedFileIsReportedAndKeepsTheDesignInMemory) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::string line = std::string("[2]\n", 4) + '\0';
  // In turn: the file ends after a line, "!" stands in place of "#", a letter stands where a
  // number belongs, a line has no line feed within its 82-byte slot, and the device is 7. The bad
  // device is told only after all the settings are read, so its message shows the "#" reached by
  // then.
  const std::vector<Case> cases = {
      {line, "Report file reading error [0]< >. "},
      {line + "^ 5 10 26 3 26 0 1!   SALES", "Report file reading error [21]<!>. "},
      {line + "^ 5 10 x", "Report file reading error [78]<x>. "},
      {std::string(90, 'a'), "Report file reading error [61]<a>. "},
      {line + "^ 7 10 26 3 26 0 1#   SALES", "Report file reading error [23]<#>. "},
  };
  for (const Case& c : cases) {
    ReportRig rig("<Ret> ");
    rig.dir().write("BAD.FRP", c.bytes);
    Session& s = rig.s();
    // A mark in the design buffer: a load that copied lines before finding the error would
    // overwrite it.
    s.areas.form_report_buffer[0] = '.';
    EXPECT_FALSE(load_form_report_form(s)) << c.message;
    EXPECT_TRUE(rig.shown(24, 0, c.message + " Press space bar.")) << c.message;
    EXPECT_EQ(s.areas.form_report_buffer[0], '.');
  }
}

TEST(FormReportForm, AFormMadeForAnotherFileIsUsedOnlyWhenConfirmed) {
  ReportRig rig("<Ret>n");
  rig.dir().write("OTHER.FRP", std::string("x\n", 2) + '\0' + frp_tail("OTHER"));
  EXPECT_FALSE(load_form_report_form(rig.s()));
  EXPECT_TRUE(rig.shown(24, 0, "Form is for file [OTHER] OK? <Y>"));
}

TEST(Designer, F10WithNothingTypedAbandonsEvenAfterFillsAndNames) {
  // F5 fills a line and F7 inserts a name, yet neither counts as typing, so F10 returns false. In
  // the next test the typed brackets are what make F10 keep the design.
  ReportRig rig("<F5>=<Down><F7>QTY<Ret><F10>");
  EXPECT_FALSE(designed(rig));
  EXPECT_TRUE(rig.shown(24, 0,
                        "[Esc Arr Tab Home Ret]  F5:Line fill  F7:Name  F8:?name  F9:Edit  "
                        "F10:Done"));
  EXPECT_TRUE(rig.shown(1, 0, "Design form report:"));
}

TEST(Designer, F7TypesTheFieldNumberInsideATag) {
  // F7 finds the field in either case and types its number, 3. The two Lefts go back from behind
  // the "]" onto that digit, where F8 looks the name up again.
  ReportRig rig("[<F7>qty<Ret>]<Left><Left><F8><F10>");
  ASSERT_TRUE(designed(rig));
  const char* line = reinterpret_cast<const char*>(&rig.s().areas.form_report_buffer[82]);
  EXPECT_STREQ(line, "[3]\n");
  EXPECT_TRUE(rig.shown(1, 0, "Field name: QTY"));
}

TEST(Designer, DeletingTheFirstLineRemovesThePageSetupLine) {
  // Up reaches slot 0. The first Del only asks and the second deletes, moving the later lines up,
  // so the x lands in slot 0.
  ReportRig rig("<Up><Del><Del>x<F10>");
  ASSERT_TRUE(designed(rig));
  const uint8_t* d = rig.s().areas.form_report_buffer.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), "x\n");
  // The slot freed at the bottom gets a blank line, which keeps the design at 66 lines.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 65 * 82)), "\n");
  EXPECT_TRUE(rig.shown(1, 0, "Press <Del> again to delete line. (Use <F9> for char editing)."));
}

TEST(Designer, InsertScrollAndTheLastLines) {
  // Ins pushes the line down; End and Down scroll to the last slot that can be shown.
  ReportRig rig("a<Home><Down><Ins>b<End>" + repeated("<Down>", 46) + "z<F10>");
  ASSERT_TRUE(designed(rig));
  const uint8_t* d = rig.s().areas.form_report_buffer.data();
  // Home goes to the top slot and Down returns to slot 1, where Ins opens an empty line for the b
  // and moves the a to slot 2.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 82)), "b\n");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 2 * 82)), "a\n");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 65 * 82)), "z\n");
}

TEST(Designer, EscTwiceAbandonsAndEditingKeepsTheTextAfterTheLineEditor) {
  ReportRig esc("ab<Esc><Esc>");
  EXPECT_FALSE(designed(esc));
  EXPECT_TRUE(esc.shown(24, 0, "Press <Esc> again to abort current operation."));
  // F9 edits the line; a character typed further right afterwards stays on it.
  ReportRig edit("ab<F9><F6>abc<Ret><Right><Right><Right>z<F10>");
  ASSERT_TRUE(designed(edit));
  // The cursor keeps column 2, where it stood before F9. Three Rights bring it to column 5, and
  // the gap behind "abc" is filled with two spaces.
  EXPECT_STREQ(reinterpret_cast<const char*>(&edit.s().areas.form_report_buffer[82]), "abc  z\n");
}

TEST(Designer, AnExistingDesignIsEditedInPlace) {
  ReportRig rig("<Down>!<F10>");
  std::vector<uint8_t>& b = rig.s().areas.form_report_buffer;
  // The copies below bring no terminating zero, so the cleared buffer has to supply it.
  std::fill(b.begin(), b.end(), 0);
  std::memcpy(&b[0], ".P5\n", 4);
  std::memcpy(&b[82], "[2]\n", 4);
  // Every remaining slot gets a line feed, the form in which the designer itself leaves blank
  // lines.
  for (int n = 2; n < 66; ++n) b[static_cast<size_t>(n) * 82] = '\n';
  ASSERT_TRUE(designed(rig, false));
  EXPECT_TRUE(rig.shown(1, 0, "Edit report:"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[82])), "[2]\n");
  // The cursor starts in slot 1 for an existing design too, so a single Down puts the "!" in slot
  // 2 and leaves "[2]" as it was.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2 * 82])), "!\n");
}

}  // namespace
}  // namespace vorn::testing
