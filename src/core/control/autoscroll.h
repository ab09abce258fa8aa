// Auto-scroll: the view moves by itself, one line a period.
#pragma once

#include "core/image/next.h"

namespace tildoc {

// A run ends with status refresh then the main loop, or with the continuation
// that a command on a line drawn during the run asked for.
Next AutoScrollForward();
Next AutoScrollBackward();

}  // namespace tildoc
