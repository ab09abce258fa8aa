// Placeholder until the write is written: it leaves the view as it was.
#include "output/write.h"

namespace tildoc {

Next WriteDocument() { return Next::Redraw; }

}  // namespace tildoc
