// Find, continue and the anchor jump.
#pragma once

#include <stdint.h>

#include "image/next.h"

namespace tildoc {

Next FindText();
Next ContinueFind();
// Sets up the text in search_field and searches from the current position.
Next StartSearch();
// digit is the ASCII character "0" to "9".
Next JumpToAnchor(uint8_t digit);

}  // namespace tildoc
