// The one error report of the file layer, and the cursor handling every disk operation shares.
#pragma once

#include <string>

namespace vorn {

struct Session;

// Shows "ERROR [message:task-code]  " on the bottom line, beeps and waits for the space bar.
// A message that begins with a blank is a diagnostic: it is shown only in debug mode. Returns 0
// so that a failing routine can return its result.
int report_disk_error(Session& s, int code, const std::string& message);

// Held around every disk operation: the cursor is hidden and parked at row 19, column 0, and put
// back as it was when the operation ends. The guard keeps its own copy of the cursor, so disk
// operations may nest and a caller's saved hardware cursor is left alone.
class DiskCursor {
 public:
  explicit DiskCursor(Session& s);
  ~DiskCursor();
  DiskCursor(const DiskCursor&) = delete;
  DiskCursor& operator=(const DiskCursor&) = delete;

 private:
  Session& s_;
  int row_, col_;        // the logical cursor
  int hw_row_, hw_col_;  // the hardware cursor
  int start_, end_;      // its shape
};

}  // namespace vorn
