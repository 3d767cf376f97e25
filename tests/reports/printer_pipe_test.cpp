// Every kind of report printed by the whole program to a printer that is a pipe, set as a
// user sets it, through VORN_PRN: the printer receives the very bytes the disk file holds,
// with the setup file's codes before them and its reset codes after them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness/harness.h"
#include "platform/platform_fixtures.h"
#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

// A golden file of the disk reports, read as it stands.
std::string golden_bytes(const std::string& name) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/tests/reports/golden/" + name,
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A form report form as stored: each line with its line feed and a zero byte, blank lines up
// to 66, then "^", the printer (5), `settings` (lines a record, line limit, labels across and
// their width), no text file, no stop between pages, "#" and the owner.
std::string frp_bytes(const std::vector<std::string>& lines, const std::string& settings) {
  std::string b;
  for (size_t n = 0; n < 66; ++n) {
    b += (n < lines.size() ? lines[n] : "") + "\n";
    b += '\0';
  }
  return b + "^ 5 " + settings + " 0 0#   SALES";
}

std::string trace(const RunResult& result) {
  std::string out;
  for (const Screen& w : result.waits) {
    out += "[" + row_utf8(w, 1) + "]\n[" + row_utf8(w, 24) + "]\n";
  }
  return out;
}

TEST(PrinterPipe, EveryReportGivesThePrinterTheDiskFileBytesAndTheSetupCodes) {
  // The printer setup file: ESC @ first, a form feed at the end.
  const std::string setup = zero_padded("\x1b@", 10) + zero_padded("\x0c", 10);
  // Its question, the file picked from the list, and Ret when the printer is on.
  const std::string use_setup = "y<Ret><Ret>";
  struct Case {
    const char* what;
    std::string form;  // the form report form SALES.FRP, if any
    std::string keys;  // from the main menu to the end of the report
    std::string golden;
  };
  const std::vector<Case> cases = {
      // The first three records, those whose REGION is less than W, a page each.
      {"a form report",
       frp_bytes({".P12 O2 L40                ; short pages", "Sales record",
                  "Region: [1     ]  Item: [2          ]",
                  "Quantity [3  ] at [4     ] is [=[3]*[4]%2=  ]", "Note: [6]",
                  "----------------------------------------"},
                 "12 40 0 0"),
       "/rfy<Ret><Ret>" + use_setup + "W<Ret>4<F10>", "form_pages.txt"},
      // The first five records, those whose ITEM is less than W, as labels three across.
      {"labels three across",
       frp_bytes({".P4 O3 L26 C3 S26", "[2]", "[1] [3]", "[6]"}, "4 26 3 26"),
       "/rfy<Ret><Ret>" + use_setup + "<Ret>W<Ret>4<F10>", "labels_across.txt"},
      // The printer, the help texts in lines of 80, and a key when ready; then the end.
      {"the field list", "", "/rs1y<Ret>" + use_setup + "  ", "field_list.txt"},
  };
  for (const Case& c : cases) {
    ScriptedSession session;
    TempDir& dir = session.dir();
    dir.write("SALES.SCN", scn_bytes("SALES", sales_fields()));
    dir.write("SALES.FIL", fil_bytes(sales_fields(), sales_records()));
    dir.write("EPSON.PSU", setup);
    if (!c.form.empty()) dir.write("SALES.FRP", c.form);
    EnvVar printer("VORN_PRN", "|cat > '" + dir.path() + "/PRN.OUT'");
    const RunResult result = session.run(c.keys + "qy", {"-fSALES"});
    ASSERT_EQ(result.status, 0) << c.what << "\n" << trace(result);
    EXPECT_EQ(dir.read("PRN.OUT"), "\x1b@" + golden_bytes(c.golden) + "\x0c") << c.what << "\n"
                                                                              << trace(result);
  }
}

}  // namespace
}  // namespace vorn::testing
