// The state reports keep for the whole run: the output device, the line report's settings, the
// form report's page values, the printing counters and totals.
#pragma once

namespace vorn {

struct ReportState {
  // What the main loop resets at the start of each pass.
  void new_pass() {}
};

}  // namespace vorn
