// The machine's free memory as a budget: what DOS would have left for the program's buffers.
// The start-up allocations draw it down in order, so the sizes that depend on free memory (and
// a short supply made with a large reserve) come out as they would on the PC.
#pragma once

namespace vorn {

struct MemoryBudget {
  long free_bytes = 560000;

  // Takes n bytes; false (and nothing taken) when n is negative or more than is free.
  bool take(long n) {
    if (n < 0 || n > free_bytes) return false;
    free_bytes -= n;
    return true;
  }
  // Gives back n bytes taken before.
  void give(long n) {
    if (n > 0) free_bytes += n;
  }
};

}  // namespace vorn
