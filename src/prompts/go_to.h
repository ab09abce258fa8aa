// Go to a line number.
#pragma once

#include "image/next.h"

namespace tildoc {

Next GoToLine();

}  // namespace tildoc
