// The title row, given or made from the file name, and the notice lines of
// the banner that DOS's TYPE shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "convert_support.h"

namespace tildoc::convert {
namespace {

using namespace test;

// ---- title ---------------------------------------------------------------

struct TitleCase {
  std::string title;
  size_t column;  // where it starts in the title row
  std::string shown;
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << '"' << c.title << '"'; }

class TitleCentring : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleCentring, CentresAndFillsWithNul) {
  BuildOptions options;
  options.title = GetParam().title;
  const std::vector<uint8_t> image = Build("x\n", options).image;
  const std::string expected = Zeros(GetParam().column) + GetParam().shown +
                               Zeros(81 - GetParam().column - GetParam().shown.size());
  EXPECT_EQ(At(image, 0x1095, 81), expected);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleCentring,
                         testing::Values(TitleCase{"", 0, ""}, TitleCase{"A", 39, "A"},
                                         TitleCase{"AB", 39, "AB"}, TitleCase{"ABC", 38, "ABC"},
                                         TitleCase{std::string(79, 'T'), 0, std::string(79, 'T')},
                                         TitleCase{std::string(80, 'T'), 0, std::string(80, 'T')},
                                         // One column each, in code page 437.
                                         TitleCase{"Caf\u00e9 \u263A", 37, "Caf\x82 \x01"}));

TEST(Title, LongerThanTheRowIsAnError) {
  BuildOptions options;
  options.title = std::string(81, 'T');
  EXPECT_EQ(ConvertErrorOf("x\n", options), "the title has 81 columns; the title row has 80");
  options.title = std::string(80, 'T') + "\u00e9";
  EXPECT_EQ(ConvertErrorOf("x\n", options), "the title has 81 columns; the title row has 80");
}

TEST(Title, EightyUtf8CharactersFit) {
  BuildOptions options;
  for (int i = 0; i < 80; ++i) options.title += "\u2591";
  EXPECT_EQ(At(Build("x\n", options).image, 0x1095, 81), std::string(80, '\xB0') + Zeros(1));
}

TEST(Title, EncodingErrorsNameTheColumn) {
  BuildOptions options;
  options.title = "ab\u20AC";
  EXPECT_EQ(ConvertErrorOf("x\n", options),
            "title, column 3: U+20AC euro sign has no code page 437 form; write 'EUR' (--replace "
            "does it)");
  options.title = "a\nb";
  EXPECT_EQ(ConvertErrorOf("x\n", options), "title, column 2: a line break is not allowed here");
}

// A file name becomes a title that every build takes: "?" for what the title
// row cannot show, cut at 80 columns. The title bytes as code page 437.
struct DefaultTitleCase {
  const char* name;
  std::string file_name;
  std::string shown;
};

void PrintTo(const DefaultTitleCase& c, std::ostream* out) { *out << c.name; }

class DefaultTitleOf : public testing::TestWithParam<DefaultTitleCase> {};

TEST_P(DefaultTitleOf, NeverFailsABuild) {
  for (bool cp437 : {false, true}) {
    BuildOptions options;
    options.cp437 = cp437;
    options.title = DefaultTitle(GetParam().file_name, cp437);
    const std::vector<uint8_t> image = Build("x\n", options).image;
    const std::string& shown = GetParam().shown;
    EXPECT_EQ(At(image, 0x1095 + (80 - shown.size()) / 2, shown.size()), shown)
        << (cp437 ? "cp437" : "UTF-8");
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, DefaultTitleOf,
    testing::Values(DefaultTitleCase{"Plain", "notes.txt", "notes.txt"},
                    DefaultTitleCase{"Cp437Letters", "caf\u00e9 \u263A.txt", "caf\x82 \x01.txt"},
                    DefaultTitleCase{"NotUtf8", "caf\xE9\xFF.txt", "caf??.txt"},
                    DefaultTitleCase{"TruncatedCharacter", "a\xE2\x82", "a??"},
                    DefaultTitleCase{"NoCp437Form", "\u20AC\u4E2D.txt", "??.txt"},
                    DefaultTitleCase{"ControlCharacters", "a\tb\nc\rd\x1B\x7F", "a?b?c?d??"},
                    // The pictures of tab, LF and CR are plain glyphs in UTF-8 only.
                    DefaultTitleCase{"LongName", std::string(100, 'n'), std::string(80, 'n')},
                    DefaultTitleCase{"LongNameOfWideBytes",
                                     std::string(50, 'x') + std::string(40, '\xFF'),
                                     std::string(50, 'x') + std::string(30, '?')}),
    [](const testing::TestParamInfo<DefaultTitleCase>& param_info) {
      return param_info.param.name;
    });

TEST(Title, DefaultTitleLeavesOutTheGlyphsOfLineEnds) {
  // U+25CB, U+25D9 and U+266A are code page 437's 09h, 0Ah and 0Dh: a glyph
  // in a UTF-8 title, but a tab as a code page 437 byte; LF and CR end lines.
  const std::string name = "\u25CB\u25D9\u266A";
  EXPECT_EQ(DefaultTitle(name, false), "\u25CB??");
  EXPECT_EQ(DefaultTitle(name, true), "???");
  for (bool cp437 : {false, true}) {
    BuildOptions options;
    options.cp437 = cp437;
    options.title = DefaultTitle(name, cp437);
    EXPECT_EQ(At(Build("x\n", options).image, 0x1095 + 38, 3), cp437 ? "???" : "\x09??");
  }
}

// ---- banner and notice ---------------------------------------------------

TEST(Banner, NoticeLinesGoBetweenTheFixedLines) {
  BuildOptions options;
  options.notice_lines = {"Copyright 2024 A. Writer", "", "Caf\u00e9\tnotes"};
  const BuildResult result = Build("x\n", options);
  EXPECT_EQ(At(result.image, 0x010E, 389),
            ExpectedBanner({"Copyright 2024 A. Writer", "", "Caf\x82    notes"}));
  EXPECT_TRUE(result.warnings.empty());
}

TEST(Banner, NoticeThatExactlyFillsLeavesOne1AhAt0292h) {
  // 389 bytes less the fixed lines (39 + 33 + 1 + 49) and the 1Ah leave 266:
  // five lines of 50 characters and one of 4, each with CR LF.
  BuildOptions options;
  options.notice_lines.assign(5, std::string(50, 'n'));
  options.notice_lines.push_back(std::string(4, 'm'));
  const BuildResult result = Build("x\n", options);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(At(result.image, 0x010E, 389), ExpectedBanner(options.notice_lines));
  EXPECT_EQ(At(result.image, 0x0290, 3), "\r\n\x1A");
}

TEST(Banner, NoticeLinesThatDoNotFitAreDroppedWholeFromTheEnd) {
  BuildOptions options;
  options.notice_lines.assign(5, std::string(50, 'n'));
  options.notice_lines.push_back(std::string(5, 'm'));  // one byte too many
  options.notice_lines.push_back("");                   // would fit alone, but comes later
  const BuildResult result = Build("x\n", options);
  EXPECT_EQ(At(result.image, 0x010E, 389),
            ExpectedBanner(std::vector<std::string>(5, std::string(50, 'n'))));
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0],
            "the banner has room for 5 of the 7 notice lines; the last 2 are left out");
}

TEST(Banner, NoticeErrors) {
  BuildOptions options;
  options.notice_lines = {"fine", "bad \x1A here"};
  EXPECT_EQ(ConvertErrorOf("x", options),
            "notice line 2, column 5: the byte 1Ah would end the banner's listing");
  options.notice_lines = {"fine", "\u4E2D"};
  EXPECT_EQ(ConvertErrorOf("x", options),
            "notice line 2, column 1: U+4E2D has no code page 437 form");
}

// DOS TYPE hands the banner to the console, and an ANSI driver acts on ESC:
// a notice holds no control byte but the tab, however it is written.
TEST(Banner, NoticeControlBytesAreAnErrorNamingTheLine) {
  struct Case {
    std::string line;
    bool cp437;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"ok \x1B[2J", false,
            "notice line 2, column 4: the control byte 1Bh would act on the console of a "
            "listing with TYPE"},
           {"ok \x1B[2J", true,
            "notice line 2, column 4: the control byte 1Bh would act on the console of a "
            "listing with TYPE"},
           // The picture of ESC is the byte ESC in code page 437.
           {"\u2190", false,
            "notice line 2, column 1: the control byte 1Bh would act on the console of a "
            "listing with TYPE"},
           {"bell\x07", true,
            "notice line 2, column 5: the control byte 07h would act on the console of a "
            "listing with TYPE"},
           {"x\x08", false,
            "notice line 2, column 2: the control byte 08h would act on the console of a "
            "listing with TYPE"},
           {"\x7F", true,
            "notice line 2, column 1: the control byte 7Fh would act on the console of a "
            "listing with TYPE"},
           {std::string("nul\0", 4), true,
            "notice line 2, column 4: the control byte 00h would act on the console of a "
            "listing with TYPE"},
       }) {
    BuildOptions options;
    options.cp437 = c.cp437;
    options.notice_lines = {"fine", c.line};
    EXPECT_EQ(ConvertErrorOf("x", options), c.message) << c.line;
  }
  // A tab kept as it is (--tabs 0) is plain text.
  BuildOptions options;
  options.tabs = 0;
  options.notice_lines = {"a\tb"};
  EXPECT_EQ(At(Build("x", options).image, 0x010E + 39 + 33, 5), "a\tb\r\n");
}

}  // namespace
}  // namespace tildoc::convert
