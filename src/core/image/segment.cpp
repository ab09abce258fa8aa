#include "core/image/segment.h"

namespace tildoc {
uint8_t* segment_base = nullptr;
}  // namespace tildoc
