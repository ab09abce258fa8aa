// Start-up, GoHome and Quit.
#pragma once

#include "control/next.h"

namespace tildoc {

// The main routine: checks the video mode, shows the first page and runs the
// main loop until the program ends. It does not return.
[[noreturn]] void ViewerMain();

// Sets the view to the top of the document, re-applies the leading colour and
// continues at Redraw.
Next GoHome();
[[noreturn]] void Quit();
void ApplyLeadingColour();

}  // namespace tildoc
