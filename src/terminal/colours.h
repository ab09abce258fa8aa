// How a PC text attribute looks on a terminal. Colours are fixed palette
// entries, never the theme's own 0 to 15 where 256 colours are there, so a
// document looks the same whatever the terminal's theme.
#pragma once

#include <cstdint>

namespace tildoc::terminal {

// What the terminal can show.
enum class ColourDepth : uint8_t { None, Eight, Sixteen, Full };

struct CellStyle {
  int16_t foreground = -1;  // a palette index of the terminal; -1 with no colour
  int16_t background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool visible = true;  // false: the glyph is drawn as a blank
  bool operator==(const CellStyle&) const = default;
};

// The 256-colour palette entry closest to each of the 16 PC colours.
int16_t Palette256(uint8_t pc_colour);
// The ANSI colour (0 to 15) of each PC colour, whose order differs.
int16_t Palette16(uint8_t pc_colour);

// The style of an attribute in the colour modes (2 and 3): background in the
// high four bits with bit 7 as blink, foreground in the low four.
CellStyle ColourStyle(uint8_t attribute, ColourDepth depth);

// The style of an attribute on the monochrome adapter (mode 7): underline,
// intensity, reverse video, blink and the invisible attributes.
CellStyle MonochromeStyle(uint8_t attribute, ColourDepth depth);

}  // namespace tildoc::terminal
