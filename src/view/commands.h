// Embedded commands: a tilde, "/" and a letter, acted on as the line is drawn.
#pragma once

#include <stdint.h>

#include "control/next.h"

namespace tildoc {

// Entered with position just after the "/"; reads the letter and any braced
// argument, advancing position. GoOn lets drawing go on with the next byte.
Next RunEmbeddedCommand(uint16_t& position);

// Reads a braced argument from position, which is just past its "{": the
// bytes up to the first "}" or CR, taken literally. The first room of them go
// to destination; the rest and the terminator are read and dropped. Returns
// how many were stored.
uint8_t CopyBracedText(uint16_t& position, uint16_t destination, uint8_t room);

}  // namespace tildoc
