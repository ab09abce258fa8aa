#include "core/control/autoscroll.h"

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/services/bios.h"
#include "core/view/draw.h"

namespace tildoc {

namespace {

constexpr uint8_t space = 0x20;
constexpr uint16_t start_mask = 0xFFF8;  // 8 ticks
constexpr uint16_t fastest_mask = 0xFFFF;
constexpr uint16_t slowest_mask = 0xFF00;
constexpr uint8_t backward_direction = 1;

enum class Check : uint8_t { Wait, Stop };

// Acts on the keys that wait: Ins and Del change the period, space pauses,
// any other key stops the run and is left for the main loop.
Check CheckKeys(uint16_t& mask) {
  bios::Key key;
  while (bios::KeyStatus(key)) {
    if (key.scan == scan::ins) {
      TakeKey();
      if (mask != fastest_mask) mask = static_cast<uint16_t>(mask >> 1 | 0x8000);
    } else if (key.scan == scan::del) {
      TakeKey();
      if (mask != slowest_mask) mask = static_cast<uint16_t>(mask << 1);
    } else if (key.ascii == space) {
      TakeKey();
      while (!bios::KeyStatus(key)) {
      }
      if (key.ascii != space) return Check::Stop;
      TakeKey();
      return Check::Wait;
    } else {
      return Check::Stop;
    }
  }
  return Check::Wait;
}

// Steps fall on multiples of the period; a change of the high word (midnight)
// also ends the wait.
void WaitForPeriod(uint16_t mask) {
  bios::TickCount start = bios::ReadTicks();
  for (;;) {
    bios::TickCount now = bios::ReadTicks();
    if (now.high != start.high || (now.low & mask) != (start.low & mask)) return;
  }
}

Next Run(uint8_t direction) {
  uint16_t mask = start_mask;
  Set(layout::autoscroll_direction, direction);
  // A run waits on the clock before every step: a document that goes through
  // one does not spin, and the run itself hands the reader's keys on.
  RestartLoopWatch();
  for (;;) {
    if (CheckKeys(mask) == Check::Stop) {
      Set(layout::autoscroll_request, autoscroll::none);
      return Next::StatusThenLoop;
    }
    WaitForPeriod(mask);
    uint8_t own_request = autoscroll::forward;
    Next step = Next::GoOn;
    if (Get(layout::autoscroll_direction) == backward_direction) {
      if (GetSigned(layout::top_line) <= 0) return Next::StatusThenLoop;
      own_request = autoscroll::backward;
      step = StepBack();
    } else {
      step = StepForward();
    }
    if (step != Next::GoOn) return step;
    uint8_t request = Get(layout::autoscroll_request);
    if (request != autoscroll::none && request != own_request) return Next::StatusThenLoop;
  }
}

}  // namespace

Next AutoScrollForward() { return Run(0); }
Next AutoScrollBackward() { return Run(backward_direction); }

}  // namespace tildoc
