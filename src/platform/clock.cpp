/*
 * Turns the current time, from `now` when set or else the host, into a local date or seconds.
 */
#include "platform/clock.h"

namespace vorn {

namespace {

std::time_t read_clock(const Clock& clock) {
  return clock.now ? clock.now() : std::time(nullptr);
}

}  // namespace

Clock::Date Clock::today() const {
  std::time_t t = read_clock(*this);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return Date{1980, 1, 1};  // DOS's first day
  // 124 and 0 in `tm` stand for 2024 and month 1.
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

long Clock::seconds() const {
  return static_cast<long>(read_clock(*this));
}

}  // namespace vorn
