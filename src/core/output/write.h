// Writing the document to a file or a printer.
#pragma once

#include "core/image/next.h"

namespace tildoc {

Next WriteDocument();

}  // namespace tildoc
