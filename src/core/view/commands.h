// Embedded commands: a tilde, "/" and a letter, acted on as the line is drawn.
#pragma once

#include <stdint.h>

#include "core/image/next.h"

namespace tildoc {

// Entered with position just after the "/"; reads the letter and any braced
// argument, advancing position. GoOn lets drawing go on with the next byte.
Next RunEmbeddedCommand(uint16_t& position);

}  // namespace tildoc
