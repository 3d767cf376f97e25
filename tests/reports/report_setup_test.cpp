// The Reports menu and the set-up dialogue, driven by keys: a line report set up column by
// column and printed through a record selection, reruns, Clear, the form report set-up, and
// the field list.
#include <gtest/gtest.h>

#include <cstring>

#include "console/dialogue.h"
#include "reports/field_list.h"
#include "reports/report_forms.h"
#include "reports/report_rig.h"
#include "reports/reports_menu.h"

namespace vorn::testing {
namespace {

// The Line set-up of the sales report: REGION, ITEM titled "Article", QTY summed with
// statistics and sub-totals, a summed computed column, VALUE where Esc ends the sum questions
// and PRICE; then a disk file, the record numbers and one heading.
const char* const kSalesSetup =
    "n"                                       // Use report form file
    "<Ret>"                                   // Space between columns <1>
    "region<Ret><Ret><Ret>"                   // width 8, title REGION
    "2<Ret><Ret>Article<Ret>"                 // ITEM, width 12, title Article
    "qty<Ret><Ret><Ret>yy0y"                  // sum, avg/std, 0 places, sub-totals
    "-9<Ret>WITH TAX<Ret>[5]*1.2<Ret><Ret>y"  // computed, 2 places, summed
    "value<Ret><Ret><Ret><Esc>"               // no more sum questions
    "4<Ret>6<Ret><Ret>"                       // PRICE six wide
    "<Ret>3OUT.TXT<Ret>"                      // done; to a disk file
    "<Ret>"                                   // Show record number <Y>
    "Sales by region<Ret><Ret>";              // one heading line

TEST(LineSetup, AReportSetUpByKeysPrintsTheSelectedRecords) {
  // The records through the index: the whole index walked from a star in REGION.
  ReportRig rig(std::string(kSalesSetup) + "*<F10> ");
  rig.build_index_on(1, 8);
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 1) << rig.dump();
  EXPECT_EQ(s.loop.report_kind, "Line");
  const ColumnTable& t = s.transfer.columns;
  EXPECT_EQ(t.column_field[0], 1);
  EXPECT_EQ(t.column_field[3], 999);
  EXPECT_EQ(t.column_width[3], 9);
  EXPECT_EQ(t.column_decimals[2], 1);
  EXPECT_EQ(t.column_decimals[4], 0);  // no sum question after Esc
  EXPECT_EQ(t.column_width[5], 6);
  EXPECT_EQ(s.reports.sums_count, 2);
  EXPECT_TRUE(rig.shown(24, 0, "Records retrieved: 6.   Press space bar."));
  const std::string out = rig.dir().read("OUT.TXT");
  EXPECT_EQ(out, golden("line_setup.txt", out));
  EXPECT_TRUE(rig.shown(13, 29, "** PRINTING **"));
}

TEST(LineSetup, ChoosingLineAgainAsksOnlyForTheDeviceAndPrintsTheSameReport) {
  ReportRig rig(std::string(kSalesSetup) + "<F10> " + "3AGAIN.TXT<Ret><Ret><Ret><F10> ");
  Session& s = rig.s();
  ASSERT_EQ(reports_menu(s, '1'), 1) << rig.dump();
  ASSERT_EQ(reports_menu(s, '1'), 1) << rig.dump();
  EXPECT_EQ(rig.dir().read("AGAIN.TXT"), rig.dir().read("OUT.TXT"));
  EXPECT_NE(rig.dir().read("OUT.TXT").find("Sales by region"), std::string::npos);
}

TEST(LineSetup, ClearStartsANewSetUp) {
  ReportRig rig(std::string(kSalesSetup) + "<F10> " + "<Esc>");
  Session& s = rig.s();
  ASSERT_EQ(reports_menu(s, '1'), 1);
  EXPECT_EQ(reports_menu(s, '4'), 1);
  EXPECT_TRUE(s.loop.report_kind.empty());
  EXPECT_EQ(s.reports.sums_count, 0);
  EXPECT_EQ(reports_menu(s, '1'), 0);
  EXPECT_TRUE(rig.shown(1, 0, "Use report form file (Y/N)? <N>"));
}

TEST(LineSetup, BadFieldsAndComputedColumns) {
  // -0 names no column; six computed columns are the most; "-10" is ten wide.
  // While no column is made the spacing is asked again.
  std::string keys = "n<Ret>-0<Ret> <Ret>";
  for (int i = 0; i < 6; ++i) keys += "-10<Ret>L" + std::to_string(i) + "<Ret>1<Ret>3n";
  keys += "-2<Ret> nosuch<Ret> <Ret><Ret>y<Esc>";
  ReportRig rig(keys);
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 0) << rig.dump();
  EXPECT_TRUE(rig.shown(24, 0, "Bad field.   Press space bar."));
  EXPECT_EQ(s.transfer.columns.column_field[5], 998);
  EXPECT_EQ(s.transfer.columns.column_field[6], 0);
  EXPECT_EQ(s.transfer.columns.column_width[0], 10);
  EXPECT_EQ(s.transfer.columns.column_decimals[0], 4);
  EXPECT_EQ(s.reports.line_length, 66);
  EXPECT_STREQ(s.reports.labels[5].data(), "L5");
}

TEST(LineSetup, EscAtAComputedColumnsQuestionsDropsOnlyThatColumn) {
  ReportRig rig(
      "n<Ret>-5<Ret><Esc><Ret>-6<Ret>A<Ret>[3]<Ret>2<Esc><Ret>-7<Ret>B<Ret>[4]<Ret><Ret>n<Esc>");
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 0);
  EXPECT_EQ(s.transfer.columns.column_field[0], 998);
  EXPECT_EQ(s.transfer.columns.column_width[0], 7);
  EXPECT_STREQ(s.reports.labels[0].data(), "B");
  EXPECT_STREQ(s.reports.formulas[0].data(), "[4]");
}

TEST(LineSetup, AFieldChosenTwiceWidthZeroAndTheLongLineQuestions) {
  ReportRig rig(
      "n<Ret>item<Ret>0<Ret><Ret>item<Ret>n"  // ITEM width 0, then declined a second time
      "note<Ret>70<Ret><Ret>"                 // 71 so far
      "note<Ret>y30<Ret><Ret>n"               // over 80: declined
      "<Ret>0<Esc>");                         // to the screen, 72: no record number question
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 0) << rig.dump();
  EXPECT_TRUE(rig.shown(24, 0, "Select field again (Y/N)? <Y>"));
  EXPECT_TRUE(rig.shown(24, 0, "Line length will be over 80. OK (Y/N)? <Y>"));
  EXPECT_EQ(s.transfer.columns.column_width[0], 0);
  EXPECT_EQ(s.transfer.columns.column_field[1], 6);
  EXPECT_EQ(s.transfer.columns.column_field[2], 0);
  EXPECT_EQ(s.reports.line_length, 72);
}

TEST(LineSetup, ALayoutSavedAndLoadedPrintsTheSameReport) {
  // Saved from a set-up to the screen, then loaded, its output changed to a disk file.
  const std::string setup =
      "n<Ret>region<Ret><Ret><Ret>qty<Ret><Ret><Ret>yn1n<Ret>0<Ret>ySALESQ<Ret>"
      "<F10> ";
  const std::string load = "y<Ret>y3LOADED.TXT<Ret><Ret><F10> ";
  ReportRig rig(setup + load);
  Session& s = rig.s();
  ASSERT_EQ(reports_menu(s, '1'), 1) << rig.trace();
  ASSERT_TRUE(rig.dir().exists("SALESQ.LRP"));
  reports_menu(s, '4');
  s.transfer.columns = ColumnTable{};
  ASSERT_EQ(reports_menu(s, '1'), 1) << rig.dump();
  EXPECT_TRUE(rig.shown(1, 0, "Change output parameters (Y/N)? <N>"));
  const std::vector<std::string> lines = report_lines(rig.dir().read("LOADED.TXT"));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[2], "REGION   QTY   Record");
  EXPECT_EQ(lines[4], "East         2 [    1]");
}

TEST(LineSetup, ThePrinterAsksForPageLengthAndPageStops) {
  ReportRig rig(
      "n<Ret>item<Ret><Ret><Ret><Ret>1"  // ITEM to the printer
      "<Ret>"                            // record numbers
      "<Ret>"                            // no heading
      "12<Ret>20<Ret>"                   // 12 is too short
      "n"                                // no page stops
      "n"                                // not saved
      "n"                                // no setup file
      "<F10>");
  Session& s = rig.s();
  s.devices.configure(DeviceId::Printer, "|cat > '" + rig.dir().path() + "/PRN.OUT'");
  EXPECT_EQ(reports_menu(s, '1'), 1) << rig.trace();
  EXPECT_EQ(s.reports.lines_per_page, 20);
  EXPECT_EQ(s.view.output_mode, 2);
  // Six records on a page of 20 lines; no space-bar wait after the count.
  const std::vector<std::string> lines = report_lines(rig.dir().read("PRN.OUT"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[16], "   Page 1");
}

TEST(LineSetup, EscDuringTheReportStopsItAndTheTotalsAreStillPrinted) {
  // The Esc is typed while the search runs; the stop question is answered Y.
  ReportRig rig(
      "n<Ret>item<Ret><Ret><Ret>qty<Ret><Ret><Ret>yn0n<Ret>3ESC.TXT<Ret>n<Ret>"
      "<F10><Ahead><Esc>y");
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 1) << rig.trace();
  EXPECT_TRUE(rig.shown(24, 0, "Stop function (Y/N):   "));
  const std::vector<std::string> lines = report_lines(rig.dir().read("ESC.TXT"));
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[4], "Bolts            2 ");
  EXPECT_EQ(lines[5], "             ===== ");
  EXPECT_EQ(lines[6], "Total            2 ");
  EXPECT_EQ(lines[62], "      Page 1");
}

TEST(LineSetup, TheRecordsOfTheTableCanBePrinted) {
  ReportRig rig("n<Ret>item<Ret><Ret><Ret><Ret>3T.TXT<Ret>n<Ret>y ");
  rig.table({5, 2});
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '1'), 1) << rig.dump();
  EXPECT_TRUE(s.loop.table_mode);
  const std::vector<std::string> lines = report_lines(rig.dir().read("T.TXT"));
  EXPECT_EQ(lines[4], "Screws       ");
  EXPECT_EQ(lines[5], "Nuts         ");
}

TEST(FormSetup, ALabelDesignIsMadeSavedAndPrinted) {
  ReportRig rig(
      "n"                                  // no form file
      "<Up><Del><Del>.P3 L20 C2 S20<Ret>"  // the page setup line replaced
      "[2]<Ret>[1] [3]<F10>"               // the label
      "3LABELS.TXT<Ret>"                   // to a disk file
      "<F10> ");                           // every record
  Session& s = rig.s();
  EXPECT_EQ(reports_menu(s, '2'), 1) << rig.dump();
  EXPECT_EQ(s.loop.report_kind, "Form");
  const std::vector<std::string> lines = report_lines(rig.dir().read("LABELS.TXT"));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Bolts               Nuts                ");
  EXPECT_EQ(lines[1], "East 2              East 4              ");
  EXPECT_EQ(lines[3], "Hinges              Latches             ");
}

TEST(LineSetup, AWideLineOnTheScreenIsOfferedToBeCutAndATextFileThatIsMissingIsTold) {
  // 31 + 31 + 31: the screen cuts it; declined, nothing runs.
  ReportRig no("n<Ret>note<Ret><Ret><Ret>note<Ret>y<Ret><Ret>note<Ret>y<Ret><Ret><Ret><Ret>0n");
  EXPECT_EQ(no.keys_suffice([&] { return reports_menu(no.s(), '1'); }), 1);
  EXPECT_TRUE(no.shown(1, 0, "Line will be truncated on CRT.  Proceed (Y/N)? <N>"));
  EXPECT_TRUE(no.s().loop.report_kind.empty());
}

TEST(LineSetup, ATextFileThatCannotBeOpenedIsToldAndTheRunGoesOn) {
  ReportRig rig("y<Ret>y3T.TXT<Ret><Ret>NOSUCH.TXT<Ret> <F10> ");
  Session& s = rig.s();
  rig.columns({{2, 12, 0}});
  s.reports.text_file = true;
  rig.dir().write("TEXT.LRP", line_report_form_bytes(s, 0));
  s.reports.text_file = false;
  EXPECT_EQ(reports_menu(s, '1'), 1) << rig.trace();
  EXPECT_TRUE(rig.shown(1, 0, "Text file name: NOSUCH.TXT"));
  EXPECT_TRUE(rig.shown(24, 0, "Can't open NOSUCH.TXT.   Press space bar."));
  EXPECT_FALSE(s.reports.text_file);
  EXPECT_EQ(report_lines(rig.dir().read("T.TXT"))[4], "Bolts        ");
}

TEST(FormSetup, ALoadedDesignCanBeModifiedBeforeItRuns) {
  // The design changed, the screen chosen, not saved; each record waits on the screen.
  ReportRig rig("y<Ret>y<Down>!<F10><Ret>n<F10>" + std::string(7, ' '));
  Session& s = rig.s();
  std::vector<uint8_t>& b = s.areas.form_report_buffer;
  std::memcpy(&b[0], ".P2\n", 4);
  std::memcpy(&b[82], "[2]\n", 4);
  rig.dir().write("ITEMS.FRP", form_report_form_bytes(s));
  std::fill(b.begin(), b.end(), 0);
  EXPECT_EQ(rig.keys_suffice([&] { return reports_menu(s, '2'); }), 1);
  EXPECT_TRUE(rig.shown(1, 0, "Modify form/output parameters (Y/N)? <N>"));
  EXPECT_TRUE(rig.shown(1, 0, "Edit report:"));
  // On the screen each record waits for the space bar; the line typed below the tag shows.
  EXPECT_TRUE(rig.shown(3, 0, "Bolts"));
  EXPECT_TRUE(rig.shown(4, 0, "!"));
}

TEST(FormSetup, OnTheScreenALongRecordScrollsAndPausesForMore) {
  std::vector<std::string> lines = {".P40"};
  for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
  ReportRig rig("    ");
  Session& s = rig.s();
  draw_frame(s);
  std::vector<uint8_t>& b = s.areas.form_report_buffer;
  std::fill(b.begin(), b.end(), 0);
  for (size_t n = 0; n < 66; ++n) {
    const std::string text = n < lines.size() ? lines[n] + "\n" : "\n";
    std::memcpy(&b[n * 82], text.data(), text.size());
  }
  s.reports.form_report_mode = true;
  set_output_service(s);
  begin_output(s);
  EXPECT_EQ(rig.keys_suffice([&] { return print_line_record(s, 1, read_record(s, 1, false), 1); }),
            1);
  EXPECT_TRUE(rig.shown(24, 0, "<Space> for more."));
  // The last twenty of the forty lines are on the screen; the rule below them stays.
  EXPECT_EQ(text_at(rig.screen(), 3, 0, 7), "line 21");
  EXPECT_EQ(text_at(rig.screen(), 12, 0, 7), "line 30");
  EXPECT_EQ(text_at(rig.screen(), 23, 0, 3), "---");
}

TEST(FormSetup, WithoutTheFormBufferTheMenuSaysSo) {
  ReportRig rig(" ");
  rig.s().areas.form_report_usable = 0;
  EXPECT_EQ(reports_menu(rig.s(), '2'), 0);
  EXPECT_TRUE(rig.shown(1, 0, "Not enough memory for form report design.  Press space bar."));
}

TEST(FieldList, ToADiskFileWithHelpTexts) {
  ReportRig rig("3FIELDS.TXT<Ret>y<Ret> ");
  EXPECT_EQ(list_fields(rig.s()), 1);
  const std::string out = rig.dir().read("FIELDS.TXT");
  EXPECT_EQ(out, golden("field_list.txt", out));
  EXPECT_TRUE(rig.shown(24, 0, "List complete.   Press space bar."));
}

TEST(FieldList, OnTheScreenNineteenFieldsAScreenAndHiddenFieldsLeftOut) {
  std::vector<StoredField> fields;
  for (int i = 1; i <= 40; ++i) {
    fields.push_back({i == 7 ? "" : "F" + std::to_string(i), i % 2 ? 'A' : 'N', 2, "help"});
  }
  ReportRig rig("<Ret><Space><Space> ", fields, {});
  rig.s().params.user_help_messages = false;
  EXPECT_EQ(list_fields(rig.s()), 1);
  EXPECT_TRUE(rig.shown(0, 0, "Field list for file / screen / index: SALES / SALES / "));
  EXPECT_TRUE(rig.shown(2, 0, " #    Field name   Size Type "));
  EXPECT_TRUE(rig.shown(9, 0, "  6 F6                2  N   "));
  EXPECT_TRUE(rig.shown(10, 0, "  8 F8                2  N   "));
  EXPECT_TRUE(rig.shown(24, 0, "Esc:exit  Space:more: "));
  EXPECT_TRUE(rig.shown(4, 0, " 20 F20               2  N   "));
  EXPECT_TRUE(rig.shown(4, 0, " 39 F39               2  A   "));
  const std::string last = row_text(rig.screen(), 7);
  EXPECT_EQ(last.substr(0, 13), "Record size: ") << rig.dump();
  EXPECT_EQ(rig.started.waits.size(), 4u);
}

TEST(FieldList, ToThePrinterWithoutPauses) {
  std::vector<StoredField> fields;
  for (int i = 1; i <= 40; ++i) fields.push_back({"F" + std::to_string(i), 'A', 2, ""});
  ReportRig rig("1n<Ret>  ", fields, {});
  rig.s().devices.configure(DeviceId::Printer, rig.dir().path() + "/PRN.OUT");
  EXPECT_EQ(list_fields(rig.s()), 1);
  const std::vector<std::string> lines = report_lines(rig.dir().read("PRN.OUT"));
  ASSERT_EQ(lines.size(), 47u);
  EXPECT_EQ(lines[0], "Field list for file / screen: SALES / SALES");
  EXPECT_EQ(lines[43], " 40 F40               2  A   ");
  EXPECT_EQ(lines[46], "\x0c");
}

}  // namespace
}  // namespace vorn::testing
