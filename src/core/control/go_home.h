// GoHome, Quit and the leading colour, which start-up applies too.
#pragma once

#include "core/image/next.h"

namespace tildoc {

// Sets the view to the top of the document, re-applies the leading colour and
// continues at Redraw.
Next GoHome();
[[noreturn]] void Quit();
void ApplyLeadingColour();

}  // namespace tildoc
