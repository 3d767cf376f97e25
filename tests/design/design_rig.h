// A bare session for the designer's tests: the console and the buffers, a file name, and a
// form built entry by entry, driven by a key script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/startup.h"
#include "harness/harness.h"
#include "loop_state.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/file_names.h"
#include "storage/form_file.h"

namespace vorn::testing {

class DesignRig {
 public:
  explicit DesignRig(const std::string& script, int task = TASK_CREATE) : rig_(script) {
    Session& s = rig_.s();
    EXPECT_EQ(allocate_buffers(s), AllocResult::Ok);
    s.loop.current_task = task;
    s.file.file_name = s.file.form_name = s.file.index_name = "TEST";
    build_file_paths(s);
    set_field_def(s, 0, FieldDef{1, 'N', 0, 0, 0, 0, 2, 0, {}});
    rig_.terminal().on_wait = [this](const Screen& screen) { waits_.push_back(screen); };
  }

  Session& s() { return rig_.s(); }
  const Screen& screen() const { return rig_.screen(); }
  ScriptTerminal& terminal() { return rig_.terminal(); }
  TempDir& dir() { return rig_.dir(); }
  int beeps() { return rig_.terminal().beeps(); }

  // Field n: page, name, type, name at (name_row, name_col), data mark at (data_row, data_col),
  // size; the offsets follow from the sizes before it.
  void field(int n, int page, const std::string& name, char type, int name_row, int name_col,
             int data_row, int data_col, int size, const std::string& help = "") {
    Session& ss = s();
    int offset = 0;
    for (int k = 0; k < n; ++k) offset += field_def(ss, k).size;
    set_field_def(ss, n,
                  FieldDef{page, type, name_col, name_row, data_col, data_row, size, offset, name});
    uint8_t* h = help_text_buffer(ss, n);
    std::fill(h, h + HELP_TEXT_SIZE, uint8_t{0});
    std::copy(help.begin(), help.end(), h);
    ss.file.field_count = n + 1;
  }

  // Runs `step` and reports whether it ended before the script ran out.
  template <typename F>
  bool run(F step) {
    try {
      step();
      return true;
    } catch (const PowerOff&) {
      ADD_FAILURE() << "the key script ran out";
      return false;
    }
  }

  // Whether row `row` read `text` from column `col` at one of the key waits.
  bool seen(int row, int col, const std::string& text) const {
    for (const Screen& screen : waits_) {
      if (text_at(screen, row, col, static_cast<int>(text.size())) == text) return true;
    }
    return false;
  }
  const std::vector<Screen>& waits() const { return waits_; }

 private:
  ConsoleRig rig_;
  std::vector<Screen> waits_;
};

}  // namespace vorn::testing
