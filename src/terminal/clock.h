// The BIOS clock on the host: ticks since local midnight, 1800B0h a day
// (about 18.2 a second), advanced by a monotonic clock so that changes of
// the wall clock never make it jump.
#pragma once

#include <cstdint>

namespace tildoc::terminal {

inline constexpr uint32_t ticks_per_day = 0x1800B0;
inline constexpr uint64_t microseconds_per_day = 86'400'000'000;

// The tick count at a time of day (microseconds since midnight, any number of
// days on: the count starts again at 0 each midnight).
constexpr uint32_t TicksAt(uint64_t microseconds) {
  const uint64_t into_day = microseconds % microseconds_per_day;
  return static_cast<uint32_t>(into_day * ticks_per_day / microseconds_per_day);
}

// How long after that time the count next changes, in microseconds (at
// least 1).
constexpr uint64_t MicrosecondsToNextTick(uint64_t microseconds) {
  const uint64_t into_day = microseconds % microseconds_per_day;
  const uint64_t next = into_day * ticks_per_day / microseconds_per_day + 1;
  // The first microsecond at which the count reaches next.
  const uint64_t at = (next * microseconds_per_day + ticks_per_day - 1) / ticks_per_day;
  return at > into_day ? at - into_day : 1;
}

// A clock that starts at the local time of day and runs on the monotonic clock.
class TickClock {
 public:
  TickClock();
  // Microseconds since local midnight of the day the clock started, counting on.
  uint64_t Now() const;
  uint32_t Ticks() const { return TicksAt(Now()); }

 private:
  uint64_t start_time_of_day_;  // microseconds since midnight at the start
  uint64_t start_monotonic_;    // the monotonic clock then
};

}  // namespace tildoc::terminal
