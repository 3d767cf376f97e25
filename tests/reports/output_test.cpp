// The report output layer: the device prompt, the disk file, the printer through a pipe with
// its setup sequences, devices that are not ready or fail, and the printer setup files.
#include "reports/output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reports/printer_setup.h"
#include "reports/report_rig.h"

namespace vorn::testing {
namespace {

// The stored setup file: the setup sequence and the reset sequence, zero-padded to 10 each.
std::string psu_bytes(const std::string& setup, const std::string& reset) {
  return zero_padded(setup, 10) + zero_padded(reset, 10);
}

// The key x is no choice and is passed over, so "x0" still ends at the screen. Esc hands back its
// own key code, 27, instead of a device number.
TEST(DevicePrompt, ChoosesTheDevice) {
  struct Case {
    std::string keys;
    int device;
  };
  const std::vector<Case> cases = {
      {"<Ret>", DEVICE_CRT}, {"x0", DEVICE_CRT}, {"<Esc>", 27},
      {"1", DEVICE_PRN},     {"2", DEVICE_AUX},
  };
  for (const Case& c : cases) {
    ReportRig rig(c.keys);
    // Choices 1 and 2 need a device that is ready, so both are pointed at files in the rig's
    // directory. An empty path would make them "not ready" and hold the user at the prompt.
    rig.s().devices.configure(DeviceId::Printer, rig.dir().path() + "/PRN.OUT");
    rig.s().devices.configure(DeviceId::Serial, rig.dir().path() + "/AUX.OUT");
    EXPECT_EQ(choose_output_device(rig.s()), c.device) << c.keys;
    EXPECT_TRUE(rig.shown(1, 0, "Output to  (0:CRT  1:PRN  2:AUX  3:Disk): <0>"));
  }
}

TEST(DevicePrompt, ADiskFileIsCreatedAndAnEmptyNameAsksAgain) {
  // An empty name leads back to the device question, not to a second name question, which is why
  // the script has to press 3 again before REPORT.TXT.
  ReportRig rig("3<Ret>3REPORT.TXT<Ret>");
  EXPECT_EQ(choose_output_device(rig.s()), DEVICE_DISK);
  EXPECT_TRUE(rig.s().reports.to_file);
  EXPECT_TRUE(rig.shown(1, 0, "Output file name: "));
  set_output_service(rig.s());
  begin_output(rig.s());
  report_text(rig.s(), "abc");
  report_newlines(rig.s(), 1);
  end_output(rig.s());
  // A report newline is a line feed followed by a carriage return, in that order.
  EXPECT_EQ(rig.dir().read("REPORT.TXT"), "abc\n\r");
  EXPECT_FALSE(rig.s().reports.to_file);
}

TEST(DevicePrompt, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  // After the n the device prompt comes back, and the 0 then picks the screen. The bytes read
  // beforehand show that the refused file was not truncated.
  ReportRig rig("3SALES.FIL<Ret>n0");
  const std::string before = rig.dir().read("SALES.FIL");
  EXPECT_EQ(choose_output_device(rig.s()), DEVICE_CRT);
  EXPECT_TRUE(rig.shown(1, 0, "WARNING: The existing file will be destroyed. O.K. (Y/N) <N>"));
  EXPECT_EQ(rig.dir().read("SALES.FIL"), before);
}

TEST(DevicePrompt, ADeviceThatIsNotReadyKeepsTheUserAtThePrompt) {
  // Each space answers one "not ready" message, and the final 0 is the only choice that lets the
  // prompt return.
  ReportRig rig("1 2 0");
  rig.s().devices.configure(DeviceId::Printer, "");
  rig.s().devices.configure(DeviceId::Serial, "");
  EXPECT_EQ(choose_output_device(rig.s()), DEVICE_CRT);
  EXPECT_TRUE(rig.shown(1, 0, "Printer is not ready.  Press space bar."));
  EXPECT_TRUE(rig.shown(1, 0, "Serial device is not ready.  Press space bar."));
}

// The sales report of the line report tests, to the printer through a pipe, with a setup file.
TEST(PrinterPipe, GivesTheDiskFileBytesWithTheSetupAndResetSequences) {
  // The same report goes to disk first, in a rig of its own, to give the bytes the printer has to
  // match.
  ReportRig disk("");
  sales_by_region(disk);
  disk.to_disk();
  disk.print({}, true);

  ReportRig rig("y<Ret><Ret>");
  rig.dir().write("EPSON.PSU", psu_bytes("\x1b@", "\x0c"));
  sales_by_region(rig);
  // A leading "|" makes the rest a shell command, so cat stands in for the printer and its output
  // file shows what the pipe carried.
  rig.to_printer("|cat > '" + rig.dir().path() + "/PRN.OUT'");
  EXPECT_EQ(use_printer_setup(rig.s()), 1);
  rig.print({}, true);
  EXPECT_TRUE(rig.shown(24, 0, "Make sure printer is on, then press Ret (Esc to exit)."));
  // The zero padding of the setup file is not sent: only ESC @ comes before the report and only
  // the form feed after it.
  EXPECT_EQ(rig.dir().read("PRN.OUT"), "\x1b@" + disk.dir().read("OUT.TXT") + "\x0c");
  EXPECT_EQ(disk.dir().read("OUT.TXT"), golden("line_subtotals.txt", disk.dir().read("OUT.TXT")));
}

TEST(PrinterPipe, EscAtTheReadyQuestionSendsNoSetupButTheResetStill) {
  ReportRig rig("y<Ret><Esc>");
  rig.dir().write("EPSON.PSU", psu_bytes("\x1b@", "\x0c"));
  rig.columns({{2, 12, 0}});
  rig.to_printer(rig.dir().path() + "/PRN.OUT");
  EXPECT_EQ(use_printer_setup(rig.s()), 1);
  rig.print({1});
  const std::string out = rig.dir().read("PRN.OUT");
  // The output opens with the page's blank line, where ESC @ would stand had the setup been sent.
  EXPECT_EQ(out.substr(0, 2), "\n\r");
  EXPECT_EQ(out.back(), '\x0c');
}

TEST(PrinterPipe, ASetupSequenceWhoseFirstByteIsZeroSendsNothing) {
  ReportRig rig("y<Ret><Ret>");
  // The length 2 is given because a plain literal would end at its leading zero. The ESC behind
  // that zero must not reach the printer, since a sequence stops at its first zero byte.
  rig.dir().write("BLANK.PSU", psu_bytes(std::string("\0\x1b", 2), ""));
  rig.columns({{2, 12, 0}});
  rig.to_printer(rig.dir().path() + "/PRN.OUT");
  EXPECT_EQ(use_printer_setup(rig.s()), 1);
  rig.print({1});
  EXPECT_EQ(rig.dir().read("PRN.OUT").substr(0, 4), "\n\r\n\r");
}

TEST(PrinterPipe, AShortSetupFileIsToldAndItsMissingCodesAre255) {
  ReportRig rig("y<Ret> <Ret>");
  rig.dir().write("SHORT.PSU", "\x1b");
  rig.to_printer(rig.dir().path() + "/PRN.OUT");
  EXPECT_EQ(use_printer_setup(rig.s()), 1);
  EXPECT_TRUE(rig.shown(24, 0, "Printer file is short: missing codes are 255.  Press space bar."));
  end_output(rig.s());
  // One byte is read and 19 of the 20 are filled in: nine in the setup sequence and ten in the
  // reset sequence. As 255 is not zero, none of them ends a sequence and all are sent.
  EXPECT_EQ(rig.dir().read("PRN.OUT"), "\x1b" + std::string(19, '\xff'));
}

TEST(PrinterPipe, ACommandThatFailsIsReportedAndTheProgramGoesOn) {
  ReportRig rig(" ");
  rig.columns({{2, 12, 0}});
  // Here cat takes all the output, so the writes succeed and the failure shows only in the
  // command's exit status, once the pipe is closed.
  rig.to_printer("|cat >/dev/null; exit 3");
  rig.print({1, 2});
  EXPECT_TRUE(rig.shown(24, 0, "Device error.  Press space bar."));
  EXPECT_FALSE(output_ok(rig.s()));
}

TEST(PrinterPipe, ACommandThatQuitsEarlyStopsTheReportWithoutAHang) {
  ReportRig rig(" ");
  rig.columns({{6, 30, 0}, {6, 30, 0}, {6, 30, 0}});
  rig.to_printer("|head -c 10 >/dev/null");
  // Three columns of 30 with their spacing make about 95 bytes a line, some 285,000 in all. That
  // is far more than a pipe normally buffers, so the writes must meet the closed end.
  std::vector<int> many(3000, 5);
  const int printed = rig.print(many);
  EXPECT_LT(printed, 3000);
  EXPECT_TRUE(rig.shown(24, 0, "Device error.  Press space bar."));
}

TEST(DiskOutput, AFullDiskIsReportedOnceAndStopsTheRun) {
  ReportRig rig(" ");
  rig.columns({{6, 30, 0}, {6, 30, 0}});
  rig.to_disk();
  // Two thousand lines of about 64 bytes need some 128,000 bytes, so the budget runs out well
  // inside the report. The script's single space answers a single message.
  rig.s().dos.faults.write_budget = 20000;
  std::vector<int> many(2000, 5);
  EXPECT_LT(rig.print(many), 2000);
  EXPECT_TRUE(rig.shown(24, 0, "ERROR [Bad save - check disk space.:6-64]   Press space bar."));
}

TEST(PrinterSetup, TheDialogueWritesTheTwentyBytes) {
  // An empty entry ends a sequence: 27 and 64 form the setup, 12 and -1 the reset, and the last
  // Ret accepts the save. The -1 is stored as the byte 255.
  ReportRig rig("EPSON<Ret>27<Ret>64<Ret><Ret>12<Ret>-1<Ret><Ret><Ret>");
  EXPECT_EQ(edit_printer_setup(rig.s()), 1);
  EXPECT_EQ(rig.dir().read("EPSON.PSU"), psu_bytes("\x1b@", "\x0c\xff"));
  EXPECT_TRUE(rig.shown(0, 0, "File: EPSON.psu"));
  EXPECT_TRUE(rig.shown(8, 0, "Setup: 27  64  "));
  EXPECT_TRUE(rig.shown(4, 0, "Enter decimal value and <Ret> for up to 10 characters."));
}

TEST(PrinterSetup, AnEmptyNameIsPrinterAndNSavesNothing) {
  ReportRig yes("<Ret>7<Ret><Ret><Ret>y");
  EXPECT_EQ(edit_printer_setup(yes.s()), 1);
  EXPECT_EQ(yes.dir().read("PRINTER.PSU"), psu_bytes("\x07", ""));
  ReportRig no("<Ret>7<Ret><Ret><Ret>n");
  EXPECT_EQ(edit_printer_setup(no.s()), 0);
  EXPECT_FALSE(no.dir().exists("PRINTER.PSU"));
  ReportRig esc("<Esc>");
  EXPECT_EQ(edit_printer_setup(esc.s()), 0);
}

TEST(PrinterSetup, AFailedWriteKeepsTheOldFile) {
  ReportRig rig("EPSON<Ret>7<Ret><Ret><Ret><Ret>  ");
  rig.dir().write("EPSON.PSU", psu_bytes("\x1b@", ""));
  // With renames failing, the save fails and the old bytes stay, which holds only while the new
  // file is written apart and then renamed over the old one.
  rig.s().dos.faults.fail_renames = true;
  EXPECT_EQ(edit_printer_setup(rig.s()), 0);
  EXPECT_TRUE(rig.shown(24, 0, "Can't open file. Press space bar."));
  EXPECT_EQ(rig.dir().read("EPSON.PSU"), psu_bytes("\x1b@", ""));
}

}  // namespace
}  // namespace vorn::testing
