// The host's BIOS clock.
#include <gtest/gtest.h>

#include "terminal/clock.h"

namespace tildoc::terminal {
namespace {

constexpr uint64_t second = 1'000'000;

TEST(Clock, CountsAboutEighteenPointTwoTicksASecond) {
  EXPECT_EQ(TicksAt(0), 0u);
  EXPECT_EQ(TicksAt(1 * second), 18u);
  EXPECT_EQ(TicksAt(10 * second), 182u);
  EXPECT_EQ(TicksAt(3600 * second), 0x1800B0u / 24);
}

TEST(Clock, StartsAgainAtMidnight) {
  EXPECT_EQ(TicksAt(microseconds_per_day - 1), ticks_per_day - 1);
  EXPECT_EQ(TicksAt(microseconds_per_day), 0u);
  EXPECT_EQ(TicksAt(microseconds_per_day + 10 * second), 182u);
}

TEST(Clock, NextTickComesExactlyWhenTheCountChanges) {
  const uint64_t samples[] = {0,
                              1,
                              54'924,
                              54'925,
                              999'999,
                              12'345'678'901,
                              microseconds_per_day - 54'926,
                              microseconds_per_day - 1,
                              microseconds_per_day + 7};
  for (uint64_t now : samples) {
    const uint64_t wait = MicrosecondsToNextTick(now);
    ASSERT_GE(wait, 1u) << now;
    EXPECT_LE(wait, 54'926u) << now;
    EXPECT_EQ(TicksAt(now + wait - 1), TicksAt(now)) << now;
    EXPECT_EQ(TicksAt(now + wait), (TicksAt(now) + 1) % ticks_per_day) << now;
  }
}

TEST(Clock, RealClockMovesForward) {
  const TickClock clock;
  const uint64_t first = clock.Now();
  EXPECT_LT(first, 2 * microseconds_per_day);
  EXPECT_GE(clock.Now(), first);
}

}  // namespace
}  // namespace tildoc::terminal
