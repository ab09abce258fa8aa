// Page and line drawing.
#pragma once

#include <stdint.h>

#include "core/image/next.h"

namespace tildoc {

// Draws the line whose bytes begin at segment offset position into draw_row.
Next DrawLine(uint16_t position);
Next DrawPage();
// Only called with top_line > 0.
Next StepBack();
// Does nothing when the view cannot move down.
Next StepForward();
void ClampTop();
// Clears the window, draws the page and the status row. Ends in the main loop
// unless a command on the page asked for another continuation.
Next Redraw();

}  // namespace tildoc
