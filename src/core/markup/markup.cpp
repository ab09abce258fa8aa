#include "core/markup/markup.h"

#include "core/image/segment.h"

namespace tildoc {

uint8_t CopyBracedText(uint16_t& position, uint16_t destination, uint8_t room) {
  uint8_t stored = 0;
  ReadBracedText(SegmentBytes{}, position, [&](uint8_t byte) {
    if (stored < room) {
      WriteByte(static_cast<uint16_t>(destination + stored), byte);
      ++stored;
    }
  });
  return stored;
}

}  // namespace tildoc
