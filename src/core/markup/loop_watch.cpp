#include "core/markup/loop_watch.h"

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/segment.h"

namespace tildoc {

namespace {

// Brent's cycle detection: the checkpoint moves at each power of two of the
// step count. Once a power of two is at least both the steps that lead into
// a cycle and its length, the checkpoint lies on the cycle and the view
// comes back to it before the next power of two; a view that never comes
// back is never taken for a loop.
bool SeesLoop() {
  uint16_t steps = Get(layout::loop_steps);
  if (steps != layout::loop_found) {
    // top_line and column_offset, as one value.
    uint32_t view = ReadDword(layout::top_line.offset);
    if (view == ReadDword(layout::loop_checkpoint_top.offset)) {
      steps = layout::loop_found - 1;
    }
    ++steps;
    if ((steps & (steps - 1)) == 0) WriteDword(layout::loop_checkpoint_top.offset, view);
    Set(layout::loop_steps, steps);
  }
  return steps == layout::loop_found;
}

}  // namespace

bios::Key TakeKey() {
  bios::Key key = bios::ReadKey();
  RestartLoopWatch();
  return key;
}

// The checkpoint's column and the count are next to each other: one store.
void RestartLoopWatch() {
  WriteDword(layout::loop_checkpoint_column.offset, uint32_t{layout::loop_no_column});
}

bool LeavesLoop(uint8_t answered) {
  if (!SeesLoop()) return false;
  // The key is used up here and does not count as read: keys typed before
  // the Esc are taken one a turn.
  if (answered == 0) answered = bios::ReadKey().scan;
  return answered == scan::escape;
}

}  // namespace tildoc
