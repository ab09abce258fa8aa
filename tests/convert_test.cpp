// The converter: the image it lays out byte for byte with
// either viewer, the MZ header, the text's form, large documents on the
// emulated PC, and tildoc build.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "convert/build.h"
#include "convert/image_check.h"
#include "convert/image_template.h"
#include "image/layout.h"
#include "placeholder_viewer.h"
#include "platform/cpu/cpu.h"
#include "platform/pc/pc.h"
#include "platform/pc/run.h"
#include "platform/pc/script.h"
#include "platform/realmode/program.h"
#include "text/binary.h"

namespace tildoc::convert {
namespace {

using namespace std::string_literals;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string AsString(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Bytes of an image at a segment offset.
std::string At(const std::vector<uint8_t>& image, size_t offset, size_t size) {
  return AsString(std::span(image).subspan(offset - 0x100, size));
}
using text::WordAt;

BuildResult Build(std::string_view text, BuildOptions options = {}) {
  return BuildExecutable(AsBytes(text), options);
}

std::string ConvertErrorOf(std::string_view text, BuildOptions options = {}) {
  try {
    Build(text, options);
  } catch (const ConvertError& error) {
    return error.what();
  }
  return "(no error)";
}

// ---- the image, byte for byte --------------------------------------------

struct Region {
  uint16_t offset;
  std::string bytes;
  const char* what;
};

std::string Zeros(size_t count) { return std::string(count, '\0'); }
std::string Spaces(size_t count) { return std::string(count, ' '); }
std::string Word(size_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
size_t RoundToParagraph(size_t offset) { return (offset + 15) / 16 * 16; }

std::string ExpectedBanner(const std::vector<std::string>& notice) {
  std::string banner =
      "VELLOCK Conversion utility. Vers 2.06\r\n"
      "tildoc self-displaying document\r\n";
  for (const auto& line : notice) banner += line + "\r\n";
  banner += "\nenter the name of the file from the DOS prompt.\r\n";
  return banner + std::string(389 - banner.size(), '\x1A');
}

// The two viewers an image can carry: the placeholder, and the real-mode
// program linked into this tildoc.
enum class Viewer { Placeholder, BuiltIn };

void PrintTo(Viewer viewer, std::ostream* out) {
  *out << (viewer == Viewer::Placeholder ? "the placeholder" : "the built-in viewer");
}

ViewerCode CodeOf(Viewer viewer) {
  return viewer == Viewer::Placeholder ? test::PlaceholderViewer() : BuiltInViewerCode();
}

BuildResult BuildWith(Viewer viewer, std::string_view text, BuildOptions options = {}) {
  return BuildExecutable(AsBytes(text), options, CodeOf(viewer));
}

// The bytes the real-mode program's link puts at a segment offset.
std::string ProgramPiece(uint16_t offset) {
  for (const realmode::TemplatePiece& piece : realmode::ViewerProgram().data_pieces) {
    if (piece.offset == offset) return AsString(piece.bytes);
  }
  ADD_FAILURE() << "the real-mode program has no piece at " << offset;
  return {};
}

// What each viewer has of its own in the image.
struct ViewerBytes {
  std::string startup_end;      // 010Bh to 010Dh, after the start-up's INT 21h
  std::string viewer_region;    // 02ECh to 0F4Fh
  std::string shell_region;     // 1674h to 1765h
  std::string code_paragraphs;  // the word at 1766h
  std::string code;             // after the LineTable, in whole paragraphs
};

ViewerBytes ExpectedViewer(Viewer viewer) {
  if (viewer == Viewer::Placeholder) {
    return {"\x90\x90\x90"s, "\xC3"s + Zeros(0x0F50 - 0x02ED), "\xC3"s + Zeros(241), Zeros(2), ""};
  }
  const std::string startup = ProgramPiece(0x0100);
  const std::string region = ProgramPiece(0x02EC);
  const std::string code = AsString(realmode::ViewerProgram().code);
  EXPECT_EQ(startup.size(), 14u);
  // The fixed bytes from 0F4Dh to 0F4Fh stay the layout's.
  EXPECT_LE(region.size(), 0x0F4Du - 0x02EC);
  EXPECT_EQ(ProgramPiece(0x1766), Word((code.size() + 15) / 16));
  // The shell escape is in the code segment; its region is unused.
  return {startup.substr(11), region + Zeros(0x0F50 - 0x02EC - region.size()), Zeros(242),
          Word((code.size() + 15) / 16), code + Zeros(RoundToParagraph(code.size()) - code.size())};
}

// The whole of 0100h to 1772h for the document "Hello\n" with no title and
// no notice, written out independently of the converter, and what follows.
// The image length with the zero paragraphs after the code that keep the
// byte 1Ah out of the MZ header.
size_t PaddedLength(size_t length) {
  for (;;) {
    const std::vector<uint8_t> header = ExeHeader(length);
    if (std::find(header.begin(), header.end(), 0x1A) == header.end()) return length;
    length += 16;
  }
}

std::vector<Region> ExpectedHelloImage(Viewer viewer) {
  const ViewerBytes own = ExpectedViewer(viewer);
  std::vector<Region> regions{
      {0x0100, "\xBC\xDB\x15\xE8\xE6\x01\xB8\x00\x4C\xCD\x21"s + own.startup_end, "start-up code"},
      {0x010E, ExpectedBanner({}), "banner"},
      {0x0293, "\r\nPress any key to continue.......$", "press-any-key message"},
      {0x02B6, "\aWrong video mode, cannot display text\r\n$", "wrong-mode message"},
      {0x02DF, "\x00\xB0"s, "video_segment"},
      {0x02E1, "\xBA\x03"s, "status_port"},
      {0x02E3, Zeros(2), "video_offset"},
      {0x02E5, Zeros(7), "flags and direct_video"},
      {0x02EC, own.viewer_region, "viewer region"},
      {0x0F50, Zeros(4), "zero after the viewer"},
      {0x0F54,
       "  If you want to write to a file enter the file name.\r\n"
       "  If you want to print the file enter LPT1 or LPT2\r\n\n  ENTER: $",
       "write prompt"},
      {0x0FCA, "\x40"s + Zeros(65), "file_field"},
      {0x100C, Zeros(1), "zero after file_field"},
      {0x100D, "\x1F", "text_attribute"},
      {0x100E,
       "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,"
       "Row=0000,Col=000 "s +
           Spaces(39),
       "footer_text and its tail"},
      {0x1085, "\x4B\x4D\x47\x4F\x01\x49\x51\x50\x48\x14\x21\x2E\x31\x1F\x16\x00"s, "scan_table"},
      {0x1095, Zeros(81), "header_text"},
      {0x10E6, Zeros(2), "search_length"},
      {0x10E8, "\x3F"s + Zeros(64), "search_field"},
      {0x1129, "\rEnter line number:"s + Spaces(61) + Zeros(1), "go-to prompt"},
      {0x117A, "\x04"s + Zeros(5), "line_field"},
      {0x1180, "\rEnter string:"s + Spaces(66) + Zeros(1), "find prompt"},
      {0x11D1, Zeros(6), "top_line, column_offset, draw_row"},
      {0x11D7, "\x07\x00"s, "document_length"},
      {0x11D9, "\x02\x00"s, "line_count"},
      {0x11DB, "\x6F\x17"s, "line_table_offset"},
      {0x11DD, Zeros(1024), "stack"},
      {0x15DD, Zeros(8), "saved stack and zero"},
      {0x15E5, Zeros(129), "command_tail"},
      {0x1666, "\x00\x00\xE5\x15\x00\x00\x5C\x00\x00\x00\x6C\x00\x00\x00"s, "exec_block"},
      {0x1674, own.shell_region + own.code_paragraphs, "shell region; the code's size"},
      {0x1768, "Hello\r\n", "document"},
      {0x176F, "\x68\x17\x6F\x17"s, "LineTable"},
  };
  if (!own.code.empty()) {
    regions.push_back({0x1773, Zeros(0x0D), "up to the code's paragraph"});
    regions.push_back({0x1780, own.code, "code segment"});
    const size_t end = 0x1780 + own.code.size() - 0x100;
    regions.push_back({static_cast<uint16_t>(0x1780 + own.code.size()),
                       Zeros(PaddedLength(end) - end),
                       "zero paragraphs that keep 1Ah out of the MZ header"});
  }
  return regions;
}

// What follows a LineTable that ends at table_end: nothing with the
// placeholder; the real-mode code from code_start on, in whole paragraphs.
void ExpectCodeAfterTheLineTable(Viewer viewer, const std::vector<uint8_t>& image, size_t table_end,
                                 size_t code_start) {
  const std::string code = ExpectedViewer(viewer).code;
  if (code.empty()) {
    EXPECT_EQ(image.size(), table_end - 0x100);
    return;
  }
  const size_t end = code_start - 0x100 + code.size();
  ASSERT_EQ(image.size(), PaddedLength(end));
  EXPECT_EQ(At(image, table_end, code_start - table_end), Zeros(code_start - table_end));
  EXPECT_EQ(At(image, code_start, code.size()), code);
  EXPECT_EQ(At(image, end + 0x100, image.size() - end), Zeros(image.size() - end));
}

class ImageLayout : public testing::TestWithParam<Viewer> {};

TEST_P(ImageLayout, EveryByteOfASmallDocumentIsWhereItBelongs) {
  const std::vector<Region> regions = ExpectedHelloImage(GetParam());
  // The expectations cover the image without gaps or overlaps.
  size_t next = 0x100;
  for (const Region& region : regions) {
    ASSERT_EQ(region.offset, next) << region.what;
    next += region.bytes.size();
  }
  const BuildResult result = BuildWith(GetParam(), "Hello\n");
  ASSERT_EQ(result.image.size(), next - 0x100);
  for (const Region& region : regions) {
    EXPECT_EQ(At(result.image, region.offset, region.bytes.size()), region.bytes) << region.what;
  }
  EXPECT_TRUE(result.warnings.empty());
}

TEST_P(ImageLayout, StartUpCallsTheMainRoutine) {
  const std::vector<uint8_t> image = BuildWith(GetParam(), "x").image;
  ASSERT_EQ(image[0x103 - 0x100], 0xE8);  // CALL rel16
  const uint16_t target = static_cast<uint16_t>(0x106 + ImageWord(image, 0x104));
  EXPECT_EQ(target, layout::main_routine);
}

TEST_P(ImageLayout, EmptyTextHasOneLineTableEntry) {
  const BuildResult result = BuildWith(GetParam(), "");
  EXPECT_EQ(ImageWord(result.image, 0x11D7), 0);
  EXPECT_EQ(ImageWord(result.image, 0x11D9), 1);
  EXPECT_EQ(ImageWord(result.image, 0x11DB), 0x1768);
  ASSERT_GE(result.image.size(), 0x1768u - 0x100 + 2);
  EXPECT_EQ(ImageWord(result.image, 0x1768), 0x1768);
  ExpectCodeAfterTheLineTable(GetParam(), result.image, 0x176A, 0x1770);
}

TEST_P(ImageLayout, LineTableListsEveryLineStartAndTheEnd) {
  const BuildResult result = BuildWith(GetParam(), "one\n\nthree\nfour");
  const std::string text = "one\r\n\r\nthree\r\nfour\r\n";
  EXPECT_EQ(At(result.image, 0x1768, text.size()), text);
  EXPECT_EQ(ImageWord(result.image, 0x11D7), text.size());
  EXPECT_EQ(ImageWord(result.image, 0x11D9), 5);
  const size_t table = 0x1768 + text.size();
  EXPECT_EQ(ImageWord(result.image, 0x11DB), table);
  const std::vector<uint16_t> expected{0x1768, 0x1768 + 5, 0x1768 + 7, 0x1768 + 14,
                                       static_cast<uint16_t>(table)};
  ASSERT_GE(result.image.size(), table - 0x100 + 2 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ImageWord(result.image, table + 2 * i), expected[i]) << "entry " << i;
  }
  // The table ends at 1786h; the code starts on the next paragraph.
  ExpectCodeAfterTheLineTable(GetParam(), result.image, 0x1786, 0x1790);
}

TEST_P(ImageLayout, CodeThatEndsOnAParagraphNeedsNoPadding) {
  // "ab\r\n" and two entries end the table at 1770h, a paragraph.
  const BuildResult result = BuildWith(GetParam(), "ab\n");
  ExpectCodeAfterTheLineTable(GetParam(), result.image, 0x1770, 0x1770);
}

INSTANTIATE_TEST_SUITE_P(Viewers, ImageLayout,
                         testing::Values(Viewer::Placeholder, Viewer::BuiltIn),
                         [](const testing::TestParamInfo<Viewer>& param_info) {
                           return param_info.param == Viewer::Placeholder ? "Placeholder"
                                                                          : "BuiltIn";
                         });

TEST(PlaceholderImage, MainRoutineReturnsAtOnce) {
  const std::vector<uint8_t> image = BuildWith(Viewer::Placeholder, "x").image;
  EXPECT_EQ(image[layout::main_routine - 0x100], 0xC3);
  EXPECT_EQ(image[layout::shell_region.offset - 0x100], 0xC3);
}

TEST(BuiltInViewer, IsTheRealModeProgram) {
  const ViewerCode viewer = BuiltInViewerCode();
  const realmode::Program& program = realmode::ViewerProgram();
  EXPECT_EQ(viewer.data_template.size(), template_size);
  EXPECT_EQ(viewer.code.data(), program.code.data());
  EXPECT_EQ(viewer.code.size(), program.code.size());
  EXPECT_FALSE(viewer.code.empty());
  // tildoc build's executable is the one the built-in viewer gives.
  EXPECT_EQ(Build("two\nlines\n").exe, BuildWith(Viewer::BuiltIn, "two\nlines\n").exe);
}

TEST(BuiltInViewer, ProgramPiecesAreAtTheirOffsets) {
  const BuildResult result = Build("Hello\n");
  std::set<uint16_t> offsets;
  for (const realmode::TemplatePiece& piece : realmode::ViewerProgram().data_pieces) {
    offsets.insert(piece.offset);
    EXPECT_EQ(At(result.image, piece.offset, piece.bytes.size()), AsString(piece.bytes))
        << "piece at " << piece.offset;
  }
  EXPECT_EQ(offsets, (std::set<uint16_t>{0x0100, 0x02EC, 0x1766}));
  EXPECT_EQ(At(result.image, 0x1780, realmode::ViewerProgram().code.size()),
            AsString(realmode::ViewerProgram().code));
}

TEST(BuiltInViewer, CodeSizeWordCountsTheParagraphsThatFollowTheLineTable) {
  const BuildResult result = Build("Hello\n");
  const size_t paragraphs = ImageWord(result.image, layout::code_paragraphs.offset);
  EXPECT_EQ(paragraphs, (realmode::ViewerProgram().code.size() + 15) / 16);
  // The image ends with the code's last paragraph, and the zero paragraphs
  // that keep 1Ah out of the header.
  EXPECT_EQ(result.image.size(), PaddedLength(0x1780 - 0x100 + 16 * paragraphs));
}

TEST(BuiltInViewer, HeaderCoversTheCodeToo) {
  const BuildResult result = Build("Hello\n");
  const size_t image_length =
      PaddedLength(0x1780 - 0x100 + RoundToParagraph(realmode::ViewerProgram().code.size()));
  ASSERT_EQ(result.exe.size(), 0x40 + image_length);
  const size_t pages = WordAt(result.exe, 4), last = WordAt(result.exe, 2);
  EXPECT_EQ(pages, (0x40 + image_length + 511) / 512);
  EXPECT_EQ(last, (0x40 + image_length) % 512);
  // The data segment whole: 64 KB from the image's first byte.
  EXPECT_EQ(WordAt(result.exe, 0x0A), 0x1000 - (image_length + 15) / 16);
  EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
}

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

// DOS's TYPE stops at the first 1Ah, which must be the banner's: across
// documents of every size the header and the start-up code hold none, the
// zero paragraphs that keep it out are there only when the header needs
// them, and the padded file is still an image the viewer accepts.
TEST(ExeHeader, HoldsNoEndOfTextBeforeTheBanner) {
  const size_t banner_in_file = exe_header_size + (layout::banner.offset - 0x100);
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    const size_t code = CodeOf(viewer).code.size();
    size_t padded = 0;
    for (size_t size = 0; size < 56000; size += 23) {
      std::string text;
      for (size_t i = 0; i < size; ++i) text += i % 60 == 59 ? '\n' : 'x';
      const BuildResult result = BuildWith(viewer, text);
      const auto first = std::find(result.exe.begin(), result.exe.end(), 0x1A);
      ASSERT_GE(static_cast<size_t>(first - result.exe.begin()), banner_in_file) << size;
      const size_t table_end =
          size_t{ImageWord(result.image, 0x11DB)} + 2 * size_t{ImageWord(result.image, 0x11D9)};
      const size_t data = table_end - 0x100;
      const size_t unpadded = code == 0 ? data : (data + 15) / 16 * 16 + (code + 15) / 16 * 16;
      const std::vector<uint8_t> header = ExeHeader(unpadded);
      const bool needs = std::find(header.begin(), header.end(), 0x1A) != header.end();
      ASSERT_EQ(result.image.size() != unpadded, needs) << size;
      ASSERT_EQ((result.image.size() - unpadded) % 16, 0u) << size;
      ASSERT_LE(result.image.size() - unpadded, 32u * 16) << size;
      if (needs) {
        ++padded;
        // The loader takes no image without code.
        if (viewer == Viewer::BuiltIn) {
          ASSERT_EQ(ImageFromExecutable(result.exe), result.image) << size;
        }
      }
    }
    // Both the page count and the extra memory's low byte met 1Ah on the way.
    EXPECT_GT(padded, 10u) << testing::PrintToString(viewer);
  }
}

// ---- the text's form -----------------------------------------------------

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
  bool cp437 = false;
  int tabs = 8;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TextForm : public testing::TestWithParam<TextCase> {};

TEST_P(TextForm, BecomesCodePage437WithCrLf) {
  BuildOptions options;
  options.cp437 = GetParam().cp437;
  options.tabs = GetParam().tabs;
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().input), options)), GetParam().expected);
  // The image holds exactly that text.
  const std::vector<uint8_t> image = BuildExecutable(AsBytes(GetParam().input), options).image;
  EXPECT_EQ(ImageWord(image, 0x11D7), GetParam().expected.size());
  EXPECT_EQ(At(image, 0x1768, GetParam().expected.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextForm,
    testing::Values(
        TextCase{"Empty", "", ""}, TextCase{"OnlyLf", "\n", "\r\n"},
        TextCase{"LfLines", "a\nb\n", "a\r\nb\r\n"},
        TextCase{"CrLfLines", "a\r\nb\r\n", "a\r\nb\r\n"},
        TextCase{"MixedLineEnds", "a\r\nb\nc", "a\r\nb\r\nc\r\n"},
        TextCase{"LastLineGetsCrLf", "abc", "abc\r\n"},
        TextCase{"LoneCrIsALineEnd", "a\rb", "a\r\nb\r\n"},
        TextCase{"CrCrLf", "a\r\r\n", "a\r\n\r\n"},
        TextCase{"BlankLinesKept", "\n\n\n", "\r\n\r\n\r\n"},
        TextCase{"TabAtStart", "\tx", Spaces(8) + "x\r\n"},
        TextCase{"TabMidStop", "ab\tx\n", "ab" + Spaces(6) + "x\r\n"},
        TextCase{"TabOnStop", "12345678\tx\n", "12345678" + Spaces(8) + "x\r\n"},
        TextCase{"TwoTabs", "a\t\tb\n", "a" + Spaces(15) + "b\r\n"},
        TextCase{"TabStopsRestartEachLine", "abc\n\tx\n", "abc\r\n" + Spaces(8) + "x\r\n"},
        TextCase{"TabsOfFour", "ab\tc\td\n", "ab  c   d\r\n", false, 4},
        TextCase{"TabsOfOne", "a\tb\n", "a b\r\n", false, 1},
        TextCase{"TabsKept", "a\tb\n", "a\tb\r\n", false, 0},
        TextCase{"TabAfterMultibyteCountsOneColumn", "\u00e9\tx\n", "\x82" + Spaces(7) + "x\r\n"},
        TextCase{"GlyphsToControlBytes", "\u263A\u263B\u2302\u25CB\u2192\n",
                 "\x01\x02\x7F\x09\x1A\r\n"},
        TextCase{"ControlCharactersKept", "a\x07\x1A\x00z\n"s, "a\x07\x1A\x00z\r\n"s},
        TextCase{"BoxDrawing", "\u2554\u2550\u2557\n", "\xC9\xCD\xBB\r\n"},
        TextCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFhi\n", "hi\r\n"},
        TextCase{"TildesKept", "~1F~~#1\n", "~1F~~#1\r\n"},
        TextCase{"Cp437BytesAsTheyAre", "\x82\xC9\xFF\n", "\x82\xC9\xFF\r\n", true},
        TextCase{"Cp437LineEndsAndTabs", "\x82\t\x01\r\nb", "\x82" + Spaces(7) + "\x01\r\nb\r\n",
                 true},
        TextCase{"Cp437KeepsWhatLooksLikeAByteOrderMark", "\xEF\xBB\xBF\n", "\xEF\xBB\xBF\r\n",
                 true}),
    [](const testing::TestParamInfo<TextCase>& param_info) { return param_info.param.name; });

struct TextErrorCase {
  const char* name;
  std::string input;
  std::string message;
};

void PrintTo(const TextErrorCase& c, std::ostream* out) { *out << c.name; }

class TextError : public testing::TestWithParam<TextErrorCase> {};

TEST_P(TextError, NamesLineAndColumn) {
  EXPECT_EQ(ConvertErrorOf(GetParam().input), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TextError,
    testing::Values(
        TextErrorCase{"NoCp437Form", "x\u4E2D",
                      "line 1, column 2: U+4E2D has no code page 437 form"},
        TextErrorCase{"EuroOnThirdLine", "a\r\nb\n\u00e9\u00e9\u20AC\n",
                      "line 3, column 3: U+20AC euro sign has no code page 437 form; write "
                      "'EUR' (--replace does it)"},
        TextErrorCase{"AfterTabColumnCountsCharacters", "\t\u20AC",
                      "line 1, column 2: U+20AC euro sign has no code page 437 form; write "
                      "'EUR' (--replace does it)"},
        TextErrorCase{"AstralPlane", "ok\n\U0001F600",
                      "line 2, column 1: U+1F600 has no code page 437 form"},
        TextErrorCase{"Latin1Byte",
                      "ab\ncd\xE9"
                      "f",
                      "line 2, column 3: byte E9h is not valid UTF-8"},
        TextErrorCase{"LineFeedGlyph", "ab\u25D9\n",
                      "line 1, column 3: U+25D9 is the glyph of the byte 0Ah, which ends a line "
                      "and cannot be shown"},
        TextErrorCase{"CarriageReturnGlyph", "\n\u266A",
                      "line 2, column 1: U+266A is the glyph of the byte 0Dh, which ends a line "
                      "and cannot be shown"},
        TextErrorCase{"LoneContinuation", "\x80", "line 1, column 1: byte 80h is not valid UTF-8"},
        TextErrorCase{"Overlong", "a\xC0\x80", "line 1, column 2: byte C0h is not valid UTF-8"},
        TextErrorCase{"OverlongThreeBytes", "\xE0\x80\xAF",
                      "line 1, column 1: byte E0h is not valid UTF-8"},
        TextErrorCase{"OverlongLetter", "\xE0\x81\x81",
                      "line 1, column 1: byte E0h is not valid UTF-8"},
        TextErrorCase{"Surrogate", "\xED\xA0\x80", "line 1, column 1: byte EDh is not valid UTF-8"},
        TextErrorCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                      "line 1, column 1: byte F4h is not valid UTF-8"},
        TextErrorCase{"TruncatedAtEnd", "ab\xE2\x94",
                      "line 1, column 3: byte E2h is not valid UTF-8"},
        TextErrorCase{"BadContinuation", "\xC3(", "line 1, column 1: byte C3h is not valid UTF-8"},
        TextErrorCase{"LineCountsAfterCrLf", "a\r\nb\r\n\r\n\xFF",
                      "line 4, column 1: byte FFh is not valid UTF-8"}),
    [](const testing::TestParamInfo<TextErrorCase>& param_info) { return param_info.param.name; });

TEST(TextForm, TabStopsOutOfRangeAreAnError) {
  BuildOptions options;
  options.tabs = -1;
  EXPECT_EQ(ConvertErrorOf("x", options), "tab stops must be 0 to 255 columns apart, not -1");
  options.tabs = 256;
  EXPECT_EQ(ConvertErrorOf("x", options), "tab stops must be 0 to 255 columns apart, not 256");
}

// ---- size ----------------------------------------------------------------

// 7442 lines of "aaaa" take 8 bytes each with CR LF and table entry; with the
// end entry and a last line of `last` characters the total is
// 59538 + len(last) + 4.
std::string NearlyFullDocument(std::string_view last) {
  std::string text;
  for (int i = 0; i < 7442; ++i) text += "aaaa\n";
  text += last;
  text += "\n";
  return text;
}

// A document whose LineTable ends at a given segment offset: lines of "aaaa"
// as above, then a last line of 0 to 7 "b"s (its CR LF and entry and the end
// entry take 6 bytes).
std::string DocumentEndingAt(size_t table_end) {
  const size_t room = table_end - 0x1768 - 6;
  std::string text;
  for (size_t i = 0; i < room / 8; ++i) text += "aaaa\n";
  return text + std::string(room % 8, 'b') + "\n";
}

TEST(DocumentSize, ExactlyFillingTheSegmentIsAccepted) {
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    const BuildResult result = BuildWith(viewer, NearlyFullDocument("ab"));
    const size_t table = ImageWord(result.image, 0x11DB);
    const size_t count = ImageWord(result.image, 0x11D9);
    EXPECT_EQ(count, 7444u);
    EXPECT_EQ(table + 2 * count, 0x10000u);
    // The code segment is the one after the data segment.
    ExpectCodeAfterTheLineTable(viewer, result.image, 0x10000, 0x10000);
    if (viewer == Viewer::BuiltIn) {
      EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
    }
  }
  // Without code the image is the segment less the PSP, and the extra memory
  // the PSP's 10h paragraphs.
  const BuildResult placeholder = BuildWith(Viewer::Placeholder, NearlyFullDocument("ab"));
  EXPECT_EQ(placeholder.image.size(), 0x10000u - 0x100);
  EXPECT_EQ(WordAt(placeholder.exe, 0x0A), 0x10);
  EXPECT_EQ(WordAt(Build(NearlyFullDocument("ab")).exe, 0x0A), 0);
}

TEST(DocumentSize, OneByteMoreIsAnErrorSayingHowMuch) {
  // The limit is the data segment's, whatever the code's size.
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    try {
      BuildWith(viewer, NearlyFullDocument("abc"));
      ADD_FAILURE() << "accepted";
    } catch (const ConvertError& error) {
      EXPECT_STREQ(error.what(),
                   "the document is too big: its text and line table take 59545 bytes, and "
                   "59544 fit in the 64 KB segment");
    }
  }
}

TEST(DocumentSize, CountsBytesAfterConversion) {
  // 29772 LF lines are 29772 * 4 bytes as CR LF with table entries, plus the end entry.
  EXPECT_EQ(ConvertErrorOf(std::string(29772, '\n')),
            "the document is too big: its text and line table take 119090 bytes, and 59544 fit "
            "in the 64 KB segment");
  // A tab grows to eight spaces.
  EXPECT_NE(ConvertErrorOf(std::string(7500, '\t')).find("take 60006 bytes"), std::string::npos);
}

// A document that fits its segment, with the code in the next one: the load
// image is then larger than 64 KB, and loads whole all the same.
class CodeBeyondTheSegment : public testing::TestWithParam<size_t> {};

TEST_P(CodeBeyondTheSegment, IsAcceptedAndLoadsWhole) {
  const size_t table_end = GetParam();
  const BuildResult result = Build(DocumentEndingAt(table_end));
  ASSERT_EQ(ImageWord(result.image, 0x11DB) + 2 * ImageWord(result.image, 0x11D9), table_end);
  const size_t code_start = RoundToParagraph(table_end);
  ExpectCodeAfterTheLineTable(Viewer::BuiltIn, result.image, table_end, code_start);
  ASSERT_GT(0x100 + result.image.size(), 0x10000u);

  // The header covers the whole file, and asks for the data segment whole.
  const size_t pages = WordAt(result.exe, 4), last = WordAt(result.exe, 2);
  EXPECT_EQ(result.exe.size(), 0x40 + result.image.size());
  EXPECT_EQ(result.exe.size(), pages * 512 - (last == 0 ? 0 : 512 - last));
  EXPECT_EQ(WordAt(result.exe, 0x0A), 0);
  // The top of the segment holds the code: the program starts on its own stack.
  EXPECT_EQ(WordAt(result.exe, 0x10), 0x15DB);
  EXPECT_EQ(ImageFromExecutable(result.exe), result.image);

  // On the emulated PC the whole load image lies from PSP:0100h.
  pc::ScriptHost driver(pc::ParseKeyScript("End"));
  pc::Pc machine(driver);
  machine.Load(result.image, {});
  const auto loaded = machine.memory().subspan(0x10000 + 0x100, result.image.size());
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), result.image.begin()));
  EXPECT_EQ(AsString(machine.memory().subspan(0x10000 + code_start, 16)),
            AsString(realmode::ViewerProgram().code.first(16)));

  // The DOS program finds its code there and shows the document's end, as
  // the host core does.
  EXPECT_FALSE(cpu::RunOnCpu(machine, result.exe).has_value());
  pc::ScriptHost host_driver(pc::ParseKeyScript("End"));
  pc::Pc host(host_driver);
  host.Load(result.image, {});
  EXPECT_FALSE(pc::RunHostViewer(host).has_value());
  const std::string last_line((table_end - 0x1768 - 6) % 8, 'b');
  for (uint8_t row = 0; row < 25; ++row) {
    std::string dos_row, host_row;
    for (uint8_t column = 0; column < 80; ++column) {
      dos_row.push_back(static_cast<char>(machine.cell(row, column).character));
      host_row.push_back(static_cast<char>(host.cell(row, column).character));
    }
    EXPECT_EQ(dos_row, host_row) << "row " << int{row};
    if (row == 22) {
      EXPECT_EQ(dos_row, "aaaa" + Spaces(76));
    } else if (row == 23) {
      EXPECT_EQ(dos_row, last_line + Spaces(80 - last_line.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TableEnds, CodeBeyondTheSegment,
                         // The code from below the segment's end to past it; straddling
                         // the end after 15 bytes of padding; just after the end; and
                         // the segment exactly full.
                         testing::Values(size_t{0xF000}, size_t{0xFF01}, size_t{0xFFFE},
                                         size_t{0x10000}));

TEST(EmulatedPc, LoadsAnImageUpToTheEndOfItsMemory) {
  // From PSP:0100h at 10100h to the video memory at A0000h.
  std::vector<uint8_t> image(0xA0000 - 0x10100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
  pc::ScriptHost driver(pc::ParseKeyScript(""));
  pc::Pc machine(driver);
  machine.Load(image, {});
  EXPECT_EQ(machine.SegmentWord(0), 0x20CD);  // the PSP's INT 20h
  const auto loaded = machine.memory().subspan(0x10100, image.size());
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), image.begin()));
  EXPECT_EQ(machine.memory()[0x9FFFF], image.back());
}

TEST(EmulatedPc, ImageLargerThanItsMemoryIsAnError) {
  const std::vector<uint8_t> image(0xA0000 - 0x10100 + 1);
  pc::ScriptHost driver(pc::ParseKeyScript(""));
  pc::Pc machine(driver);
  try {
    machine.Load(image, {});
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "the load image has 589569 bytes; the program's memory holds 589568 from "
                 "PSP:0100h");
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

// ---- MZ header -----------------------------------------------------------

struct HeaderCase {
  size_t image_length;
  uint16_t last_page;
  uint16_t pages;
  uint16_t min_extra;
  uint16_t stack_pointer;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.image_length << " bytes"; }

class ExeHeaderSizes : public testing::TestWithParam<HeaderCase> {};

TEST_P(ExeHeaderSizes, FollowTheImageLength) {
  const std::vector<uint8_t> header = ExeHeader(GetParam().image_length);
  ASSERT_EQ(header.size(), 0x40u);
  EXPECT_EQ(WordAt(header, 0x02), GetParam().last_page);
  EXPECT_EQ(WordAt(header, 0x04), GetParam().pages);
  EXPECT_EQ(WordAt(header, 0x0A), GetParam().min_extra);
  EXPECT_EQ(WordAt(header, 0x10), GetParam().stack_pointer);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ExeHeaderSizes,
    testing::Values(HeaderCase{0x31A5, 0x01E5, 25, 0x0CE5, 0xFFFE},  // 31Bh paragraphs
                    HeaderCase{0x1C0, 0, 1, 0x1000 - 0x1C, 0xFFFE},  // file of exactly one page
                    HeaderCase{0x1C1, 1, 2, 0x1000 - 0x1D, 0xFFFE},
                    HeaderCase{0x166A, 0x0AA, 12, 0x1000 - 0x167, 0xFFFE},
                    // Up to FF00h the top of the segment is the initial stack's; an
                    // image that reaches past starts on its stack area at 15DBh.
                    HeaderCase{0xFE00, 0x040, 128, 0x20, 0xFFFE},
                    HeaderCase{0xFE01, 0x041, 128, 0x1F, 0x15DB},
                    HeaderCase{0xFFF0, 0x30, 129, 1, 0x15DB},
                    HeaderCase{0xFFF1, 0x31, 129, 0, 0x15DB},
                    HeaderCase{0x12345, 0x185, 146, 0, 0x15DB}));

// What DOS and interrupts push before the start-up sets the stack pointer
// lands below the initial one: in the stack area, or past the image's end.
TEST(ExeHeader, InitialStackLeavesTheImageAlone) {
  for (Viewer viewer : {Viewer::Placeholder, Viewer::BuiltIn}) {
    for (size_t table_end : {size_t{0x1770}, size_t{0xE000}, size_t{0xFE00}, size_t{0xFE10},
                             size_t{0xFF00}, size_t{0xFF10}, size_t{0xFFF8}, size_t{0x10000}}) {
      const BuildResult result = BuildWith(viewer, DocumentEndingAt(table_end));
      const size_t stack_pointer = WordAt(result.exe, 0x10);
      const size_t image_end = 0x100 + result.image.size();
      if (stack_pointer == 0xFFFE) {
        EXPECT_LE(image_end, 0xFFFE - 0x100 + 2) << table_end;
      } else {
        EXPECT_EQ(stack_pointer, 0x15DBu) << table_end;
        EXPECT_GT(image_end, 0xFF00u) << table_end;
      }
      EXPECT_EQ(WordAt(result.exe, 0x0E), 0xFFF0) << table_end;  // SS is the PSP's
    }
  }
}

TEST(ExeHeader, FixedFields) {
  const std::vector<uint8_t> header = ExeHeader(0x31A5);
  EXPECT_EQ(header[0], 'M');
  EXPECT_EQ(header[1], 'Z');
  EXPECT_EQ(WordAt(header, 0x06), 0);       // relocations
  EXPECT_EQ(WordAt(header, 0x08), 4);       // header paragraphs
  EXPECT_EQ(WordAt(header, 0x0C), 0xFFFF);  // maximum extra memory
  EXPECT_EQ(WordAt(header, 0x0E), 0xFFF0);  // SS
  EXPECT_EQ(WordAt(header, 0x10), 0xFFFE);  // SP
  EXPECT_EQ(WordAt(header, 0x12), 0);       // checksum
  EXPECT_EQ(WordAt(header, 0x14), 0x0100);  // IP
  EXPECT_EQ(WordAt(header, 0x16), 0xFFF0);  // CS
  EXPECT_EQ(WordAt(header, 0x18), 0x40);    // relocation table
  EXPECT_EQ(WordAt(header, 0x1A), 0);       // overlay
  for (size_t i = 0x1C; i < 0x40; ++i) EXPECT_EQ(header[i], 0) << "byte " << i;
}

TEST(ExeHeader, FileIsHeaderThenImage) {
  const BuildResult result = Build("some\ntext\n");
  ASSERT_EQ(result.exe.size(), 0x40 + result.image.size());
  EXPECT_EQ(std::vector<uint8_t>(result.exe.begin(), result.exe.begin() + 0x40),
            ExeHeader(result.image.size()));
  EXPECT_TRUE(std::equal(result.image.begin(), result.image.end(), result.exe.begin() + 0x40));
  // The pages cover exactly the file.
  const size_t pages = WordAt(result.exe, 4), last = WordAt(result.exe, 2);
  EXPECT_EQ(result.exe.size(), pages * 512 - (last == 0 ? 0 : 512 - last));
}

// ---- a real-mode viewer dropped in ---------------------------------------

TEST(ViewerCode, DataTemplateAndCodeSegmentAreEmbedded) {
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  data[0x0300 - 0x100] = 0xAB;  // the core's own data in the viewer region
  data[0x0101 - 0x100] = 0xCD;  // start-up code of its own
  const std::vector<uint8_t> code = test::CodeWithEntry(6);
  const BuildResult result =
      BuildExecutable(AsBytes("abc\n"), BuildOptions{}, ViewerCode{data, code});
  EXPECT_EQ(result.image[0x0300 - 0x100], 0xAB);
  EXPECT_EQ(result.image[0x0101 - 0x100], 0xCD);
  // The template gave no size for the code: the converter writes its one paragraph.
  EXPECT_EQ(ImageWord(result.image, 0x1766), 1);
  // Text 5 bytes and two entries end at 1771h; the code starts at 1780h and
  // fills its paragraph.
  ASSERT_EQ(result.image.size(), 0x1790u - 0x100);
  EXPECT_EQ(At(result.image, 0x1771, 0x0F), Zeros(0x0F));
  EXPECT_EQ(At(result.image, 0x1780, 16), "\xEB\x04\x00\x00\x01\x00"s + Zeros(10));
  EXPECT_EQ(WordAt(result.exe, 0x0A), 0x1000 - 0x169);
  EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
}

TEST(ViewerCode, DataTemplateMustAgreeWithTheLayout) {
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  data[0x1090 - 0x100] = 0x99;  // inside scan_table
  try {
    BuildExecutable(AsBytes("x"), BuildOptions{}, ViewerCode{data, {}});
    ADD_FAILURE() << "accepted";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "the viewer's data template differs from the image layout at 1090h");
  }
  data.pop_back();
  EXPECT_THROW(BuildExecutable(AsBytes("x"), BuildOptions{}, ViewerCode{data, {}}), ConvertError);
}

struct CodeSizeCase {
  const char* name;
  uint16_t template_paragraphs;  // the word at 1766h
  size_t code_size;
  std::string message;  // empty: accepted
};

void PrintTo(const CodeSizeCase& c, std::ostream* out) { *out << c.name; }

class CodeSizeWord : public testing::TestWithParam<CodeSizeCase> {};

TEST_P(CodeSizeWord, MustGiveTheCodesSize) {
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  text::SetWordAt(data, 0x1766 - 0x100, static_cast<uint16_t>(GetParam().template_paragraphs));
  const std::vector<uint8_t> code = GetParam().code_size == 0
                                        ? std::vector<uint8_t>{}
                                        : test::CodeWithEntry(GetParam().code_size);
  try {
    const BuildResult result =
        BuildExecutable(AsBytes("x\n"), BuildOptions{}, ViewerCode{data, code});
    EXPECT_EQ(GetParam().message, "") << "accepted";
    EXPECT_EQ(ImageWord(result.image, 0x1766), (code.size() + 15) / 16);
    if (code.empty()) {
      // Only a test's viewer has none; the loader takes no such image.
      EXPECT_THROW(ImageFromExecutable(result.exe), ImageError);
    } else {
      EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
    }
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CodeSizeWord,
    testing::Values(CodeSizeCase{"Agrees", 2, 17, ""}, CodeSizeCase{"WholeParagraphs", 2, 32, ""},
                    CodeSizeCase{"LeftToTheConverter", 0, 33, ""},
                    CodeSizeCase{"NoCodeNoSize", 0, 0, ""},
                    CodeSizeCase{"WholeSegment", 0x1000, 0x10000, ""},
                    CodeSizeCase{"TooFew", 1, 17,
                                 "the viewer's data template gives its code 1 paragraphs at "
                                 "1766h, and the code has 2"},
                    CodeSizeCase{"TooMany", 3, 32,
                                 "the viewer's data template gives its code 3 paragraphs at "
                                 "1766h, and the code has 2"},
                    CodeSizeCase{"CodeMissing", 4, 0,
                                 "the viewer's data template gives its code 4 paragraphs at "
                                 "1766h, and the code has 0"},
                    CodeSizeCase{"LargerThanASegment", 0, 0x10001,
                                 "the viewer's code has 65537 bytes; a code segment holds 65536"}),
    [](const testing::TestParamInfo<CodeSizeCase>& param_info) { return param_info.param.name; });

// ---- tildoc build --------------------------------------------------------

class BuildCommand : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tildoc-build-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `tildoc build ARGS...`; returns the exit code, stderr in err_.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tildoc", "build"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    CLI::App app;
    app.require_subcommand(1);
    cli::AddBuildCommand(app);
    cli::exit_code = -1;
    testing::internal::CaptureStderr();
    app.parse(static_cast<int>(argv.size()), argv.data());
    err_ = testing::internal::GetCapturedStderr();
    return cli::exit_code;
  }

  std::filesystem::path dir_;
  std::string err_;
};

TEST_F(BuildCommand, WritesTheExecutable) {
  Write("notes.txt", "Hello\n\tworld\n");
  Write("notice.txt", "Line one\r\nLine two");
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("NOTES.EXE"), "--title", "My notes", "--notice",
                 Path("notice.txt"), "--tabs", "4"}),
            0)
      << err_;
  // Hello CR LF, four spaces, world CR LF, and three LineTable entries.
  EXPECT_EQ(err_, "wrote " + Path("NOTES.EXE") + ": 24 of 59 544 bytes used, 2 lines\n");
  BuildOptions options;
  options.title = "My notes";
  options.notice_lines = {"Line one", "Line two"};
  options.tabs = 4;
  const BuildResult expected = Build("Hello\n\tworld\n", options);
  EXPECT_EQ(ReadFile(Path("NOTES.EXE")), expected.exe);
  EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.EXE", "notes.txt", "notice.txt"}));
}

TEST_F(BuildCommand, DefaultTitleIsTheFileName) {
  Write("notes.txt", "x\n");
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("out.exe")}), 0) << err_;
  const std::vector<uint8_t> image = ImageFromExecutable(ReadFile(Path("out.exe")));
  EXPECT_EQ(At(image, 0x1095 + 35, 9), "notes.txt");
  // An explicit empty title stays empty.
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("out.exe"), "--title", ""}), 0) << err_;
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("out.exe"))), 0x1095, 81), Zeros(81));
}

TEST_F(BuildCommand, AnyFileNameMakesADefaultTitle) {
  const std::string name = "caf\xE9 \u20AC " + std::string(90, 'n') + ".txt";
  Write(name, "x\n");
  ASSERT_EQ(Run({Path(name), "-o", Path("out.exe")}), 0) << err_;
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("out.exe"))), 0x1095, 81),
            "caf? ? " + std::string(73, 'n') + Zeros(1));
  // A title given is still checked.
  EXPECT_EQ(Run({Path(name), "-o", Path("out.exe"), "--title", "\u20AC"}), 1);
  EXPECT_EQ(err_, "tildoc build: " + Path(name) +
                      ": title, column 1: U+20AC euro sign has no code page 437 form; write "
                      "'EUR' (--replace does it)\n");
}

TEST_F(BuildCommand, Cp437InputIsTakenAsItIs) {
  Write("dos.txt", "\xC9\xCD\xBB\r\n");
  ASSERT_EQ(Run({Path("dos.txt"), "-o", Path("d.exe"), "--cp437"}), 0) << err_;
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("d.exe"))), 0x1768, 5), "\xC9\xCD\xBB\r\n");
  // As UTF-8 the same bytes are an error; what follows the bad byte reads as
  // a character of two bytes.
  EXPECT_EQ(Run({Path("dos.txt"), "-o", Path("e.exe")}), 1);
  EXPECT_EQ(err_, Path("dos.txt") + ":1:1: error: byte C9h is not valid UTF-8 [invalid-utf-8]\n" +
                      Path("dos.txt") +
                      ":1:2: error: U+037B has no code page 437 form [no-cp437-form]\n"
                      "tildoc build: " +
                      Path("dos.txt") +
                      ": 2 errors, 0 warnings; 6 of 59 544 bytes used; nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(Path("e.exe")));
}

TEST_F(BuildCommand, WarnsAboutDroppedNoticeLines) {
  Write("notes.txt", "x\n");
  std::string notice;
  for (int i = 0; i < 10; ++i) notice += std::string(40, 'n') + "\n";
  Write("notice.txt", notice);
  ASSERT_EQ(
      Run({Path("notes.txt"), "-o", Path("out.exe"), "--notice", Path("notice.txt"), "--quiet"}),
      0);
  EXPECT_EQ(err_,
            "tildoc build: warning: the banner has room for 6 of the 10 notice lines; the last 4 "
            "are left out\n");
  EXPECT_TRUE(std::filesystem::exists(Path("out.exe")));
}

struct CommandErrorCase {
  const char* name;
  std::vector<std::string> args;  // NAME stands for the directory's path
  std::string message;            // after "tildoc build: "
};

void PrintTo(const CommandErrorCase& c, std::ostream* out) { *out << c.name; }

class BuildCommandError : public BuildCommand,
                          public testing::WithParamInterface<CommandErrorCase> {};

TEST_P(BuildCommandError, OneLineAndNothingWritten) {
  Write("good.txt", "fine\n");
  Write("bad.txt", "caf\xE9\n");
  Write("old.exe", "previous contents");
  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    if (arg.starts_with("DIR/")) arg = Path(arg.substr(4));
    args.push_back(arg);
  }
  EXPECT_EQ(Run(args), 1);
  std::string message = GetParam().message;
  for (size_t at; (at = message.find("DIR/")) != std::string::npos;) {
    message.replace(at, 4, dir_.string() + "/");
  }
  EXPECT_EQ(err_, "tildoc build: " + message + "\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.txt", "good.txt", "old.exe"}));
  EXPECT_EQ(AsString(ReadFile(Path("old.exe"))), "previous contents");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BuildCommandError,
    testing::Values(CommandErrorCase{"MissingInput",
                                     {"DIR/none.txt", "-o", "DIR/old.exe"},
                                     "cannot read DIR/none.txt: No such file or directory"},
                    CommandErrorCase{
                        "LongTitle",
                        {"DIR/good.txt", "-o", "DIR/old.exe", "--title", std::string(81, 't')},
                        "DIR/good.txt: the title has 81 columns; the title row has 80"},
                    CommandErrorCase{"MissingNotice",
                                     {"DIR/good.txt", "-o", "DIR/old.exe", "--notice", "DIR/n"},
                                     "cannot read DIR/n: No such file or directory"},
                    CommandErrorCase{"OutputDirectoryMissing",
                                     {"DIR/good.txt", "-o", "DIR/no/such.exe"},
                                     "cannot write DIR/no/such.exe: No such file or directory"}),
    [](const testing::TestParamInfo<CommandErrorCase>& param_info) {
      return param_info.param.name;
    });

// Printable ASCII takes a short way into the image; a byte order mark, which
// is no character, sends the same text the general way. Both must agree.
TEST(EncodeDocument, PlainTextGivesWhatTheGeneralWayGives) {
  const std::vector<std::string> texts = {
      "",
      "one line without an end",
      "two lines\nand the end\n",
      "\n\n\nblank lines first",
      "~1Fcolour~~ tilde ~/U command and ~#1 anchor\n",
      std::string(300, 'x') + "\n" + std::string(20, ' ') + "\n",
  };
  for (const std::string& text : texts) {
    std::vector<Diagnostic> plain_reports, general_reports;
    const std::string marked = "\xEF\xBB\xBF" + text;
    const Encoded plain =
        EncodeDocument(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                       BuildOptions{}, [&](const Diagnostic& d) { plain_reports.push_back(d); });
    const Encoded general =
        EncodeDocument(std::span(reinterpret_cast<const uint8_t*>(marked.data()), marked.size()),
                       BuildOptions{}, [&](const Diagnostic& d) { general_reports.push_back(d); });
    EXPECT_EQ(plain.bytes, general.bytes) << text;
    EXPECT_EQ(plain.columns, general.columns) << text;
    EXPECT_EQ(plain_reports.size(), general_reports.size()) << text;
  }
}

}  // namespace
}  // namespace tildoc::convert
