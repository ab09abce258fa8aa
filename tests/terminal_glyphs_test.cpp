// Code page 437 glyphs for the terminal.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

#include "terminal/glyphs.h"
#include "text/cp437.h"

namespace tildoc::terminal {
namespace {

// Four ranges count as control: below 0x20, DEL through 0x9F, the surrogates 0xD800 to 0xDFFF, and
// values past 0x10FFFF. 0xA0 is already outside them.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF;
}

TEST(Glyphs, NoByteGivesAControlCharacterOrAWideOne) {
  // wcwidth answers by the LC_CTYPE locale and gives -1 for characters that locale cannot print,
  // so a UTF-8 one must be set before the loop.
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = CellGlyph(static_cast<uint8_t>(byte));
    EXPECT_FALSE(IsControl(glyph)) << byte;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << byte;
  }
}

TEST(Glyphs, NulAndFFAreBlank) {
  EXPECT_EQ(CellGlyph(0x00), U' ');
  EXPECT_EQ(CellGlyph(0xFF), U' ');
}

TEST(Glyphs, AsciiIsItself) {
  for (int byte = 0x20; byte < 0x7F; ++byte)
    EXPECT_EQ(CellGlyph(static_cast<uint8_t>(byte)), char32_t(byte));
}

TEST(Glyphs, ControlRangeAndHighHalf) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c :
       {Case{0x01, U'☺'}, Case{0x07, U'•'}, Case{0x0D, U'♪'}, Case{0x18, U'↑'}, Case{0x1B, U'←'},
        Case{0x7F, U'⌂'}, Case{0x80, U'Ç'}, Case{0x9E, U'₧'}, Case{0xB0, U'░'}, Case{0xB3, U'│'},
        Case{0xC9, U'╔'}, Case{0xDB, U'█'}, Case{0xE1, U'ß'}, Case{0xE6, U'µ'}, Case{0xFE, U'■'}}) {
    // The int conversion makes a failure print the byte as a number, since uint8_t would stream as
    // a character.
    EXPECT_EQ(CellGlyph(c.byte), c.glyph) << int{c.byte};
  }
}

TEST(Glyphs, EveryGlyphIsDistinctAndTypesBackToItsByte) {
  std::set<char32_t> seen;
  // 0x00 and 0xFF both draw as a space, like 0x20, so the bounds leave them out; otherwise they
  // would fail as duplicates.
  for (int byte = 1; byte < 0xFF; ++byte) {
    const char32_t glyph = CellGlyph(static_cast<uint8_t>(byte));
    if (byte == 0x20) continue;
    EXPECT_TRUE(seen.insert(glyph).second) << byte;
    EXPECT_EQ(text::UnicodeToCp437(glyph), byte) << byte;
  }
  EXPECT_EQ(text::UnicodeToCp437(U' '), 0x20);
  // The no-break space types 0xFF although that byte is drawn as a plain space, so 0xFF does not
  // round-trip.
  EXPECT_EQ(text::UnicodeToCp437(U'\u00A0'), 0xFF);
  EXPECT_FALSE(text::UnicodeToCp437(U'€').has_value());
}

TEST(Glyphs, AsciiStandInsArePrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = AsciiGlyph(static_cast<uint8_t>(byte));
    EXPECT_GE(c, 0x20) << byte;
    EXPECT_LT(c, 0x7F) << byte;
  }
  EXPECT_EQ(AsciiGlyph('A'), 'A');
  EXPECT_EQ(AsciiGlyph(0xC4), '-');
  EXPECT_EQ(AsciiGlyph(0xB3), '|');
  EXPECT_EQ(AsciiGlyph(0x82), 'e');
  EXPECT_EQ(AsciiGlyph(0xDB), '#');
  EXPECT_EQ(AsciiGlyph(0x00), ' ');
}

}  // namespace
}  // namespace tildoc::terminal
