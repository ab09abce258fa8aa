// PC attributes as terminal styles.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "pc/palette.h"
#include "terminal/colours.h"

namespace tildoc::terminal {
namespace {

struct Rgb {
  int r, g, b;
};

// The PC's 16 colours as a colour adapter shows them.
Rgb PcColour(uint8_t colour) {
  const std::array<uint8_t, 3>& rgb = pc::vga_colours[colour];
  return {rgb[0], rgb[1], rgb[2]};
}

// The xterm 256-colour palette from entry 16 on: a 6x6x6 cube, then 24 greys.
Rgb Xterm256(int index) {
  if (index >= 232) {
    const int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  const int cube = index - 16;
  constexpr std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
  return {levels[static_cast<size_t>(cube / 36)], levels[static_cast<size_t>(cube / 6 % 6)],
          levels[static_cast<size_t>(cube % 6)]};
}

int Distance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

TEST(Colours, EachPcColourTakesTheNearestFixedEntry) {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const int chosen = Palette256(colour);
    ASSERT_GE(chosen, 16) << "entries below 16 follow the theme";
    ASSERT_LE(chosen, 255);
    const int chosen_distance = Distance(Xterm256(chosen), PcColour(colour));
    for (int other = 16; other < 256; ++other) {
      EXPECT_LE(chosen_distance, Distance(Xterm256(other), PcColour(colour)))
          << "colour " << int{colour} << " chose " << chosen << " over " << other;
    }
  }
}

TEST(Colours, SixteenColourOrderSwapsRedAndBlue) {
  struct Case {
    uint8_t pc;
    int16_t ansi;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 4}, Case{2, 2}, Case{3, 6}, Case{4, 1}, Case{5, 5}, Case{6, 3},
        Case{7, 7}, Case{8, 8}, Case{9, 12}, Case{12, 9}, Case{14, 11}, Case{15, 15}}) {
    EXPECT_EQ(Palette16(c.pc), c.ansi) << int{c.pc};
  }
}

TEST(Colours, BrightWhiteOnBlue) {
  const CellStyle style = ColourStyle(0x1F, ColourDepth::Full);
  EXPECT_EQ(style.foreground, Palette256(15));
  EXPECT_EQ(style.background, Palette256(1));
  EXPECT_FALSE(style.blink);
  EXPECT_TRUE(style.visible);
}

TEST(Colours, BlinkBitIsBlinkNotABrightBackground) {
  const CellStyle style = ColourStyle(0x9F, ColourDepth::Full);
  EXPECT_TRUE(style.blink);
  EXPECT_EQ(style.background, Palette256(1));
  EXPECT_EQ(ColourStyle(0xF0, ColourDepth::Sixteen).background, Palette16(7));
}

TEST(Colours, SameForegroundAndBackgroundHidesTheGlyph) {
  EXPECT_FALSE(ColourStyle(0x11, ColourDepth::Full).visible);
  EXPECT_FALSE(ColourStyle(0x00, ColourDepth::Sixteen).visible);
  EXPECT_FALSE(ColourStyle(0x77, ColourDepth::None).visible);
  EXPECT_TRUE(ColourStyle(0x19, ColourDepth::Full).visible);
  EXPECT_TRUE(ColourStyle(0x08, ColourDepth::Eight).visible);  // bold black shows grey
  EXPECT_FALSE(ColourStyle(0x44, ColourDepth::Eight).visible);
}

TEST(Colours, EightColoursShowTheBrightHalfInBold) {
  const CellStyle style = ColourStyle(0x1E, ColourDepth::Eight);
  EXPECT_EQ(style.foreground, 3);  // yellow is bold brown
  EXPECT_EQ(style.background, 4);
  EXPECT_TRUE(style.bold);
  EXPECT_FALSE(ColourStyle(0x17, ColourDepth::Eight).bold);
}

TEST(Colours, WithoutColoursALightBackgroundIsReverse) {
  EXPECT_TRUE(ColourStyle(0x70, ColourDepth::None).reverse);
  EXPECT_FALSE(ColourStyle(0x1F, ColourDepth::None).reverse);
  EXPECT_TRUE(ColourStyle(0x1F, ColourDepth::None).bold);
  EXPECT_FALSE(ColourStyle(0x07, ColourDepth::None).bold);
  EXPECT_EQ(ColourStyle(0x70, ColourDepth::None).foreground, -1);
}

TEST(Colours, Monochrome) {
  struct Case {
    uint8_t attribute;
    bool visible, underline, reverse_colours, intense, blink;
  };
  for (const Case& c :
       {Case{0x07, true, false, false, false, false}, Case{0x0F, true, false, false, true, false},
        Case{0x01, true, true, false, false, false}, Case{0x09, true, true, false, true, false},
        Case{0x70, true, false, true, false, false}, Case{0x00, false, false, false, false, false},
        Case{0x08, false, false, false, true, false}, Case{0x88, false, false, false, true, true},
        Case{0x87, true, false, false, false, true}}) {
    const CellStyle style = MonochromeStyle(c.attribute, ColourDepth::Full);
    EXPECT_EQ(style.visible, c.visible) << int{c.attribute};
    EXPECT_EQ(style.underline, c.underline) << int{c.attribute};
    EXPECT_EQ(style.blink, c.blink) << int{c.attribute};
    if (c.reverse_colours) {
      EXPECT_EQ(style.foreground, Palette256(0)) << int{c.attribute};
      EXPECT_EQ(style.background, Palette256(7)) << int{c.attribute};
    } else {
      EXPECT_EQ(style.foreground, c.intense ? Palette256(15) : Palette256(7)) << int{c.attribute};
      EXPECT_EQ(style.background, Palette256(0)) << int{c.attribute};
    }
  }
  EXPECT_TRUE(MonochromeStyle(0x70, ColourDepth::None).reverse);
  EXPECT_TRUE(MonochromeStyle(0x0F, ColourDepth::None).bold);
  EXPECT_TRUE(MonochromeStyle(0x0F, ColourDepth::Eight).bold);
}

}  // namespace
}  // namespace tildoc::terminal
