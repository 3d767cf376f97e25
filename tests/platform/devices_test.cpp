// PRN and AUX to a host file and through a pipe to a command, and their configuration from
// the environment.
#include "platform/devices.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_fixtures.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::EnvVar;
using testing::read_host;
using testing::write_host;
using TempDir = testing::HostDir;

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    devices.critical_error = [this](bool device) { critical.push_back(device); };
  }
  TempDir tmp;
  Devices devices;
  std::vector<bool> critical;
};

TEST_F(DevicesTest, NotConfiguredIsNotReady) {
  EXPECT_FALSE(devices.ready(DeviceId::Printer));
  EXPECT_FALSE(devices.ready(DeviceId::Serial));
  EXPECT_FALSE(devices.write(DeviceId::Printer, "x", 1));
  EXPECT_EQ(critical, std::vector<bool>{true});
}

TEST_F(DevicesTest, FileIsAppendedTo) {
  std::string file = tmp.path + "/prn.txt";
  { std::ofstream(file) << "old\n"; }
  devices.configure(DeviceId::Printer, file);
  EXPECT_TRUE(devices.ready(DeviceId::Printer));
  EXPECT_TRUE(devices.write(DeviceId::Printer, "line 1\n\r", 8));
  EXPECT_TRUE(devices.write(DeviceId::Printer, "end", 3));
  devices.end_report(DeviceId::Printer);
  EXPECT_TRUE(devices.write(DeviceId::Printer, "|2", 2));
  devices.end_report(DeviceId::Printer);
  EXPECT_EQ(read_host(file), "old\nline 1\n\rend|2");
  EXPECT_TRUE(critical.empty());
  EXPECT_FALSE(devices.ready(DeviceId::Serial));  // the other device is apart
}

TEST_F(DevicesTest, FileThatCannotBeOpened) {
  devices.configure(DeviceId::Serial, tmp.path + "/missing/aux.txt");
  EXPECT_FALSE(devices.ready(DeviceId::Serial));
  EXPECT_FALSE(devices.write(DeviceId::Serial, "x", 1));
  EXPECT_EQ(critical, std::vector<bool>{true});
  devices.configure(DeviceId::Serial, tmp.path);  // a directory
  EXPECT_FALSE(devices.ready(DeviceId::Serial));
}

TEST_F(DevicesTest, PipeToCommand) {
  std::string file = tmp.path + "/piped.txt";
  devices.configure(DeviceId::Printer, "|cat > " + file);
  EXPECT_TRUE(devices.ready(DeviceId::Printer));
  EXPECT_FALSE(fs::exists(file));  // started only at the first byte
  std::string big(200000, 'x');    // more than a pipe holds
  EXPECT_TRUE(devices.write(DeviceId::Printer, "head\n", 5));
  EXPECT_TRUE(devices.write(DeviceId::Printer, big.data(), static_cast<int>(big.size())));
  devices.end_report(DeviceId::Printer);  // waits for the command
  EXPECT_EQ(read_host(file), "head\n" + big);
  EXPECT_TRUE(critical.empty());
}

TEST_F(DevicesTest, CommandThatQuitsIsADeviceError) {
  devices.configure(DeviceId::Serial, "|true");
  std::string big(1 << 20, 'x');
  // The write meets a closed pipe: a device error, never a SIGPIPE that ends the program.
  EXPECT_FALSE(devices.write(DeviceId::Serial, big.data(), static_cast<int>(big.size())));
  EXPECT_EQ(critical, std::vector<bool>{true});
  EXPECT_FALSE(devices.ready(DeviceId::Serial));
  EXPECT_FALSE(devices.write(DeviceId::Serial, "x", 1));
  EXPECT_EQ(critical.size(), 2u);
  devices.end_report(DeviceId::Serial);
  EXPECT_TRUE(devices.ready(DeviceId::Serial));  // the next report tries again
}

// The end of a report says whether the device took it: the command's status decides, also for
// a program started with child statuses thrown away (SIGCHLD ignored, which exec keeps).
TEST_F(DevicesTest, EndOfReportTellsTheCommandsStatus) {
  struct Case {
    std::string setting;
    bool ignore_children;
    bool ok;
  };
  const Case cases[] = {
      {"|cat >/dev/null", false, true},
      {"|cat >/dev/null", true, true},
      {"|cat >/dev/null; exit 3", false, false},
      {"|cat >/dev/null; exit 3", true, false},
      {"|cat >" + tmp.path + "/missing/out.txt", false, false},
      {"/dev/full", false, false},
  };
  for (const Case& c : cases) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = c.ignore_children ? SIG_IGN : SIG_DFL;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGCHLD, &ignore, &old);
    Devices d;
    d.configure(DeviceId::Printer, c.setting);
    d.write(DeviceId::Printer, "report\n", 7);
    EXPECT_EQ(d.end_report(DeviceId::Printer), c.ok) << c.setting << " " << c.ignore_children;
    sigaction(SIGCHLD, &old, nullptr);
  }
}

TEST_F(DevicesTest, ConfigureFromEnvironment) {
  fs::create_directory(tmp.path + "/bin");
  std::string lpr = tmp.path + "/bin/lpr";
  { std::ofstream(lpr) << "#!/bin/sh\ncat >/dev/null\n"; }
  ::chmod(lpr.c_str(), 0755);
  struct Case {
    std::optional<std::string> prn, aux, path;
    std::string expected_prn, expected_aux;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, tmp.path + "/bin", "|lpr", ""},
      {std::nullopt, std::nullopt, "/nonexistent", "", ""},
      {"", std::nullopt, tmp.path + "/bin", "", ""},  // set but empty: no printer
      {"/dev/lp0", "|cat", tmp.path + "/bin", "/dev/lp0", "|cat"},
  };
  for (const Case& c : cases) {
    EnvVar prn("VORN_PRN", c.prn), aux("VORN_AUX", c.aux), path("PATH", c.path);
    Devices d;
    d.configure_from_environment();
    EXPECT_EQ(d.setting(DeviceId::Printer), c.expected_prn);
    EXPECT_EQ(d.setting(DeviceId::Serial), c.expected_aux);
  }
}

}  // namespace
}  // namespace vorn
