// What happens after a handler, a drawing routine or an embedded command.
// Drawing returns these through DrawPage, StepBack, StepForward and the
// auto-scroll loop; the main loop is a trampoline that takes them.
#pragma once

#include <stdint.h>

namespace tildoc {

enum class Next : uint8_t {
  GoOn,  // drawing goes on
  Redraw,
  GoHome,
  StatusThenLoop,  // RefreshStatus, then the main loop
  MainLoop,
  StartSearch,
  Quit,
  // The "U" and "D" commands: the step, then Redraw unless the line the step
  // drew asked for another continuation. Taken by the main loop, not inside
  // the drawing, so that no drawing runs inside another.
  StepBackThenRedraw,
  StepForwardThenRedraw,
};

}  // namespace tildoc
