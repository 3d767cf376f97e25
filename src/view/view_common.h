// What the screens of View/Edit share: a key as they read it, the function keys by name, the
// messages on the top and bottom lines, and the room of the record table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/design_common.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/record_file.h"

namespace vorn::view {

constexpr int F1 = SCAN_F1, F2 = SCAN_F1 + 1, F3 = SCAN_F1 + 2, F4 = SCAN_F1 + 3, F5 = SCAN_F1 + 4,
              F6 = SCAN_F1 + 5, F7 = SCAN_F1 + 6, F8 = SCAN_F1 + 7, F9 = SCAN_F1 + 8,
              F10 = SCAN_F10;

// A key: an ordinary code, or an extended key's scan code.
struct Key {
  int code = KEY_RET;
  bool ext = false;
  bool is(int scan) const { return ext && code == scan; }
  bool is_char(int c) const { return !ext && code == c; }
};

// The messages on the two prompt lines, as the designer's screens write them.

// A message the user must acknowledge, with a beep on the bottom line.
inline void refuse(Session& s, const std::string& text) {
  bottom_message(s, text);
  beep(s);
  press_space(s);
}

inline void wait_top(Session& s, const std::string& text) {
  top_message(s, text);
  press_space(s);
}

inline void wait_bottom(Session& s, const std::string& text) {
  bottom_message(s, text);
  press_space(s);
}

inline bool is_index_field(const Session& s, int field) {
  return index_active(s) && index_key_field(s) == field;
}

// The entries record_table has: the table size, as far as the table could be allocated.
inline int table_capacity(const Session& s) {
  return std::min(s.params.table_size, static_cast<int>(s.areas.record_table.size()));
}

// The entries in use: up to the first 0.
inline int table_entries(const Session& s) {
  const int capacity = table_capacity(s);
  int n = 0;
  while (n < capacity && s.areas.record_table[static_cast<size_t>(n)] != 0) ++n;
  return n;
}

// Record n again as the file holds it, dropping edits made to it in memory and not saved. When
// the record window holds the record, the window is read again even while reads bring single
// records alone: a read into the record buffer would leave the edited copy in the window, where
// every later read of the record would find it and a later save would write it.
inline uint8_t* reread_from_file(Session& s, int n) {
  ActiveFile& f = s.file;
  const bool single = f.single_record_mode;
  if (n >= f.window_first && n <= f.window_last) f.single_record_mode = false;
  uint8_t* record = read_record(s, n, true);
  f.single_record_mode = single;
  return record;
}

}  // namespace vorn::view
