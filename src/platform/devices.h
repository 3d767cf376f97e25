// The printer (PRN) and the serial port (AUX). Each is a host file or device that reports are
// appended to, or "|command": a command that the bytes of one report are piped to. A device
// that is not configured, or cannot be opened, is not ready.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <string>

namespace vorn {

enum class DeviceId { Printer, Serial };

class Devices {
 public:
  Devices() = default;
  ~Devices();
  Devices(const Devices&) = delete;
  Devices& operator=(const Devices&) = delete;

  // "" leaves the device not configured. A report still open on the device is ended first.
  void configure(DeviceId id, const std::string& setting);
  // VORN_PRN and VORN_AUX; without VORN_PRN the printer is "|lpr" when lpr is on PATH.
  void configure_from_environment();
  const std::string& setting(DeviceId id) const;

  // Installed by the console: the "Device error." path for a failing device write.
  std::function<void(bool device)> critical_error;

  // The printer / serial probe: configured, and a file that can be opened for appending.
  bool ready(DeviceId id);
  // Sends bytes; opens the device (starts the command) at the first byte of a report. A
  // failing write goes through critical_error(true) and returns false, and so does every
  // further write until the report ends.
  bool write(DeviceId id, const void* data, int n);
  // Closes the file, or closes the pipe and waits for the command to finish. False when a
  // write of the report failed or the command did not end with status 0.
  bool end_report(DeviceId id);

 private:
  struct Device {
    std::string setting;
    int fd = -1;
    pid_t pid = -1;  // the command of a pipe
    bool failed = false;
  };

  Device& device(DeviceId id) { return devices_[static_cast<size_t>(id)]; }
  bool open_device(Device& d);
  bool fail();

  std::array<Device, 2> devices_{};
};

}  // namespace vorn
