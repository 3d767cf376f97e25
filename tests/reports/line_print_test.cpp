// Line report printing: the page layout, sub-totals, totals and statistics, as a disk file
// receives them.
#include <gtest/gtest.h>

#include <cstring>

#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

TEST(LineReport, SubTotalsTotalsAndStatisticsToADiskFile) {
  ReportRig rig("");
  sales_by_region(rig);
  rig.to_disk();
  EXPECT_EQ(rig.print({}, true), 6);
  const std::string out = rig.dir().read("OUT.TXT");
  EXPECT_EQ(out, golden("line_subtotals.txt", out));
  // The page is exactly 66 lines long, its footer on the fourth line from the bottom.
  const std::vector<std::string> lines = report_lines(out);
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_NE(lines[62].find("Page 1"), std::string::npos);
}

TEST(LineReport, AGroupOfOneRecordPrintsABlankLineInsteadOfASubTotalBlock) {
  ReportRig rig("");
  sales_by_region(rig);
  rig.to_disk();
  rig.print({}, true);
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  size_t north = 0;
  while (north < lines.size() && lines[north].rfind("North", 0) != 0) ++north;
  ASSERT_LT(north, lines.size());
  // East's block of two comes before North, a blank line after it; North alone has none.
  EXPECT_EQ(lines[north - 1], "");
  EXPECT_NE(lines[north - 3].find("-----"), std::string::npos);
  EXPECT_EQ(lines[north + 1], "");
  EXPECT_EQ(lines[north + 2], "");
  EXPECT_EQ(lines[north + 3].rfind("West", 0), 0u);
}

TEST(LineReport, RepeatedFirstColumnValuesAreBlankedExceptAtThePageTop) {
  ReportRig rig("");
  sales_by_region(rig);
  // 22 - 10 - 1 - 1 = 10 body lines a page: the page ends after Latches, inside West.
  rig.s().reports.lines_per_page = 22;
  rig.to_disk();
  rig.print({}, true);
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  std::vector<std::string> first_columns;
  for (const std::string& line : lines) {
    if (line.size() > 9 && line.find('[') != std::string::npos) {
      first_columns.push_back(line.substr(0, 8));
    }
  }
  // Page 1: East, (East), North, West; page 2 begins with the repeated West shown again.
  ASSERT_EQ(first_columns.size(), 6u);
  EXPECT_EQ(first_columns[0], "East    ");
  EXPECT_EQ(first_columns[1], "        ");
  EXPECT_EQ(first_columns[2], "North   ");
  EXPECT_EQ(first_columns[3], "West    ");
  EXPECT_EQ(first_columns[4], "West    ");
  EXPECT_EQ(first_columns[5], "        ");
  // Every page has its 22 lines, the totals and statistics going on to pages 2 and 3.
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(lines[18], "                     Page 1");
  EXPECT_EQ(lines[22 + 18], "                     Page 2");
  EXPECT_EQ(lines[44 + 3], lines[3]);
  EXPECT_EQ(lines[44 + 5], "     Field        Count     Sum       Average     Std Dev  ");
}

TEST(LineReport, ASummedGroupingColumnCountsTheValuesItLeavesBlank) {
  // Through an index on QTY: three records of 2, one of 5, two of 7. The repeated values are
  // left off the page, but they are summed and counted all the same: 25 from six values, not
  // the 14 from three that the printed ones would give.
  const std::vector<std::vector<std::string>> records = {
      {"A", "Bolts", "2"}, {"A", "Nuts", "2"}, {"A", "Pins", "2"},
      {"A", "Rods", "5"},  {"A", "Cams", "7"}, {"A", "Keys", "7"},
  };
  struct Case {
    bool subtotals;
    std::vector<std::string> lines;  // from the column titles to the totals
  };
  const std::vector<Case> cases = {
      {true,
       {"QTY   ITEM         ", "----- ------------ ", "", "    2 Bolts        ",
        "      Nuts         ", "      Pins         ", "-----              ", "    6              ",
        "", "    5 Rods         ", "", "", "    7 Cams         ", "      Keys         ",
        "-----              ", "   14              ",
        "=====              ", "   25              "}},
      {false,
       {"QTY   ITEM         ", "----- ------------ ", "    2 Bolts        ", "      Nuts         ",
        "      Pins         ", "    5 Rods         ", "    7 Cams         ", "      Keys         ",
        "=====              ", "   25              "}},
  };
  const std::vector<std::string> statistics = {
      "",
      "",
      "Statistics for summed fields:",
      "",
      "     Field        Count     Sum       Average     Std Dev  ",
      "----------------- ----- ----------- ----------- -----------",
      "QTY                   6       25.00        4.17        2.48",
  };
  for (const Case& c : cases) {
    ReportRig rig("", sales_fields(), records);
    Session& s = rig.s();
    rig.columns({{3, 5, 1}, {2, 12, 0}});
    s.reports.subtotals = c.subtotals;
    s.reports.avg_std = true;
    rig.index_on(3);
    rig.to_disk();
    EXPECT_EQ(rig.print({}, true), 6);
    const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), statistics.begin(), statistics.end());
    ASSERT_GE(lines.size(), 2 + expected.size()) << c.subtotals;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + expected.size()),
              expected)
        << "sub-totals " << c.subtotals;
  }
}

TEST(LineReport, SixtySixLinesWithOneHeadingGiveFiftyFiveBodyLinesAndTheFooterOnLine63) {
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= 60; ++i) records.push_back({"R", "Item " + std::to_string(i), "1"});
  // Sixty records are more than the index of a file without one may hold: the load says so.
  ReportRig rig(" ", sales_fields(), records);
  Session& s = rig.s();
  rig.columns({{2, 12, 0}, {3, 5, 0}});
  set_text(s.reports.header_lines[0].data(), HEADER_LINE_SIZE, "Items");
  rig.to_disk();
  rig.print();
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  ASSERT_EQ(lines.size(), 132u);
  // A blank line, the heading, a blank line, the titles and the underline; then the body.
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "       Items");
  EXPECT_EQ(lines[3], "ITEM         QTY   ");
  EXPECT_EQ(lines[4], "------------ ----- ");
  EXPECT_EQ(lines[5], "Item 1           1 ");
  EXPECT_EQ(lines[59], "Item 55          1 ");
  EXPECT_EQ(lines[60], "");
  EXPECT_EQ(lines[62], "      Page 1");
  EXPECT_EQ(lines[66 + 5], "Item 56          1 ");
  EXPECT_EQ(lines[66 + 62], "      Page 2");
}

TEST(LineReport, StatisticsOfTwoFourAndNine) {
  ReportRig rig("");
  Session& s = rig.s();
  rig.columns({{2, 12, 0}, {3, 5, 3}});
  s.reports.avg_std = true;
  rig.to_disk();
  rig.print({1, 2, 3});
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  std::string stats;
  for (const std::string& line : lines) {
    if (line.rfind("QTY", 0) == 0) stats = line;
  }
  EXPECT_EQ(stats, "QTY                   3       15.00        5.00        3.61");
}

TEST(LineReport, EmptyNumericValuesAreNotCountedAndFailedFormulasPrintTheirMarker) {
  std::vector<std::vector<std::string>> records = {
      {"A", "one", "2"}, {"A", "two", ""}, {"A", "three", "4"}};
  ReportRig rig("", sales_fields(), records);
  Session& s = rig.s();
  set_text(s.reports.labels[0].data(), LABEL_SIZE, "HALF");
  set_text(s.reports.formulas[0].data(), FORMULA_SIZE, "[3]/2");
  rig.columns({{2, 12, 0}, {3, 5, 1}, {999, 6, 2}});
  s.reports.avg_std = true;
  rig.to_disk();
  EXPECT_EQ(rig.print(), 3);
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  EXPECT_EQ(lines[4], "one              2    1.0 ");
  // The empty quantity: no value, and the formula's "not available" marker in its column.
  EXPECT_EQ(lines[5], "two                  !N/A ");
  EXPECT_EQ(lines[6], "three            4    2.0 ");
  bool qty = false, half = false;
  for (const std::string& line : lines) {
    if (line.rfind("QTY ", 0) == 0) {
      qty = true;
      EXPECT_EQ(line, "QTY                   2        6.00        3.00        1.41");
    }
    if (line.rfind("HALF ", 0) == 0) {
      half = true;
      EXPECT_EQ(line, "HALF                  2        3.00        1.50        0.71");
    }
  }
  EXPECT_TRUE(qty);
  EXPECT_TRUE(half);
}

TEST(LineReport, AColumnOfWidthZeroPrintsOnlyItsSpacingAndWideNumbersTheirLeadingCharacters) {
  ReportRig rig("");
  rig.columns({{2, 0, 0}, {4, 3, 0}, {1, 6, 0}});
  rig.to_disk();
  rig.print({3});
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  EXPECT_EQ(lines[2], " PRI REGION ");
  EXPECT_EQ(lines[4], " 3.0 North  ");
}

TEST(LineReport, ASumTooWideForItsColumnShowsStars) {
  std::vector<std::vector<std::string>> records = {{"A", "x", "99999"}, {"A", "y", "99999"}};
  ReportRig rig("", sales_fields(), records);
  rig.columns({{2, 6, 0}, {3, 5, 1}});
  rig.to_disk();
  rig.print();
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  EXPECT_EQ(lines[6], "       ===== ");
  EXPECT_EQ(lines[7], "Total  ***** ");
}

TEST(LineReport, OnTheScreenALineStopsAtTheWrapColumn) {
  ReportRig rig("<Ret><Ret>");
  rig.columns({{6, 30, 0}, {6, 30, 0}, {6, 30, 0}});
  set_output_service(rig.s());
  begin_output(rig.s());
  rig.print({5});
  const std::string row = row_text(rig.screen(), 3);
  EXPECT_EQ(row.substr(0, 31), "wood screws, 4 x 40 mm         ");
  EXPECT_EQ(row.substr(62, 16), "wood screws, 4 x");
  EXPECT_EQ(row.substr(78), "  ");
}

TEST(LineReport, NothingIsWrittenOutsideAReportWithoutSumsLabelsOrADevice) {
  ReportRig rig("");
  rig.s().reports.new_pass();
  set_output_service(rig.s());
  const Screen before = rig.screen();
  print_totals(rig.s());
  EXPECT_EQ(rig.screen().cells, before.cells);
}

}  // namespace
}  // namespace vorn::testing
