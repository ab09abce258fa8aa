/*
 * Writes a prompt through the BIOS whatever direct_video says, ending at a NUL or at the area's
 * size.
 */
#include "core/prompts/prompt.h"

#include "core/image/segment.h"
#include "core/services/bios.h"

namespace tildoc {

void ShowPromptOverFooter(Area prompt) {
  bios::SetCursor(footer_row, 0);
  for (uint16_t i = 0; i < prompt.size; ++i) {
    uint8_t character = ReadByte(static_cast<uint16_t>(prompt.offset + i));
    if (character == 0) break;
    bios::Teletype(character);
  }
}

}  // namespace tildoc
