// Colour codes, literal tildes and braces, anchors, and the sideways skip.
#include <gtest/gtest.h>

#include "core/image/layout.h"
#include "scenario.h"
#include "text/compiler.h"

namespace tildoc::test {
namespace {

struct ShownCase {
  const char* name;
  const char* line;
  const char* shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, AsTheAuthorWroteIt) {
  RunResult screen = View(std::string("x\n") + GetParam().line + "\n");
  EXPECT_EQ(screen.Row(2), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Escapes, Shown,
                         ::testing::Values(ShownCase{"TwoTildes", "a~~b", "a~b"},
                                           ShownCase{"FourTildes", "~~~~", "~~"},
                                           ShownCase{"TildeBrace", "a~{b}", "a{b}"},
                                           ShownCase{"ColourCodeShowsNothing", "a~4Eb", "ab"},
                                           ShownCase{"LowerCaseHexDigits", "a~4eb", "ab"},
                                           ShownCase{"DigitAndNonDigit", "a~4xb", "a4xb"},
                                           ShownCase{"TildeAtLineEnd", "ab~", "ab~"},
                                           ShownCase{"TildeAndOtherByte", "a~zb", "a~zb"},
                                           ShownCase{"TildeAndSpace", "~ a", "~ a"},
                                           ShownCase{"AnchorShowsNothing", "a~#1b", "ab"},
                                           ShownCase{"AnchorWithAnyByte", "a~#zb", "ab"},
                                           ShownCase{"CommandShowsNothing", "a~/Lb", "ab"},
                                           ShownCase{"TildeBeforeHighByte", "~\xC3\xA9", "~\x82"},
                                           ShownCase{"TildeTildeDigits", "~~4E", "~4E"}),
                         [](const ::testing::TestParamInfo<ShownCase>& shown) {
                           return shown.param.name;
                         });

TEST(Markup, AnchorBeforeCarriageReturnTakesItAsTheDigit) {
  // The LF then ends the line, and the next line is drawn as usual.
  RunResult screen = View("ab~#\nnext\n");
  EXPECT_EQ(screen.Row(1), "ab");
  EXPECT_EQ(screen.Row(2), "next");
}

TEST(Markup, ColourCodeColoursWhatFollows) {
  RunResult screen = View("ab~4Ecd\nef\n");
  EXPECT_EQ(screen.Attribute(1, 0), 0x1F);
  EXPECT_EQ(screen.Attribute(1, 1), 0x1F);
  EXPECT_EQ(screen.Attribute(1, 2), 0x4E);
  EXPECT_EQ(screen.Attribute(1, 3), 0x4E);
  // It stays in force on the next lines.
  EXPECT_EQ(screen.Attribute(2, 0), 0x4E);
  // Cells beyond the ends of the lines keep the colour the window was cleared with.
  EXPECT_EQ(screen.Attribute(1, 40), 0x1F);
  EXPECT_EQ(screen.Byte(layout::text_attribute.offset), 0x4E);
}

TEST(Markup, NextRedrawClearsInTheNewColour) {
  RunResult screen = View("ab~4Ecd\nef\n", "Left");
  EXPECT_EQ(screen.Attribute(1, 0), 0x4E);
  EXPECT_EQ(screen.Attribute(1, 40), 0x4E);
  EXPECT_EQ(screen.Attribute(5, 0), 0x4E);
}

TEST(Markup, TildeShownCountsForTheEightyColumns) {
  std::string line = "~~" + std::string(79, 'x') + "END";
  RunResult screen = View(line + "\n");
  TILDOC_GCC_BUG_105329_BEGIN
  EXPECT_EQ(screen.Row(1), "~" + std::string(79, 'x'));
  TILDOC_GCC_BUG_105329_END
}

TEST(Markup, EscapesTakeNoColumn) {
  std::string line = "~4E" + std::string(80, 'y') + "~1Fz";
  RunResult screen = View(line + "\n");
  EXPECT_EQ(screen.Row(1), std::string(80, 'y'));
  // Beyond column 80 nothing is read: the second code never takes effect.
  EXPECT_EQ(screen.Byte(layout::text_attribute.offset), 0x4E);
}

TEST(LeadingColour, ColoursTheClearedWindowBeforeDrawing) {
  RunResult screen = View("~2Ftext\n");
  EXPECT_EQ(screen.Row(1), "text");
  EXPECT_EQ(screen.Attribute(1, 0), 0x2F);
  EXPECT_EQ(screen.Attribute(10, 40), 0x2F);
}

TEST(LeadingColour, HomeReappliesIt) {
  std::string document = "~2Ftop\n" + NumberedLines(30) + "~4Ebottom\n";
  RunResult end = View(document, "End");
  EXPECT_EQ(end.Byte(layout::text_attribute.offset), 0x4E);
  RunResult home = View(document, "End Home");
  EXPECT_EQ(home.Attribute(1, 0), 0x2F);
  EXPECT_EQ(home.Attribute(12, 40), 0x2F);
  // Other redraws keep the last colour drawn.
  RunResult up = View(document, "End PgUp");
  EXPECT_EQ(up.Attribute(12, 40), 0x4E);
}

TEST(LeadingColour, WithoutOneHomeKeepsTheLastColourDrawn) {
  std::string document = "top\n" + NumberedLines(30) + "~4Ebottom\n";
  RunResult home = View(document, "End Home");
  EXPECT_EQ(home.Attribute(1, 0), 0x4E);
  EXPECT_EQ(home.Attribute(12, 40), 0x4E);
}

TEST(LeadingColour, ScrollingBackKeepsTheLastColour) {
  std::string document = NumberedLines(23) + "~4Elast\n";
  RunResult screen = View(document, "Down Up");
  // The line scrolled in at the top is drawn in the colour last drawn.
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Attribute(1, 0), 0x4E);
}

struct SkipCase {
  const char* name;
  std::string line;
  int rights;  // 20 columns each
  std::string shown;
};

void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.name; }

class Skip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skip, CountsRawBytes) {
  std::string keys;
  for (int i = 0; i < GetParam().rights; ++i) keys += "Right ";
  RunResult screen = View(GetParam().line + "\n", keys);
  EXPECT_EQ(screen.Row(1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Sideways, Skip,
    ::testing::Values(
        // The skip ends between the tilde and its digits: they show as text.
        SkipCase{"CutColourCode", std::string(19, 'a') + "~4Ebc", 1, "4Ebc"},
        // The skip ends after the first tilde of a doubled one: the second
        // begins a new escape.
        SkipCase{"CutDoubledTilde", std::string(19, 'a') + "~~4Ebc", 1, "bc"},
        // A colour code inside the skipped part has no effect.
        SkipCase{"SkippedCode", "~4E" + std::string(30, 'a'), 1, std::string(13, 'a')},
        SkipCase{"ShorterThanTheSkip", "short", 1, ""}),
    [](const ::testing::TestParamInfo<SkipCase>& skip) { return skip.param.name; });

TEST(Markup, CodeInSkippedPartKeepsTheColour) {
  RunResult screen = View("~4E" + std::string(30, 'a') + "\n", "Right");
  // The leading colour still applies: only drawing skips it.
  EXPECT_EQ(screen.Attribute(1, 0), 0x4E);
  // A line first drawn with the code inside the skip: the colour stays.
  std::string document =
      NumberedLines(39) + "aaaa~2F" + std::string(40, 'b') + "\n" + NumberedLines(20);
  RunResult inner = View(document, "Right PgDn");
  EXPECT_EQ(inner.Row(17), std::string(27, 'b'));
  EXPECT_EQ(inner.Attribute(17, 0), 0x1F);
  EXPECT_EQ(inner.Byte(layout::text_attribute.offset), 0x1F);
}

}  // namespace
}  // namespace tildoc::test
