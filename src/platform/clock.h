// The machine's clock: the local date and a clock in whole seconds. Tests set `now` to make
// time stand still or jump.
#pragma once

#include <ctime>
#include <functional>

namespace vorn {

struct Clock {
  std::function<std::time_t()> now;  // empty: the host's time(nullptr)

  struct Date {
    int year, month, day;  // month 1-12, day 1-31
  };
  Date today() const;    // the local date
  long seconds() const;  // whole seconds
};

}  // namespace vorn
