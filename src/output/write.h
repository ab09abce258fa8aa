// Writing the document to a file or a printer.
#pragma once

#include "control/next.h"

namespace tildoc {

Next WriteDocument();

}  // namespace tildoc
