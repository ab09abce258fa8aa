// ANSI art and its kin laid out on a grid and written as a document: the
// sequences one by one, the SAUCE record, the document's form, and the
// commands that read art with --ansi.
#include "render/ansi_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/art.h"
#include "convert/build.h"
#include "convert/check.h"
#include "convert/errors.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::convert {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

ArtGrid LayOut(const std::string& art, std::vector<Diagnostic>* diagnostics = nullptr,
               ArtSettings settings = {}) {
  std::vector<Diagnostic> ignored;
  return LayOutArt(Bytes(art), settings, diagnostics ? *diagnostics : ignored);
}

// A row's characters up to its last non-blank one.
std::string Characters(const ArtGrid& grid, size_t row) {
  if (row >= grid.rows.size()) return "<no row>";
  std::string text;
  for (const ArtCell& cell : grid.rows[row]) text.push_back(static_cast<char>(cell.character));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

uint8_t AttributeAt(const ArtGrid& grid, size_t row, size_t column) {
  return grid.rows.at(row).at(column).attribute;
}

std::string SauceRecord(const std::string& title, uint8_t data_type, uint8_t file_type,
                        uint16_t width, uint8_t flags, uint8_t comments = 0) {
  std::string record = "SAUCE00" + title + std::string(35 - title.size(), ' ');
  record += std::string(40, ' ') + "20270104" + std::string(4, '\0');
  record.push_back(static_cast<char>(data_type));
  record.push_back(static_cast<char>(file_type));
  record.push_back(static_cast<char>(width & 0xFF));
  record.push_back(static_cast<char>(width >> 8));
  record += std::string(6, '\0');
  record.push_back(static_cast<char>(comments));
  record.push_back(static_cast<char>(flags));
  record += std::string(22, '\0');
  return record;
}

// The attribute of the first cell an art draws.
struct RenditionCase {
  const char* art;
  uint8_t attribute;
};

class RenditionTest : public ::testing::TestWithParam<RenditionCase> {};

TEST_P(RenditionTest, GivesThePcAttribute) {
  const ArtGrid grid = LayOut(std::string(GetParam().art) + "X");
  EXPECT_EQ(Characters(grid, 0), "X");
  EXPECT_EQ(AttributeAt(grid, 0, 0), GetParam().attribute) << GetParam().art;
}

INSTANTIATE_TEST_SUITE_P(
    Sgr, RenditionTest,
    ::testing::Values(RenditionCase{"", 0x07}, RenditionCase{"\x1b[31m", 0x04},
                      RenditionCase{"\x1b[34;43m", 0x61}, RenditionCase{"\x1b[1;32m", 0x0A},
                      RenditionCase{"\x1b[32;1m", 0x0A}, RenditionCase{"\x1b[1;31;22m", 0x04},
                      RenditionCase{"\x1b[5;44m", 0x97}, RenditionCase{"\x1b[5;44;25m", 0x17},
                      RenditionCase{"\x1b[7m", 0x70}, RenditionCase{"\x1b[1;31;44;7m", 0x49},
                      RenditionCase{"\x1b[7;27m", 0x07}, RenditionCase{"\x1b[31;44;39m", 0x17},
                      RenditionCase{"\x1b[31;44;49m", 0x04}, RenditionCase{"\x1b[93m", 0x0E},
                      RenditionCase{"\x1b[90;1m", 0x08}, RenditionCase{"\x1b[1;33;0m", 0x07},
                      RenditionCase{"\x1b[m\x1b[36m", 0x03}, RenditionCase{"\x1b[;36m", 0x03},
                      // Extended colours, as the nearest PC colour; a
                      // background is one of the eight dark ones.
                      RenditionCase{"\x1b[38;5;9m", 0x0C}, RenditionCase{"\x1b[38;5;21m", 0x01},
                      RenditionCase{"\x1b[38;5;240m", 0x08}, RenditionCase{"\x1b[48;5;226m", 0x67},
                      RenditionCase{"\x1b[38;2;250;250;250;48;2;0;0;160m", 0x1F},
                      RenditionCase{"\x1b[1;38;5;2m", 0x0A},
                      // The PC shows no bright background: its dark counterpart.
                      RenditionCase{"\x1b[104m", 0x17}));

TEST(AnsiArt, IceColoursGiveTheDarkCounterpartWithAWarning) {
  std::vector<Diagnostic> diagnostics;
  ArtSettings ice;
  ice.ice = true;
  const ArtGrid grid = LayOut("\x1b[5;41mab", &diagnostics, ice);
  EXPECT_EQ(AttributeAt(grid, 0, 0), 0x47);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].name, "bright-background");
  EXPECT_NE(diagnostics[0].message.find("2 cells"), std::string::npos) << diagnostics[0].message;
}

struct LayoutCase {
  const char* name;
  std::string art;
  std::vector<std::string> rows;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, PutsTheCharactersWhereATerminalDoes) {
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOut(GetParam().art, &diagnostics);
  std::vector<std::string> rows;
  for (size_t row = 0; row < grid.rows.size(); ++row) rows.push_back(Characters(grid, row));
  EXPECT_EQ(rows, GetParam().rows);
  EXPECT_TRUE(diagnostics.empty()) << diagnostics[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, LayoutTest,
    ::testing::Values(
        LayoutCase{"up", "a\r\nb\x1b[Ac", {"ac", "b"}},
        LayoutCase{"up stops at the top", "a\x1b[9Ab", {"ab"}},
        LayoutCase{"down", "a\x1b[2Bb", {"a", "", " b"}},
        LayoutCase{"forward and back", "abc\x1b[2Dx\x1b[3Cy", {"axc  y"}},
        LayoutCase{"back stops at the left", "ab\x1b[9Dc", {"cb"}},
        LayoutCase{"position", "\x1b[2;3Hx\x1b[1;1fy", {"y", "  x"}},
        LayoutCase{"position 0 is 1", "ab\x1b[0;0Hc", {"cb"}},
        LayoutCase{"save and restore", "ab\x1b[s\r\ncd\x1b[ue", {"abe", "cd"}},
        LayoutCase{"CR returns, LF goes down", "abc\rX\nY", {"Xbc", "Y"}},
        LayoutCase{"tab stops", "a\tb\t\tc", {"a       b               c"}},
        LayoutCase{"wrap after the 80th column", std::string(81, 'w'), {std::string(80, 'w'), "w"}},
        LayoutCase{"a full row then CR LF",
                   std::string(80, 'f') + "\r\nn",
                   {std::string(80, 'f'), "", "n"}},
        LayoutCase{"erase to the line's end", "abcdef\x1b[3D\x1b[K", {"abc"}},
        LayoutCase{"erase to the cursor", "abcdef\x1b[3D\x1b[1K", {"    ef"}},
        LayoutCase{"erase the line", "abcdef\x1b[2K", {""}},
        LayoutCase{"erase to the display's end", "ab\r\ncd\x1b[A\x1b[D\x1b[J", {"a", ""}},
        LayoutCase{"erase from the display's start", "ab\r\ncd\x1b[D\x1b[1J", {"", ""}},
        LayoutCase{"clear the screen", "ab\r\ncd\x1b[2Jx", {"x"}},
        LayoutCase{"modes change nothing", "\x1b[?7ha\x1b[=7lb", {"ab"}},
        LayoutCase{"the end-of-file byte ends the art", "ab\x1a\x1b[2Jcd", {"ab"}},
        LayoutCase{"code page 437 bytes are characters", "\x01\x7f\xb0\xdb", {"\x01\x7f\xb0\xdb"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& test_case) {
      std::string name;
      for (char c : std::string(test_case.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

TEST(AnsiArt, ErasedCellsTakeTheBackground) {
  const ArtGrid grid = LayOut("\x1b[44mab\x1b[K");
  EXPECT_EQ(AttributeAt(grid, 0, 2), 0x17);
  EXPECT_EQ(AttributeAt(grid, 0, 79), 0x17);
}

TEST(AnsiArt, ASauceWidthWraps) {
  ArtSettings narrow;
  narrow.width = 10;
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOutArt(Bytes("0123456789ab"), narrow, diagnostics);
  EXPECT_EQ(grid.width, 10);
  ASSERT_EQ(grid.rows.size(), 2u);
  EXPECT_EQ(Characters(grid, 1), "ab");
}

struct DroppedCase {
  std::string art;
  std::string shown;
  std::string named;  // in the warning
  size_t line, column;
};

class DroppedTest : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedTest, IsDroppedWithAWarningAtItsPlace) {
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOut(GetParam().art, &diagnostics);
  EXPECT_EQ(Characters(grid, grid.rows.size() - 1), GetParam().shown);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].severity, Severity::Warning);
  EXPECT_NE(diagnostics[0].message.find(GetParam().named), std::string::npos)
      << diagnostics[0].message;
  EXPECT_EQ(diagnostics[0].line, GetParam().line);
  EXPECT_EQ(diagnostics[0].column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(
    Unknown, DroppedTest,
    ::testing::Values(DroppedCase{"ab\x1b[6nc", "abc", "ESC[6n", 1, 3},
                      DroppedCase{"x\r\nab\x1b[4mc", "abc", "rendition 4", 2, 3},
                      DroppedCase{"\x1b[38;3;200mab", "ab", "rendition 38", 1, 1},
                      DroppedCase{"\x1b[48;5mab", "ab", "rendition 48", 1, 1},
                      DroppedCase{"a\x1b"
                                  "b",
                                  "ab", "ESC without", 1, 2},
                      DroppedCase{"a\x1b[12", "a", "without its final letter", 1, 2},
                      DroppedCase{"a\x1b[0;1;"
                                  "\x01"
                                  "b",
                                  "a\x01"
                                  "b",
                                  "ESC[0;1;", 1, 2},
                      DroppedCase{"a\x1b[?5mb", "ab", "ESC[?5m", 1, 2}));

TEST(AnsiArt, AWarningAboutTheWholeArtStandsAtItsStart) {
  std::vector<Diagnostic> diagnostics;
  LayOut("ab\r\n\x1b[6n\x1b[104mx", &diagnostics);
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].line, 2u);
  EXPECT_EQ(diagnostics[1].name, "bright-background");
  EXPECT_EQ(diagnostics[1].line, 1u);
  EXPECT_EQ(diagnostics[1].column, 1u);
}

TEST(AnsiArt, WarningsBeyondTwentyAreCounted) {
  std::string art;
  for (int i = 0; i < 25; ++i) art += "\x1b[" + std::to_string(i) + "n";
  std::vector<Diagnostic> diagnostics;
  LayOut(art + "x", &diagnostics);
  ASSERT_EQ(diagnostics.size(), 21u);
  EXPECT_NE(diagnostics.back().message.find("5 more"), std::string::npos);
}

TEST(AnsiArt, AWarningThatRepeatsIsGivenOnceWithItsCount) {
  std::vector<Diagnostic> diagnostics;
  LayOut("a\x1b[4mb\x1b[24m\r\nc\x1b[4md\x1b[4m", &diagnostics);
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].message,
            "ESC[4m sets rendition 4, which ANSI art does not use; dropped (3 times)");
  EXPECT_EQ(diagnostics[0].column, 2u);
  EXPECT_EQ(diagnostics[1].line, 1u);
  EXPECT_NE(diagnostics[1].message.find("rendition 24"), std::string::npos);
}

TEST(AnsiArt, ArtBelowTheLastRowADocumentHoldsIsAnError) {
  EXPECT_THROW(LayOut("\x1b[99999Bx"), ConvertError);
  EXPECT_NO_THROW(LayOut("\x1b[16383Bx"));
}

TEST(AnsiArt, PcBoardCodesSetTheAttribute) {
  ArtSettings pcboard;
  pcboard.format = ArtFormat::PcBoard;
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOutArt(Bytes("@X1Fab@X8Cc@x@CLS@d@X4E@"), pcboard, diagnostics);
  // An @ that begins no code shows, as the text around it.
  EXPECT_EQ(Characters(grid, 0), "d@");
  EXPECT_EQ(AttributeAt(grid, 0, 0), 0x8C);  // a clear keeps the colour
  EXPECT_EQ(AttributeAt(grid, 0, 1), 0x4E);
  const ArtGrid before = LayOutArt(Bytes("@X1Fab@X8Cc@x"), pcboard, diagnostics);
  EXPECT_EQ(Characters(before, 0), "abc@x");
  EXPECT_EQ(AttributeAt(before, 0, 0), 0x1F);
  EXPECT_EQ(AttributeAt(before, 0, 2), 0x8C);
}

TEST(AnsiArt, BinaryCellsFillRowsOfTheWidth) {
  ArtSettings binary;
  binary.format = ArtFormat::Binary;
  binary.width = 2;
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOutArt(Bytes("A\x1e"
                                       "B\x9f"
                                       "C\x07"
                                       "D"),
                                 binary, diagnostics);
  ASSERT_EQ(grid.rows.size(), 2u);
  EXPECT_EQ(Characters(grid, 0), "AB");
  EXPECT_EQ(Characters(grid, 1), "C");  // the last byte has no attribute
  EXPECT_EQ(AttributeAt(grid, 0, 1), 0x9F);
}

TEST(AnsiArt, XBinNeedsItsHeader) {
  ArtSettings xbin;
  xbin.format = ArtFormat::XBin;
  std::vector<Diagnostic> diagnostics;
  EXPECT_THROW(LayOutArt(Bytes("XBIN"), xbin, diagnostics), ConvertError);
  EXPECT_THROW(LayOutArt(Bytes(std::string("XBIN\x1a\0\0\1\0\x10\0", 11)), xbin, diagnostics),
               ConvertError);
  // Taller than a document: refused before any cell is made.
  EXPECT_THROW(
      LayOutArt(Bytes(std::string("XBIN\x1a\x00\x04\xff\xff\x10\x04", 11)), xbin, diagnostics),
      ConvertError);
  const ArtGrid grid =
      LayOutArt(Bytes(std::string("XBIN\x1a\2\0\1\0\x10\0", 11) + "a\x1f"), xbin, diagnostics);
  EXPECT_EQ(Characters(grid, 0), "a");
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].message, "the XBin file ends before its last cell");
}

TEST(Sauce, IsSplitFromTheArtWithItsCommentsAndEndOfFile) {
  const std::string art = "\x1b[31mart";
  const std::string file =
      art + "\x1a" + "COMNT" + std::string(64, 'c') + SauceRecord("The Title", 1, 1, 132, 1, 1);
  const SauceSplit split = SplitSauce(Bytes(file));
  ASSERT_TRUE(split.sauce.has_value());
  EXPECT_EQ(std::string(split.art.begin(), split.art.end()), art);
  EXPECT_EQ(split.sauce->title, "The Title");
  EXPECT_EQ(split.sauce->width, 132);
  EXPECT_TRUE(split.sauce->ice());
  EXPECT_FALSE(SplitSauce(Bytes(art)).sauce.has_value());
  EXPECT_EQ(SplitSauce(Bytes(art)).art.size(), art.size());
}

TEST(Sauce, GivesWidthFormatAndIce) {
  const ImportedArt narrow = ImportArt(
      Bytes(std::string(12, 'n') + "\x1a" + SauceRecord("", 1, 1, 10, 0)), ArtFormat::Ansi);
  EXPECT_EQ(Text(narrow.document), "~07nnnnnnnnnn\r\nnn\r\n");
  // A record that says binary text wins over the name's ANSI; its width is
  // twice the file type.
  const ImportedArt binary = ImportArt(Bytes(std::string("a\x1f"
                                                         "b\x1f",
                                                         4) +
                                             "\x1a" + SauceRecord("", 5, 1, 0, 0)),
                                       ArtFormat::Ansi);
  EXPECT_EQ(Text(binary.document), "~07~1Fab~07\r\n");
  EXPECT_THROW(ImportArt(Bytes("x\x1a" + SauceRecord("", 1, 1, 5000, 0)), ArtFormat::Ansi),
               ConvertError);
}

TEST(Sauce, AWidthBeyondTheScreenIsWarnedOfWhenUsed) {
  const ImportedArt wide = ImportArt(
      Bytes(std::string(85, 'w') + "\x1a" + SauceRecord("", 1, 1, 100, 0)), ArtFormat::Ansi);
  ASSERT_EQ(wide.diagnostics.size(), 1u);
  EXPECT_EQ(wide.diagnostics[0].name, "wide-art");
  EXPECT_NE(wide.diagnostics[0].message.find("100 columns"), std::string::npos);
  EXPECT_EQ(Text(wide.document), "~07" + std::string(85, 'w') + "\r\n");
  const ImportedArt used_80 = ImportArt(
      Bytes(std::string(80, 'w') + "\x1a" + SauceRecord("", 1, 1, 100, 0)), ArtFormat::Ansi);
  EXPECT_TRUE(used_80.diagnostics.empty());
}

TEST(Sauce, TitleIsGivenInTheTitlesEncoding) {
  convert::Sauce sauce;
  sauce.title = "Caf\x82\t!";
  EXPECT_EQ(SauceTitle(sauce, true), "Caf\x82?!");
  EXPECT_EQ(SauceTitle(sauce, false), "Caf\xc3\xa9?!");
}

struct DocumentCase {
  const char* name;
  std::string art;
  std::string document;
};

class DocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentTest, IsWrittenWithColourCodes) {
  std::vector<Diagnostic> diagnostics;
  EXPECT_EQ(Text(ArtDocument(LayOut(GetParam().art, &diagnostics))), GetParam().document);
}

INSTANTIATE_TEST_SUITE_P(
    Form, DocumentTest,
    ::testing::Values(
        DocumentCase{"plain", "ab\r\ncd", "~07ab\r\ncd\r\n"},
        DocumentCase{"colours back to 07h at the end", "\x1b[1;31ma\x1b[44mb\x1b[0mc  ",
                     "~07~0Ca~1Cb~07c\r\n"},
        DocumentCase{"a tilde doubled", "~x~~", "~07~~x~~~~\r\n"},
        DocumentCase{"trailing blanks on black left out", "\x1b[31mab   \x1b[44m \r\n\x1b[0m   ",
                     "~07~04ab   ~14 ~07\r\n\r\n"},
        DocumentCase{"empty rows kept", "a\r\n\r\nb", "~07a\r\n\r\nb\r\n"},
        // At the 80th column the viewer reads no more: every line names its
        // colour and fills the window's width, and a short document ends
        // with a line that puts the colour back.
        DocumentCase{"a line in colour at the 80th column",
                     "\x1b[44m" + std::string(80, '=') + "\x1b[0mab",
                     "~07~17" + std::string(80, '=') + "\r\n~07ab" + std::string(78, ' ') + "\r\n"},
        DocumentCase{"the last line in colour at the 80th column",
                     "\x1b[44m" + std::string(80, '='),
                     "~07~17" + std::string(80, '=') + "\r\n~07\r\n"}),
    [](const ::testing::TestParamInfo<DocumentCase>& test_case) {
      std::string name;
      for (char c : std::string(test_case.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

TEST(ArtFormat, IsTakenFromTheNameOrTheOption) {
  EXPECT_EQ(ArtFormatOfName("dir.x/ART.PCB"), ArtFormat::PcBoard);
  EXPECT_EQ(ArtFormatOfName("logo.bin"), ArtFormat::Binary);
  EXPECT_EQ(ArtFormatOfName("logo.XB"), ArtFormat::XBin);
  EXPECT_EQ(ArtFormatOfName("logo.ans"), ArtFormat::Ansi);
  EXPECT_EQ(ArtFormatOfName("dir.bin/logo"), ArtFormat::Ansi);
  EXPECT_EQ(ArtFormatNamed("pcb"), ArtFormat::PcBoard);
  EXPECT_FALSE(ArtFormatNamed("gif").has_value());
}

TEST(AnsiArtOut, ReadBackGivesTheSameCells) {
  // Every attribute a PC shows without iCE colours, in every column.
  render::TextPicture picture;
  picture.rows = 4;
  for (int i = 0; i < 4 * 80; ++i) {
    picture.characters.push_back(static_cast<uint8_t>("Ab\xdb ~\x01\x1b\t"[i % 8]));
    picture.attributes.push_back(static_cast<uint8_t>(i * 13 + 5));
  }
  picture.attributes[80 * 4 - 1] = 0x07;  // the last row ends in a blank on black
  picture.characters[80 * 4 - 1] = ' ';
  const std::vector<uint8_t> file = render::EncodeAnsiArt(picture, {"Out", "20270104"});
  const SauceSplit split = SplitSauce(file);
  ASSERT_TRUE(split.sauce.has_value());
  EXPECT_EQ(split.sauce->title, "Out");
  EXPECT_EQ(split.sauce->width, 80);
  EXPECT_EQ(split.sauce->height, 4);
  std::vector<Diagnostic> diagnostics;
  const ArtGrid grid = LayOutArt(split.art, {}, diagnostics);
  EXPECT_TRUE(diagnostics.empty());
  ASSERT_EQ(grid.rows.size(), 4u);
  for (int i = 0; i < 4 * 80; ++i) {
    const ArtCell& cell = grid.rows[static_cast<size_t>(i / 80)][static_cast<size_t>(i % 80)];
    uint8_t character = picture.characters[static_cast<size_t>(i)];
    if (character == 0x1b) character = 0x11;  // ESC and tab are written as look-alikes
    if (character == '\t') character = 0x07;
    const bool blank = character == ' ' && (picture.attributes[static_cast<size_t>(i)] & 0xF0) == 0;
    if (blank) continue;  // a blank on black may be left out, whatever its foreground
    EXPECT_EQ(cell.character, character) << i;
    EXPECT_EQ(cell.attribute, picture.attributes[static_cast<size_t>(i)]) << i;
  }
}

TEST(AnsiArtOut, ABlankPictureKeepsItsHeight) {
  render::TextPicture picture;
  picture.rows = 3;
  picture.characters.assign(240, ' ');
  picture.attributes.assign(240, 0x07);
  const std::vector<uint8_t> file = render::EncodeAnsiArt(picture, {});
  std::vector<Diagnostic> diagnostics;
  EXPECT_EQ(LayOutArt(SplitSauce(file).art, {}, diagnostics).rows.size(), 3u);
}

// The converter reads art as a document of code page 437 lines.
TEST(ArtBuild, TakesTheSauceTitleUnlessOneIsGiven) {
  const std::string file = "\x1b[1;33mHello~\x1a" + SauceRecord("Sunrise \x01", 1, 1, 80, 0);
  BuildOptions options;
  options.art = ArtFormat::Ansi;
  options.art_title = true;
  options.title = "file.ans";
  const BuildResult built = BuildExecutable(Bytes(file), options);
  const std::string image(built.image.begin(), built.image.end());
  EXPECT_NE(image.find("~07~0EHello~~~07\r\n"), std::string::npos);
  EXPECT_EQ(image.find("SAUCE"), std::string::npos);
  EXPECT_NE(image.find("Sunrise \x01"), std::string::npos);
  options.art_title = false;
  const BuildResult titled = BuildExecutable(Bytes(file), options);
  EXPECT_NE(std::string(titled.image.begin(), titled.image.end()).find("file.ans"),
            std::string::npos);
}

TEST(ArtBuild, TheSizeLimitCountsTheDocumentNotTheEscapes) {
  // Each cell coloured anew in the file, but in runs of one colour: the file
  // is far larger than the segment, the document fits.
  std::string art;
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 80; ++column)
      art += "\x1b[0;1;3" + std::to_string(row % 8) + "m#";
  }
  ASSERT_GT(art.size(), document_room);
  BuildOptions options;
  options.art = ArtFormat::Ansi;
  const CheckResult check = CheckDocument(Bytes(art), options);
  EXPECT_EQ(check.errors, 0u);
  EXPECT_EQ(check.lines, 200u);
  EXPECT_NO_THROW(BuildExecutable(Bytes(art), options));
}

TEST(ArtBuild, CheckReportsDroppedSequencesAtTheirPlace) {
  BuildOptions options;
  options.art = ArtFormat::Ansi;
  const CheckResult check = CheckDocument(Bytes("ok\r\nab\x1b[6n"), options);
  ASSERT_EQ(check.warnings, 1u);
  EXPECT_EQ(check.diagnostics[0].line, 2u);
  EXPECT_EQ(check.diagnostics[0].column, 3u);
  EXPECT_EQ(check.diagnostics[0].name, "ansi-sequence");
}

struct HintCase {
  const char* name;
  std::string text;
  std::string file_name;
  size_t line, column;  // 0: no hint
  std::string says;
};

class HintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintTest, TellsOfArtReadAsText) {
  const HintCase& hint = GetParam();
  const CheckResult check = CheckDocument(Bytes(hint.text), {}, nullptr, hint.file_name);
  std::vector<Diagnostic> hints;
  for (const Diagnostic& diagnostic : check.diagnostics) {
    if (diagnostic.name == "ansi-art") hints.push_back(diagnostic);
  }
  if (hint.line == 0) {
    EXPECT_TRUE(hints.empty()) << hints[0].message;
    return;
  }
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].severity, Severity::Warning);
  EXPECT_EQ(hints[0].line, hint.line);
  EXPECT_EQ(hints[0].column, hint.column);
  EXPECT_NE(hints[0].message.find(hint.says), std::string::npos) << hints[0].message;
  // Read as art, the text gets no hint.
  BuildOptions art;
  art.art = ArtFormat::Ansi;
  for (const Diagnostic& diagnostic :
       CheckDocument(Bytes(hint.text), art, nullptr, hint.file_name).diagnostics) {
    EXPECT_NE(diagnostic.name, "ansi-art");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hints, HintTest,
    ::testing::Values(HintCase{"EscapeSequence", "plain\ncaf\xc3\xa9 \x1b[1mbold", "a.txt", 2, 6,
                               "--ansi"},
                      HintCase{"SauceRecord", "art\n\x1a" + SauceRecord("T", 1, 1, 80, 0), "a.txt",
                               2, 2, "SAUCE"},
                      HintCase{"Name", "just text", "dir/LOGO.ANS", 1, 1, ".ans"},
                      HintCase{"PlainText", "text with \x1b alone", "notes.txt", 0, 0, ""}),
    [](const ::testing::TestParamInfo<HintCase>& test_case) { return test_case.param.name; });

class ArtCommandTest : public test::WithTemporaryDirectory {};

TEST_F(ArtCommandTest, BuildWithoutAnsiHintsAtIt) {
  Write("logo.ans", "\x1b[31mred\x1b[0m\r\n");
  const test::CommandResult built =
      test::Tildoc("build -q " + Path("logo.ans") + " -o " + Path("LOGO.EXE"));
  EXPECT_EQ(built.status, 0);
  EXPECT_NE(built.out.find("logo.ans:1:1: warning: the text holds ANSI escape sequences"),
            std::string::npos)
      << built.out;
}

TEST_F(ArtCommandTest, BuildsArtThatShowsAsDrawnWithItsTitle) {
  Write("sun.ans",
        "\x1b[1;33;44m*SUN*\x1b[0m\r\nline two\x1a" + SauceRecord("Morning", 1, 1, 80, 0));
  const test::CommandResult built =
      test::Tildoc("build -q --ansi " + Path("sun.ans") + " -o " + Path("SUN.EXE"));
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(built.out, "");
  const test::CommandResult run = test::Tildoc("run " + Path("SUN.EXE"));
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> rows = test::Lines(run.out);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_NE(rows[0].find("Morning"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1].substr(0, 5), "*SUN*");
  EXPECT_EQ(rows[2].substr(0, 8), "line two");
  EXPECT_EQ(run.out.find("SAUCE"), std::string::npos);
  EXPECT_EQ(run.out.find("\xe2\x86\x90["), std::string::npos);  // no ESC shown as an arrow
}

TEST_F(ArtCommandTest, ViewCommandsTakeAnsiToo) {
  Write("codes.txt", "@X4Ered@X07");
  const test::CommandResult run = test::Tildoc("run --ansi --art-format pcb " + Path("codes.txt"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(test::Lines(run.out).at(1).substr(0, 4), "red ");
  const test::CommandResult bad = test::Tildoc("run --ansi --art-format gif " + Path("codes.txt"));
  EXPECT_NE(bad.status, 0);
}

TEST_F(ArtCommandTest, RendersAsAnsiArtWithARecord) {
  Write("doc.txt", "say ~4Ehello~1F\r\n");
  const test::CommandResult rendered = test::Tildoc("render --format ans --all --title Greeting " +
                                                    Path("doc.txt") + " -o " + Path("out.art"));
  ASSERT_EQ(rendered.status, 0) << rendered.out;
  const std::string file = Read("out.art");
  const SauceSplit split = SplitSauce(Bytes(file));
  ASSERT_TRUE(split.sauce.has_value());
  EXPECT_EQ(split.sauce->title, "Greeting");
  EXPECT_EQ(split.sauce->height, 1);
  const std::string art(split.art.begin(), split.art.end());
  // The cells past the line's end show the colour the window was cleared with.
  EXPECT_EQ(art, std::string("\x1b[0m\x1b[0;1;37;44msay \x1b[0;1;33;41mhello\x1b[0;1;37;44m") +
                     std::string(71, ' ') + "\x1b[0m");
  // By the output's name, and every page with --pages.
  ASSERT_EQ(test::Tildoc("render --pages " + Path("doc.txt") + " -o " + Path("p.ans")).status, 0);
  EXPECT_TRUE(SplitSauce(Bytes(Read("p-001.ans"))).sauce.has_value());
  EXPECT_NE(test::Tildoc("render --all --pages " + Path("doc.txt") + " -o " + Path("x.png")).status,
            0);
}

}  // namespace
}  // namespace tildoc::convert
