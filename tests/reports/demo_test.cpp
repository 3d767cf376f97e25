// The whole program on the demo file, driven by one key script: a printer setup file made in
// Misc., a line report with a computed column, sub-totals and statistics designed, saved and
// printed to the printer pipe, run again to a disk file, the field list, and a label report.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/harness.h"
#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

std::string trace(const RunResult& result) {
  std::string out;
  for (const Screen& w : result.waits) {
    out += "[" + row_utf8(w, 1) + "]\n[" + row_utf8(w, 24) + "]\n";
  }
  return out;
}

const char* const kDemoScript =
    // Misc., Set printer: PRINTER.PSU with ESC @ before a report and a form feed after it.
    "/ms<Ret>27<Ret>64<Ret><Ret>12<Ret><Ret><Ret>"
    // Reports, Line: ITEM, QTY summed with statistics and sub-totals, a computed column with
    // tax, SUPPLIER; to the printer, with a heading, saved as STOCK.
    "/rln<Ret>"
    "item<Ret>16<Ret><Ret>"
    "qty<Ret><Ret><Ret>yy0y"
    "-10<Ret>INCL TAX<Ret>[4]*1.1<Ret><Ret>y"
    "supplier<Ret><Ret><Ret>"
    "<Ret>1<Ret>Stock by item<Ret><Ret><Ret><Ret>ySTOCK<Ret>"
    // The printer setup file, then the items beginning with C through the index.
    "y<Ret><Ret>C*<F10>"
    // Line again: only the device, now a disk file, and the heading kept.
    "l3INVENT.TXT<Ret><Ret><Ret>C*<F10> "
    // Structure to a disk file with the help messages.
    "s3FIELDS.TXT<Ret>y<Ret> "
    // Form: labels three across, four lines each.
    "fn<Up>.P4 O0 L26 C3 S26<Home><Down>[1]<Ret>Qty [2] at [3]<Ret>[5]<F10>"
    "3LABELS.TXT<Ret>C*<F10> "
    "qy";

TEST(Demo, ReportsOnTheDemoFileByKeys) {
  ScriptedSession session;
  const std::string dir = session.dir().path();
  const std::string demo = "sh '" VORN_SOURCE_DIR "/examples/make-demo.sh' '" VORN_BINARY "' '" +
                           dir + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(demo.c_str()), 0);
  const RunResult result = session.run(kDemoScript, {"-fINVENT"}, [&dir](Session& s) {
    s.devices.configure(DeviceId::Printer, "|cat > '" + dir + "/PRN.OUT'");
  });
  ASSERT_EQ(result.status, 0) << trace(result);
  TempDir& d = session.dir();
  EXPECT_EQ(d.read("PRINTER.PSU"), zero_padded("\x1b@", 10) + zero_padded("\x0c", 10));
  const std::string report = d.read("INVENT.TXT");
  EXPECT_EQ(report, golden("demo_line.txt", report)) << trace(result);
  EXPECT_EQ(d.read("PRN.OUT"), "\x1b@" + report + "\x0c");
  const std::string form = d.read("STOCK.LRP");
  EXPECT_EQ(form, golden("demo_stock.lrp", form));
  const std::string fields = d.read("FIELDS.TXT");
  EXPECT_EQ(fields, golden("demo_fields.txt", fields));
  const std::string labels = d.read("LABELS.TXT");
  EXPECT_EQ(labels, golden("demo_labels.txt", labels));
}

}  // namespace
}  // namespace vorn::testing
