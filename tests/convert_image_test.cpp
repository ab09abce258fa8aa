// The image the converter lays out, byte for byte with either viewer, and a
// real-mode viewer's data template and code dropped into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_check.h"
#include "convert/image_template.h"
#include "convert_support.h"
#include "core/image/layout.h"
#include "dos/program.h"
#include "placeholder_viewer.h"

namespace tildoc::convert {
namespace {

using namespace test;

// One run of expected bytes. The offset is a segment offset, so the image index of its first byte
// is the offset less 100h. The bytes are a string so that text and binary can be concatenated, and
// the label is printed when a comparison fails.
struct Region {
  uint16_t offset;
  std::string bytes;
  const char* what;
};

// The whole of 0100h to 1772h for the document "Hello\n" with no title and
// no notice, written out independently of the converter, and what follows.
std::vector<Region> ExpectedHelloImage(Viewer viewer) {
  const ViewerBytes own = ExpectedViewer(viewer);
  // Entries stand in ascending order without gaps, because the test walks them in that order and
  // requires each to start where the one before ended. Literals that contain a zero byte need the
  // s suffix: without it the string would stop at the first zero and the region would come out
  // short. For this document the text takes 7 bytes from 1768h, so the line table is at 176Fh and
  // holds two words, the line's start and the end of the text, up to 1773h.
  std::vector<Region> regions{
      {0x0100, "\xBC\xDB\x15\xE8\xE6\x01\xB8\x00\x4C\xCD\x21"s + own.startup_end, "start-up code"},
      {0x010E, ExpectedBanner({}), "banner"},
      {0x0293, "\r\nPress any key to continue.......$", "press-any-key message"},
      {0x02B6, "\aWrong video mode, cannot display text\r\n$", "wrong-mode message"},
      {0x02DF, "\x00\xB0"s, "video_segment"},
      {0x02E1, "\xBA\x03"s, "status_port"},
      {0x02E3, Zeros(2), "video_offset"},
      {0x02E5, Zeros(7), "flags and direct_video"},
      {layout::viewer_region.offset, own.viewer_region, "viewer region"},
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
      {layout::document_length.offset, "\x07\x00"s, "document_length"},
      {layout::line_count.offset, "\x02\x00"s, "line_count"},
      {0x11DB, "\x6F\x17"s, "line_table_offset"},
      {0x11DD, Zeros(1024), "stack"},
      {0x15DD, Zeros(8), "saved stack and zero"},
      {0x15E5, Zeros(129), "command_tail"},
      {0x1666, "\x00\x00\xE5\x15\x00\x00\x5C\x00\x00\x00\x6C\x00\x00\x00"s, "exec_block"},
      {0x1674, own.shell_region + own.code_paragraphs, "shell region; the code's size"},
      {layout::document_start, "Hello\r\n", "document"},
      {0x176F, "\x68\x17\x6F\x17"s, "LineTable"},
  };
  // Without code the image ends with the line table at 1773h, and none of the regions below exist.
  if (!own.code.empty()) {
    // 1773h plus 0Dh zeros gives 1780h, the next multiple of 16, where the code has to start.
    regions.push_back({0x1773, Zeros(0x0D), "up to the code's paragraph"});
    regions.push_back({0x1780, own.code, "code segment"});
    // An image length, not a segment offset: PaddedLength is given the number of bytes from 100h
    // on.
    const size_t end = 0x1780 + own.code.size() - 0x100;
    // When the header needs no padding this region is empty. It still has to sit directly after
    // the code to pass the check for gaps. The cast keeps only 16 bits, so the comparison of
    // offsets works only while the code ends below 10000h.
    regions.push_back({static_cast<uint16_t>(0x1780 + own.code.size()),
                       Zeros(PaddedLength(end) - end),
                       "zero paragraphs that keep 1Ah out of the MZ header"});
  }
  return regions;
}

// The parameter is the viewer. Each test of this suite runs once with the placeholder and once
// with the built-in one, so an expectation here must hold with and without code after the line
// table.
class ImageLayout : public testing::TestWithParam<Viewer> {};

TEST_P(ImageLayout, EveryByteOfASmallDocumentIsWhereItBelongs) {
  const std::vector<Region> regions = ExpectedHelloImage(GetParam());
  // The expectations cover the image without gaps or overlaps.
  size_t next = 0x100;
  // Next is the segment offset the following region must have. A gap or an overlap in the expected
  // list stops the test here, before anything is compared with the converter's output.
  for (const Region& region : regions) {
    ASSERT_EQ(region.offset, next) << region.what;
    next += region.bytes.size();
  }
  const BuildResult result = BuildWith(GetParam(), "Hello\n");
  // Together with the walk above, equal sizes mean that the regions account for the entire image.
  // It is an ASSERT because the loop below reads the image at the regions' offsets.
  ASSERT_EQ(result.image.size(), next - 0x100);
  for (const Region& region : regions) {
    EXPECT_EQ(At(result.image, region.offset, region.bytes.size()), region.bytes) << region.what;
  }
  EXPECT_TRUE(result.warnings.empty());
}

// Follows the call in the start-up code to its target, which ties the displacement written in the
// code to the layout's constant.
TEST_P(ImageLayout, StartUpCallsTheMainRoutine) {
  const std::vector<uint8_t> image = BuildWith(GetParam(), "x").image;
  ASSERT_EQ(image[0x103 - 0x100], 0xE8);  // CALL rel16
  // The displacement counts from the instruction after the three-byte call at 103h, hence 106h.
  // The cast wraps the sum to 16 bits, as the processor does, so a negative displacement would
  // work too.
  const uint16_t target = static_cast<uint16_t>(0x106 + ImageWord(image, 0x104));
  EXPECT_EQ(target, layout::main_routine);
}

// With no text the table starts at 1768h, right where the document would, and its single entry is
// the end of the text, which is that same address. The entry takes two bytes, so the table ends at
// 176Ah and the code goes to 1770h.
TEST_P(ImageLayout, EmptyTextHasOneLineTableEntry) {
  const BuildResult result = BuildWith(GetParam(), "");
  EXPECT_EQ(ImageWord(result.image, layout::document_length.offset), 0);
  EXPECT_EQ(ImageWord(result.image, layout::line_count.offset), 1);
  EXPECT_EQ(ImageWord(result.image, layout::line_table_offset.offset), layout::document_start);
  // Guards the read of the entry on the next line: the image must reach at least two bytes past
  // the document's start.
  ASSERT_GE(result.image.size(), layout::document_start - 0x100u + 2);
  EXPECT_EQ(ImageWord(result.image, layout::document_start), layout::document_start);
  ExpectCodeAfterTheLineTable(GetParam(), result.image, 0x176A, 0x1770);
}

// Each line feed becomes a carriage return and line feed, and the last line gets one although the
// source has none. The lines take 5, 2, 7 and 6 bytes, 20 in total, so the table is at 1768h + 14h
// = 177Ch. Its five words are the four line starts and the end of the text.
TEST_P(ImageLayout, LineTableListsEveryLineStartAndTheEnd) {
  const BuildResult result = BuildWith(GetParam(), "one\n\nthree\nfour");
  const std::string text = "one\r\n\r\nthree\r\nfour\r\n";
  constexpr uint16_t start = layout::document_start;
  EXPECT_EQ(At(result.image, start, text.size()), text);
  EXPECT_EQ(ImageWord(result.image, layout::document_length.offset), text.size());
  EXPECT_EQ(ImageWord(result.image, layout::line_count.offset), 5);
  const size_t table = start + text.size();
  EXPECT_EQ(ImageWord(result.image, layout::line_table_offset.offset), table);
  // The sums with start are constant expressions, so they may be narrowed to 16 bits inside the
  // braces. The table's offset is known only at run time and needs the cast.
  const std::vector<uint16_t> expected{start, start + 5, start + 7, start + 14,
                                       static_cast<uint16_t>(table)};
  ASSERT_GE(result.image.size(), table - 0x100 + 2 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ImageWord(result.image, table + 2 * i), expected[i]) << "entry " << i;
  }
  // The table ends at 1786h; the code starts on the next paragraph.
  ExpectCodeAfterTheLineTable(GetParam(), result.image, 0x1786, 0x1790);
}

// Rounding up must leave a multiple of 16 as it is. A calculation that adds a paragraph regardless
// would put the code at 1780h here.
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

// C3h is the near return. The start-up code's call comes straight back, and the shell region
// likewise begins with a return.
TEST(PlaceholderImage, MainRoutineReturnsAtOnce) {
  const std::vector<uint8_t> image = BuildWith(Viewer::Placeholder, "x").image;
  EXPECT_EQ(image[layout::main_routine - 0x100], 0xC3);
  EXPECT_EQ(image[layout::shell_region.offset - 0x100], 0xC3);
}

TEST(BuiltInViewer, IsTheRealModeProgram) {
  const ViewerCode viewer = BuiltInViewerCode();
  const realmode::Program& program = realmode::ViewerProgram();
  EXPECT_EQ(viewer.data_template.size(), template_size);
  // Compares addresses, not contents: the viewer must refer to the program's own bytes instead of
  // holding a copy.
  EXPECT_EQ(viewer.code.data(), program.code.data());
  EXPECT_EQ(viewer.code.size(), program.code.size());
  EXPECT_FALSE(viewer.code.empty());
  // tildoc build's executable is the one the built-in viewer gives.
  EXPECT_EQ(Build("two\nlines\n").exe, BuildWith(Viewer::BuiltIn, "two\nlines\n").exe);
}

// Checks the placement in both directions: each piece's bytes are found at its offset, and the set
// of offsets is exactly the expected three. A piece added elsewhere in the template fails here
// until it is listed.
TEST(BuiltInViewer, ProgramPiecesAreAtTheirOffsets) {
  const BuildResult result = Build("Hello\n");
  std::set<uint16_t> offsets;
  for (const realmode::TemplatePiece& piece : realmode::ViewerProgram().data_pieces) {
    offsets.insert(piece.offset);
    EXPECT_EQ(At(result.image, piece.offset, piece.bytes.size()), AsString(piece.bytes))
        << "piece at " << piece.offset;
  }
  EXPECT_EQ(offsets, (std::set<uint16_t>{layout::startup_code.offset, layout::main_routine,
                                         layout::code_paragraphs.offset}));
  // For this document the line table ends at 1773h, so the code starts at 1780h.
  EXPECT_EQ(At(result.image, 0x1780, realmode::ViewerProgram().code.size()),
            AsString(realmode::ViewerProgram().code));
}

// The word counts the code's paragraphs, rounded up, and leaves out the zero paragraphs added for
// the header's sake. The image may therefore be longer than the word alone suggests.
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
  // The code is rounded to whole paragraphs first and the header's padding is worked out from that
  // length. PaddedLength returns its argument unchanged when no padding is needed.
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

// ---- a real-mode viewer dropped in ---------------------------------------

TEST(ViewerCode, DataTemplateAndCodeSegmentAreEmbedded) {
  // The two bytes changed below lie in regions that belong to the viewer, so the converter must
  // carry them over as given. The next test changes a byte the layout fixes and expects a refusal.
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  data[0x0300 - 0x100] = 0xAB;  // the core's own data in the viewer region
  data[0x0101 - 0x100] = 0xCD;  // start-up code of its own
  const std::vector<uint8_t> code = test::CodeWithEntry(6);
  const BuildResult result =
      BuildExecutable(AsBytes("abc\n"), BuildOptions{}, ViewerCode{data, code});
  EXPECT_EQ(result.image[0x0300 - 0x100], 0xAB);
  EXPECT_EQ(result.image[0x0101 - 0x100], 0xCD);
  // The template gave no size for the code: the converter writes its one paragraph.
  EXPECT_EQ(ImageWord(result.image, layout::code_paragraphs.offset), 1);
  // Text 5 bytes and two entries end at 1771h; the code starts at 1780h and
  // fills its paragraph.
  ASSERT_EQ(result.image.size(), 0x1790u - 0x100);
  EXPECT_EQ(At(result.image, 0x1771, 0x0F), Zeros(0x0F));
  // The six bytes of code come first and ten zeros fill the paragraph to 1790h.
  EXPECT_EQ(At(result.image, 0x1780, 16), "\xEB\x04\x00\x00\x01\x00"s + Zeros(10));
  // The image is 1690h bytes, or 169h paragraphs, and the header asks for what is left of the
  // 1000h paragraphs of a 64 KB segment.
  EXPECT_EQ(WordAt(result.exe, 0x0A), 0x1000 - 0x169);
  EXPECT_EQ(ImageFromExecutable(result.exe), result.image);
}

TEST(ViewerCode, DataTemplateMustAgreeWithTheLayout) {
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  data[0x1090 - 0x100] = 0x99;  // inside scan_table
  try {
    BuildExecutable(AsBytes("x"), BuildOptions{}, ViewerCode{data, {}});
    // Reached only when the converter does not throw. Without it an accepted template would pass
    // the test silently.
    ADD_FAILURE() << "accepted";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "the viewer's data template differs from the image layout at 1090h");
  }
  data.pop_back();
  EXPECT_THROW(BuildExecutable(AsBytes("x"), BuildOptions{}, ViewerCode{data, {}}), ConvertError);
}

struct CodeSizeCase {
  const char* name;
  // Zero leaves the size to the converter. Any other value must equal the code's size in
  // paragraphs, rounded up.
  uint16_t template_paragraphs;  // the word at layout::code_paragraphs
  size_t code_size;
  // The exact text of the expected ConvertError, compared in full.
  std::string message;  // empty: accepted
};

// Found by GoogleTest through the type's namespace. Failures then show the case's name instead of
// a dump of the struct's bytes.
void PrintTo(const CodeSizeCase& c, std::ostream* out) { *out << c.name; }

class CodeSizeWord : public testing::TestWithParam<CodeSizeCase> {};

// What the converter says of a template whose code-size word disagrees with
// its code.
std::string SizeWordDisagrees(unsigned given, unsigned has) {
  // The counts appear in decimal and the offset as text::Hex writes it. The template's figure
  // comes first, then the code's.
  return "the viewer's data template gives its code " + std::to_string(given) + " paragraphs at " +
         text::Hex(layout::code_paragraphs.offset) + ", and the code has " + std::to_string(has);
}

// One body serves both outcomes. A build that succeeds must belong to a case with an empty
// message, and an error must match the case's message, so an unexpected success and an unexpected
// error both fail.
TEST_P(CodeSizeWord, MustGiveTheCodesSize) {
  std::vector<uint8_t> data = test::PlaceholderTemplate();
  // The word's position in the template, which starts at the image's first byte and not at segment
  // offset 0.
  const size_t size_word = layout::code_paragraphs.offset - layout::image_start;
  text::SetWordAt(data, size_word, static_cast<uint16_t>(GetParam().template_paragraphs));
  const std::vector<uint8_t> code = GetParam().code_size == 0
                                        ? std::vector<uint8_t>{}
                                        : test::CodeWithEntry(GetParam().code_size);
  try {
    const BuildResult result =
        BuildExecutable(AsBytes("x\n"), BuildOptions{}, ViewerCode{data, code});
    EXPECT_EQ(GetParam().message, "") << "accepted";
    // Holds whether the template gave the size or left it at zero: with 33 bytes of code and a
    // zero word the converter must write 3.
    EXPECT_EQ(ImageWord(result.image, layout::code_paragraphs.offset), (code.size() + 15) / 16);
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

// The sizes sit on either side of the limits. 17 bytes need 2 paragraphs and 32 bytes fill exactly
// 2, so a word of 1 is too few for the first and 3 too many for the second. 10000h bytes make
// 1000h paragraphs, the largest code accepted, and one byte more is refused even though the
// template's word is zero.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CodeSizeWord,
    testing::Values(CodeSizeCase{"Agrees", 2, 17, ""}, CodeSizeCase{"WholeParagraphs", 2, 32, ""},
                    CodeSizeCase{"LeftToTheConverter", 0, 33, ""},
                    CodeSizeCase{"NoCodeNoSize", 0, 0, ""},
                    CodeSizeCase{"WholeSegment", 0x1000, 0x10000, ""},
                    CodeSizeCase{"TooFew", 1, 17, SizeWordDisagrees(1, 2)},
                    CodeSizeCase{"TooMany", 3, 32, SizeWordDisagrees(3, 2)},
                    CodeSizeCase{"CodeMissing", 4, 0, SizeWordDisagrees(4, 0)},
                    CodeSizeCase{"LargerThanASegment", 0, 0x10001,
                                 "the viewer's code has 65537 bytes; a code segment holds 65536"}),
    [](const testing::TestParamInfo<CodeSizeCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tildoc::convert
