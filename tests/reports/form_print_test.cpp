// Form report printing: the page setup line, tags and their widths, word wrapping, the grave
// accent, tags over several lines, labels across, and the errors that stop a run.
#include "reports/form_print.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reports/form_design.h"
#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

// A finished design in the form report buffer: each line with its line feed, then the empty
// lines of a finished design up to 66.
void set_design(Session& s, const std::vector<std::string>& lines) {
  std::vector<uint8_t>& b = s.areas.form_report_buffer;
  std::fill(b.begin(), b.end(), 0);
  for (int n = 0; n < DESIGN_LINES; ++n) {
    const std::string text = n < static_cast<int>(lines.size()) ? lines[n] : "";
    std::memcpy(&b[static_cast<size_t>(n) * DESIGN_SLOT_SIZE], text.data(), text.size());
    b[static_cast<size_t>(n) * DESIGN_SLOT_SIZE + text.size()] = '\n';
  }
}

// A form report run of the given records to OUT.TXT; what print_form_record returned last.
int print_forms(ReportRig& rig, const std::vector<int>& numbers) {
  Session& s = rig.s();
  s.reports.form_report_mode = true;
  rig.to_disk();
  int position = 0, result = 1;
  for (int n : numbers) {
    std::vector<uint8_t> record(read_record(s, n, false),
                                read_record(s, n, false) + s.file.record_size);
    result = print_line_record(s, n, record.data(), ++position);
    if (!result) break;
  }
  print_totals(s);
  end_output(s);
  return result;
}

TEST(FormReport, OneRecordAPageThroughTheDesign) {
  ReportRig rig("");
  set_design(rig.s(), {
                          ".P12 O2 L40                ; short pages",
                          "Sales record",
                          "Region: [1     ]  Item: [2          ]",
                          "Quantity [3  ] at [4     ] is [=[3]*[4]%2=  ]",
                          "Note: [6]",
                          "----------------------------------------",
                      });
  EXPECT_EQ(print_forms(rig, {1, 2, 3}), 1);
  const std::string out = rig.dir().read("OUT.TXT");
  EXPECT_EQ(out, golden("form_pages.txt", out));
  // Three pages of 12 lines; the end of the run adds two line ends.
  const std::vector<std::string> lines = report_lines(out);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[36] + lines[37], "");
  EXPECT_EQ(lines[0], "  Sales record");
  // Each tag is as wide as it stands in the design; the formula tag three less.
  EXPECT_EQ(lines[1], "  Region: East    Item: Bolts      ");
  EXPECT_EQ(lines[2], "  Quantity 2   at 1.50   is 3.00        ");
  EXPECT_EQ(lines[12], lines[0]);
}

TEST(FormReport, ADesignWithoutAPageSetupLinePrintsSixtySixLinesOfSeventyCharacters) {
  ReportRig rig("");
  set_design(rig.s(), {"[6]" + std::string(75, 'x')});
  print_forms(rig, {5});
  const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
  ASSERT_EQ(lines.size(), 66u + 2u);
  // The value wraps; the design's own text beyond 70 characters is dropped.
  EXPECT_EQ(lines[0], "wood screws, 4 x 40 mm" + std::string(48, 'x'));
  EXPECT_EQ(rig.s().reports.left_offset, 0);
}

TEST(FormReport, LabelsThreeAcrossOfWidth26GiveRowsOf78Characters) {
  ReportRig rig("");
  set_design(rig.s(), {".P4 O3 L26 C3 S26", "[2]", "[1] [3]", "[6]"});
  print_forms(rig, {1, 2, 3, 4, 5});
  const std::string out = rig.dir().read("OUT.TXT");
  EXPECT_EQ(out, golden("labels_across.txt", out));
  const std::vector<std::string> lines = report_lines(out);
  // Two rows of labels, four lines each: three labels, then the last two.
  ASSERT_EQ(lines.size(), 8u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 3u + 78u);
    EXPECT_EQ(line.substr(0, 3), "   ");
  }
  EXPECT_EQ(lines[0].substr(3), std::string("Bolts") + std::string(21, ' ') + "Nuts" +
                                    std::string(22, ' ') + "Hinges" + std::string(20, ' '));
  EXPECT_EQ(lines[2].substr(3, 26), "boxes of 100              ");
  EXPECT_EQ(lines[4].substr(3 + 52), std::string(26, ' '));
}

TEST(FormReport, LabelsOfSixLinesThreeAcrossOfWidth40WithAMarginOf2) {
  // Each label is 40 wide, but its lines hold at most 30 characters (the ruler shows the cut);
  // a row of labels is 120 characters after the margin, and six lines high.
  ReportRig rig("");
  set_design(rig.s(), {".P6 O2 L30 C3 S40", "[2] from [1]", "Qty [3] at [4]", "[6]",
                       "----+----1----+----2----+----3----+----4"});
  print_forms(rig, {1, 2, 3, 4});
  auto row = [](const std::string& a, const std::string& b, const std::string& c) {
    auto label = [](std::string text) { return text + std::string(40 - text.size(), ' '); };
    return "  " + label(a) + label(b) + label(c) + "\n\r";
  };
  const std::string ruler = "----+----1----+----2----+----3";
  const std::string first = row("Bolts from East", "Nuts from East", "Hinges from North") +
                            row("Qty 2 at 1.50", "Qty 4 at 0.25", "Qty 9 at 3.00") +
                            row("boxes of 100", "", "brass, polished") + row(ruler, ruler, ruler) +
                            row("", "", "") + row("", "", "");
  // The last row, partly filled, is printed by the end of the run.
  const std::string last = row("Latches from West", "", "") + row("Qty 1 at 12.00", "", "") +
                           row("", "", "") + row(ruler, "", "") + row("", "", "") + row("", "", "");
  const std::string expected = first + last;
  EXPECT_EQ(rig.dir().read("OUT.TXT"), expected);
}

TEST(FormReport, TagWidthsWrappingAndLineBreaks) {
  struct Case {
    std::vector<std::string> design;
    std::vector<std::string> record;  // NOTE's value
    std::vector<std::string> lines;   // the first lines printed
  };
  const std::vector<Case> cases = {
      // The whole value for a bare tag; at most w characters, padded, for a wider one.
      {{".P3", "[6]|", "[6    ]|"}, {"hinge pins"}, {"hinge pins|", "hinge|"}},
      {{".P2", "[6      ]|"}, {"ab"}, {"ab     |"}},
      // A grave accent breaks the line and is not printed.
      {{".P3", "[6]"}, {"first`second"}, {"first", "second"}},
      // Words wrap at the line limit; a word longer than the limit breaks after L + 1.
      {{".P3 L10", "[6]"}, {"one two three four"}, {"one two ", "three four"}},
      {{".P3 L4", "[6]"}, {"abcdefghij"}, {"abcde", "fghij"}},
      // A tag over three design lines always takes three lines, however short the value.
      {{".P5", "[6", "", " ]end", "after"}, {"x"}, {"x", "", "end", "after"}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> records = {{"", "", "", "", "", c.record[0]}};
    ReportRig rig("", sales_fields(), records);
    set_design(rig.s(), c.design);
    print_forms(rig, {1});
    const std::vector<std::string> lines = report_lines(rig.dir().read("OUT.TXT"));
    ASSERT_GE(lines.size(), c.lines.size()) << c.design[1];
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.design[1];
  }
}

TEST(FormReport, AFormulaThatFailsPrintsItsMarkerAndTheRunGoesOn) {
  ReportRig rig("");
  set_design(rig.s(), {".P1", "[=[3]/([4]-[4])=  ]|"});
  EXPECT_EQ(print_forms(rig, {1, 2}), 1);
  // The tag's width runs from the formula to the "]": 13 + 1 + 2 characters.
  EXPECT_EQ(rig.dir().read("OUT.TXT"), "!/0             |\n\r!/0             |\n\r\n\r\n\r");
}

TEST(FormReport, MalformedTagsStopTheRunWithTheirMessage) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"[=(1+2=  ]", "Formula error. "},
      {"[=1+2", "Formula error. "},
      {"[6 and no end", "Form format error. "},
  };
  for (const Case& c : cases) {
    ReportRig rig(" ");
    set_design(rig.s(), {".P2", "before", c.line});
    EXPECT_EQ(print_forms(rig, {1, 2}), 0) << c.line;
    EXPECT_TRUE(rig.shown(24, 0, c.message + " Press space bar.")) << c.line;
    // What came before the tag was written.
    EXPECT_EQ(report_lines(rig.dir().read("OUT.TXT"))[0], "before") << c.line;
  }
}

TEST(FormReport, ATagNamingNoFieldIsToldOnceAndPrintsNothing) {
  ReportRig rig(" ");
  set_design(rig.s(), {".P1", "<[99  ]>"});
  EXPECT_EQ(print_forms(rig, {1, 2, 3}), 1);
  EXPECT_EQ(rig.dir().read("OUT.TXT"), "<    >\n\r<    >\n\r<    >\n\r\n\r\n\r");
  EXPECT_TRUE(rig.shown(24, 0, "Tag [99] names no field of this file.  Press space bar."));
}

TEST(PageSetup, TheLineSetsThePageValuesAndLabelsCutThem) {
  struct Case {
    std::string line;
    int p, o, l, c, s;
    bool reset_shown;
  };
  const std::vector<Case> cases = {
      {DEFAULT_PAGE_SETUP, 66, 0, 70, 0, 0, false}, {".P6 O2 L30 C3 S40", 6, 2, 30, 3, 40, false},
      {".C3 S60", 10, 0, 52, 3, 52, true},          {".p5 o1 ; L20", 5, 1, 70, 0, 0, false},
      {".C1 S20", 66, 0, 70, 0, 20, false},         {".P100 L0", 66, 0, 0, 0, 0, false},
      {".P8 C9 S17 L17", 8, 0, 17, 9, 17, false},
  };
  auto defaults = [](ReportState& r) {
    r.label_rows = 66, r.left_offset = 0, r.line_limit = 70, r.labels_across = 0;
    r.label_width = 0;
  };
  for (const Case& c : cases) {
    ReportRig rig(c.reset_shown ? " " : "");
    ReportState& r = rig.s().reports;
    defaults(r);
    parse_page_setup(rig.s(), c.line);
    EXPECT_EQ(r.label_rows, c.p) << c.line;
    EXPECT_EQ(r.left_offset, c.o) << c.line;
    EXPECT_EQ(r.line_limit, c.l) << c.line;
    EXPECT_EQ(r.labels_across, c.c) << c.line;
    EXPECT_EQ(r.label_width, c.s) << c.line;
  }
  ReportRig rig(" ");
  defaults(rig.s().reports);
  parse_page_setup(rig.s(), ".C3 S60");
  EXPECT_TRUE(rig.shown(24, 0, "Parameters reset to: .P10 O0 L52 C3 S52    Press space bar."));
}

TEST(FormReport, OnTheScreenEachRecordWaitsAndEscStops) {
  ReportRig rig("<Ret><Esc>");
  set_design(rig.s(), {".P3", "Item [2]"});
  Session& s = rig.s();
  s.reports.form_report_mode = true;
  set_output_service(s);
  begin_output(s);
  int position = 0, result = 1;
  for (int n = 1; n <= 3 && result; ++n) {
    result = print_line_record(s, n, read_record(s, n, false), ++position);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(position, 2);
  EXPECT_TRUE(rig.shown(24, 0, "Press <space> to cont., <Esc> to stop: "));
  EXPECT_EQ(text_at(rig.screen(), 3, 0, 10), "Item Nuts ");
}

}  // namespace
}  // namespace vorn::testing
