#include "core/image/segment.h"

namespace tildoc {
#if !defined(TILDOC_REALMODE)
uint8_t* segment_base = nullptr;
#endif
}  // namespace tildoc
