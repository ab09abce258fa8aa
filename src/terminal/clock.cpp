#include "terminal/clock.h"

#include <ctime>

namespace tildoc::terminal {
namespace {

uint64_t Microseconds(const timespec& time) {
  return static_cast<uint64_t>(time.tv_sec) * 1'000'000 +
         static_cast<uint64_t>(time.tv_nsec) / 1000;
}

uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Microseconds(now);
}

uint64_t TimeOfDayMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  const uint64_t since_midnight = static_cast<uint64_t>(local.tm_hour) * 3600 +
                                  static_cast<uint64_t>(local.tm_min) * 60 +
                                  static_cast<uint64_t>(local.tm_sec);
  return since_midnight * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace

TickClock::TickClock()
    : start_time_of_day_(TimeOfDayMicroseconds()), start_monotonic_(MonotonicMicroseconds()) {}

uint64_t TickClock::Now() const {
  return start_time_of_day_ + (MonotonicMicroseconds() - start_monotonic_);
}

}  // namespace tildoc::terminal
