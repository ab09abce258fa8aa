#include "terminal/colours.h"

#include <array>

namespace tildoc::terminal {
namespace {

// The PC's colours are 00h, AAh and 55h/FFh steps; the 256-colour cube has
// 0, 95, 135, 175, 215 and 255, and the grey ramp 8 + 10n. These are the
// nearest entries, from the cube (16 to 231) or the ramp (232 to 255), never
// the first 16, which themes redefine.
constexpr std::array<int16_t, 16> palette_256{
    16,   // black        000000 -> 000000
    19,   // blue         0000AA -> 0000AF
    34,   // green        00AA00 -> 00AF00
    37,   // cyan         00AAAA -> 00AFAF
    124,  // red          AA0000 -> AF0000
    127,  // magenta      AA00AA -> AF00AF
    130,  // brown        AA5500 -> AF5F00
    248,  // light grey   AAAAAA -> A8A8A8
    240,  // dark grey    555555 -> 585858
    63,   // light blue   5555FF -> 5F5FFF
    83,   // light green  55FF55 -> 5FFF5F
    87,   // light cyan   55FFFF -> 5FFFFF
    203,  // light red    FF5555 -> FF5F5F
    207,  // light magenta FF55FF -> FF5FFF
    227,  // yellow       FFFF55 -> FFFF5F
    231,  // white        FFFFFF -> FFFFFF
};

// PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
constexpr int16_t SwapRedBlue(int colour) {
  return static_cast<int16_t>((colour & 0x0A) | ((colour & 1) << 2) | ((colour & 4) >> 2));
}

// Perceived brightness of each PC colour, to tell a light background from a
// dark one on a terminal without colours.
constexpr std::array<uint8_t, 16> brightness{0,  19,  100, 119, 51,  70,  101, 170,
                                             85, 104, 185, 204, 136, 155, 236, 255};

}  // namespace

int16_t Palette256(uint8_t pc_colour) { return palette_256[pc_colour & 0x0F]; }

int16_t Palette16(uint8_t pc_colour) { return SwapRedBlue(pc_colour & 0x0F); }

CellStyle ColourStyle(uint8_t attribute, ColourDepth depth) {
  const uint8_t foreground = attribute & 0x0F;
  const uint8_t background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Full:
      style.foreground = Palette256(foreground);
      style.background = Palette256(background);
      style.visible = style.foreground != style.background;
      break;
    case ColourDepth::Sixteen:
      style.foreground = Palette16(foreground);
      style.background = Palette16(background);
      style.visible = style.foreground != style.background;
      break;
    case ColourDepth::Eight:
      // The bright half is the dark colour in bold, as such terminals show it.
      style.foreground = static_cast<int16_t>(Palette16(foreground) & 7);
      style.background = Palette16(background);
      style.bold = foreground >= 8;
      style.visible = style.bold || style.foreground != style.background;
      break;
    case ColourDepth::None:
      style.reverse = brightness[background] > brightness[foreground];
      style.bold = !style.reverse && foreground >= 8;
      style.visible = foreground != background;
      break;
  }
  return style;
}

CellStyle MonochromeStyle(uint8_t attribute, ColourDepth depth) {
  const uint8_t foreground = attribute & 0x07;
  const uint8_t background = (attribute >> 4) & 0x07;
  const bool intense = (attribute & 0x08) != 0;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  const bool reverse = foreground == 0 && background == 7;
  style.visible = !(foreground == 0 && background == 0);
  style.underline = foreground == 1 && !reverse;
  int16_t normal = 7, bright = 15, dark = 0;
  switch (depth) {
    case ColourDepth::Full:
      normal = Palette256(7);
      bright = Palette256(15);
      dark = Palette256(0);
      break;
    case ColourDepth::Sixteen:
      break;
    case ColourDepth::Eight:
      bright = 7;
      style.bold = intense && !reverse;
      break;
    case ColourDepth::None:
      style.reverse = reverse;
      style.bold = intense && !reverse;
      return style;
  }
  if (reverse) {
    style.foreground = dark;
    style.background = normal;
  } else {
    style.foreground = intense ? bright : normal;
    style.background = dark;
  }
  return style;
}

}  // namespace tildoc::terminal
