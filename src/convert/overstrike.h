// Man pages formatted for a pager: backspace overstrikes ("X BS X" bold,
// "_ BS X" underline) as colour codes on the default window, or removed.
#pragma once

#include <vector>

#include "convert/build.h"
#include "convert/units.h"

namespace tildoc::convert {

// Bold as bright white, underline as light cyan, the rest of such a text
// light grey, all on the window's blue.
inline constexpr uint8_t overstrike_text = 0x17;
inline constexpr uint8_t overstrike_bold = 0x1F;
inline constexpr uint8_t overstrike_underline = 0x1B;

// Turns the overstrikes of the units into colour codes (Overstrike::Colour)
// or keeps only the last character of each, as col -b does
// (Overstrike::Strip); reports one note for the text, and a warning for a
// backspace that overstrikes nothing.
void ImportOverstrikes(std::vector<Unit>& units, Overstrike mode, const Report& report);

}  // namespace tildoc::convert
