// A bare session over a key script with its buffers as after start-up: C: is the rig's
// directory, the data path its root, and every key wait's screen is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/startup.h"
#include "harness/harness.h"
#include "session.h"

namespace vorn::testing {

struct StartedRig {
  explicit StartedRig(const std::string& keys) : rig(keys) {
    Session& s = rig.s();
    s.startup.memory_reserve = 5000;
    EXPECT_EQ(allocate_buffers(s), AllocResult::Ok);
    s.startup.startup_dir = "C:\\";
    s.startup.data_path = "C:\\";
    s.file.drive_prefix = "C:";
    s.startup.parameter_file_name = "default.par";
    rig.terminal().on_wait = [this](const Screen& scr) { waits.push_back(scr); };
  }
  StartedRig(const StartedRig&) = delete;
  StartedRig& operator=(const StartedRig&) = delete;

  Session& s() { return rig.s(); }
  const Screen& screen() { return rig.screen(); }
  TempDir& dir() { return rig.dir(); }
  // Whether any key wait showed `text` at (row, col).
  bool shown(int row, int col, const std::string& text) const {
    for (const Screen& scr : waits) {
      if (text_at(scr, row, col, static_cast<int>(text.size())) == text) return true;
    }
    return false;
  }

  ConsoleRig rig;
  std::vector<Screen> waits;
};

}  // namespace vorn::testing
