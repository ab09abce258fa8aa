// The document's text as the image holds it: code page 437 with CR LF, tabs
// expanded, and the errors that name a line and column.
#include <gtest/gtest.h>

#include <string>

#include "convert/build.h"
#include "convert/image_template.h"
#include "convert_support.h"

namespace tildoc::convert {
namespace {

using namespace test;

// One row of the text table: the input is converted under the two settings, and the result must
// equal expected byte for byte. The settings come last and have defaults, so a row that stops
// after three values is read as UTF-8 with tab stops every 8 columns.
struct TextCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits, without spaces.
  const char* name;
  // A std::string and not a char pointer, because a NUL byte can be part of the text.
  std::string input;
  std::string expected;
  bool cp437 = false;
  // Distance between tab stops; 0 leaves the tab bytes as they are. A row that sets it must also
  // give cp437, which comes before it.
  int tabs = 8;
};

// GoogleTest finds this by the argument's namespace and prints the short name for a parameter, in
// place of a dump of the struct.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TextForm : public testing::TestWithParam<TextCase> {};

// Each row goes through three calls with the same options: the text alone, the whole executable,
// and the image built for showing. A change that reaches only one of those ways therefore fails
// here.
TEST_P(TextForm, BecomesCodePage437WithCrLf) {
  BuildOptions options;
  options.cp437 = GetParam().cp437;
  options.tabs = GetParam().tabs;
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().input), options)), GetParam().expected);
  // The image holds exactly that text.
  const std::vector<uint8_t> image = BuildExecutable(AsBytes(GetParam().input), options).image;
  // The length word counts converted bytes, with the CR LF added at the end: "a\nb\n" is 4 bytes
  // of input and must be stored as 6. For the empty text this is the check that matters, as the
  // next one then compares no bytes.
  EXPECT_EQ(ImageWord(image, layout::document_length.offset), GetParam().expected.size());
  EXPECT_EQ(At(image, layout::document_start, GetParam().expected.size()), GetParam().expected);
  // The image for showing here is the executable's.
  EXPECT_EQ(BuildImage(AsBytes(GetParam().input), options), image);
}

// A tab always moves on, to the next multiple of the stop distance: after "ab" it gives 6 spaces,
// after 8 characters a full 8, and after 100 it gives 4, to column 104. In "~70 F3 ~1F" just " F3
// " takes columns, so 4 spaces follow. "~ a" counts three columns but "~4z" two. Expansion goes by
// the input: U+25CB becomes the byte 09h and stays. The s suffix keeps a literal from ending at
// its NUL.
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
        // Past the first 64 bytes, which are all plain.
        TextCase{"TabFarIntoALine", std::string(100, 'a') + "\tb\n",
                 std::string(100, 'a') + Spaces(4) + "b\r\n"},
        TextCase{"TabAfterMultibyteCountsOneColumn", "\u00e9\tx\n", "\x82" + Spaces(7) + "x\r\n"},
        // Tab stops count the columns the reader sees: markup takes none,
        // a doubled tilde or a tilde before a brace one.
        TextCase{"TabAfterColourCodes", "~70 F3 ~1F\tx\n", "~70 F3 ~1F" + Spaces(4) + "x\r\n"},
        TextCase{"TabAfterAMark", "~#1ab\tx\n", "~#1ab" + Spaces(6) + "x\r\n"},
        TextCase{"TabAfterACommand", "~/Sab\tx\n", "~/Sab" + Spaces(6) + "x\r\n"},
        TextCase{"TabAfterABracedArgument", "~/H{Title}ab\tx\n",
                 "~/H{Title}ab" + Spaces(6) + "x\r\n"},
        TextCase{"TabAfterASearch", "~/{find me}a\tx\n", "~/{find me}a" + Spaces(7) + "x\r\n"},
        TextCase{"TabAfterEscapedTildeAndBrace", "~~a~{\tx\n", "~~a~{" + Spaces(5) + "x\r\n"},
        TextCase{"TabAfterALoneTilde", "~ a\tx\n", "~ a" + Spaces(5) + "x\r\n"},
        TextCase{"TabAfterALoneDigit", "~4z\tx\n", "~4z" + Spaces(6) + "x\r\n"},
        TextCase{"TabsBetweenColourCodes", "~4E\t~1Fa\tb\n",
                 "~4E" + Spaces(8) + "~1Fa" + Spaces(7) + "b\r\n"},
        TextCase{"MarkupTabsRestartEachLine", "~4Ea\n~1Fbc\tx\n",
                 "~4Ea\r\n~1Fbc" + Spaces(6) + "x\r\n"},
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

// One input that cannot be converted, with the complete message it must give.
struct TextErrorCase {
  const char* name;
  std::string input;
  std::string message;
};

void PrintTo(const TextErrorCase& c, std::ostream* out) { *out << c.name; }

class TextError : public testing::TestWithParam<TextErrorCase> {};

TEST_P(TextError, NamesLineAndColumn) {
  // The whole message is compared, so a row without a "build with" hint also checks that none is
  // offered.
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
                      "line 2, column 3: byte E9h is not valid UTF-8; it reads as Windows-1252 "
                      "(Latin-1): build with --encoding cp1252"},
        TextErrorCase{"LineFeedGlyph", "ab\u25D9\n",
                      "line 1, column 3: U+25D9 is the glyph of the byte 0Ah, which ends a line "
                      "and cannot be shown"},
        TextErrorCase{"CarriageReturnGlyph", "\n\u266A",
                      "line 2, column 1: U+266A is the glyph of the byte 0Dh, which ends a line "
                      "and cannot be shown"},
        TextErrorCase{"LoneContinuation", "\x80", "line 1, column 1: byte 80h is not valid UTF-8"},
        TextErrorCase{"Overlong", "a\xC0\x80",
                      "line 1, column 2: byte C0h is not valid UTF-8 (nor are 1 more after it); it "
                      "reads as Windows-1252 (Latin-1): build with --encoding cp1252"},
        TextErrorCase{"OverlongThreeBytes", "\xE0\x80\xAF",
                      "line 1, column 1: byte E0h is not valid UTF-8 (nor are 2 more after it)"},
        TextErrorCase{"OverlongLetter", "\xE0\x81\x81",
                      "line 1, column 1: byte E0h is not valid UTF-8 (nor are 2 more after it)"},
        TextErrorCase{"Surrogate", "\xED\xA0\x80",
                      "line 1, column 1: byte EDh is not valid UTF-8 (nor are 2 more after it)"},
        TextErrorCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                      "line 1, column 1: byte F4h is not valid UTF-8 (nor are 3 more after it)"},
        TextErrorCase{"TruncatedAtEnd", "ab\xE2\x94",
                      "line 1, column 3: byte E2h is not valid UTF-8; it reads as Windows-1252 "
                      "(Latin-1): build with --encoding cp1252"},
        TextErrorCase{"BadContinuation", "\xC3(",
                      "line 1, column 1: byte C3h is not valid UTF-8; it holds code page 437 box "
                      "drawing: build with --cp437"},
        TextErrorCase{"LineCountsAfterCrLf", "a\r\nb\r\n\r\n\xFF",
                      "line 4, column 1: byte FFh is not valid UTF-8"}),
    [](const testing::TestParamInfo<TextErrorCase>& param_info) { return param_info.param.name; });

// The values lie just outside both ends of the range. The text "x" has no tab, so the setting
// itself must be refused, even where no tab would use it.
TEST(TextForm, TabStopsOutOfRangeAreAnError) {
  BuildOptions options;
  options.tabs = -1;
  EXPECT_EQ(ConvertErrorOf("x", options), "tab stops must be 0 to 255 columns apart, not -1");
  options.tabs = 256;
  EXPECT_EQ(ConvertErrorOf("x", options), "tab stops must be 0 to 255 columns apart, not 256");
}

// Printable ASCII takes a short way into the image; a byte order mark, which
// is no character, sends the same text the general way. Both must agree.
TEST(EncodeDocument, PlainTextGivesWhatTheGeneralWayGives) {
  // Keep these to printable ASCII and line feeds. A tab or an accented letter would make a text no
  // longer plain, and the comparison would say nothing about the short way.
  const std::vector<std::string> texts = {
      "",
      "one line without an end",
      "two lines\nand the end\n",
      "\n\n\nblank lines first",
      "~1Fcolour~~ tilde ~/U command and ~#1 anchor\n",
      std::string(300, 'x') + "\n" + std::string(20, ' ') + "\n",
  };
  for (const std::string& text : texts) {
    // Declared inside the loop, so that each text starts with no reports.
    std::vector<Diagnostic> plain_reports, general_reports;
    // The mark is dropped from the output only when the input is read as UTF-8. With cp437 set,
    // its three bytes would stay as characters and the results would differ.
    const std::string marked = "\xEF\xBB\xBF" + text;
    // The span only points into the string, which must outlive the call. Each report is copied
    // into the vector as it arrives.
    const Encoded plain =
        EncodeDocument(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                       BuildOptions{}, [&](const Diagnostic& d) { plain_reports.push_back(d); });
    const Encoded general =
        EncodeDocument(std::span(reinterpret_cast<const uint8_t*>(marked.data()), marked.size()),
                       BuildOptions{}, [&](const Diagnostic& d) { general_reports.push_back(d); });
    EXPECT_EQ(plain.bytes, general.bytes) << text;
    // The columns are a result of their own beside the bytes, and the leading mark must not add to
    // them.
    EXPECT_EQ(plain.columns, general.columns) << text;
    // Only the number of reports has to match. The text is printed on failure because the loop
    // carries on with the next one.
    EXPECT_EQ(plain_reports.size(), general_reports.size()) << text;
  }
}

}  // namespace
}  // namespace tildoc::convert
