// Real texts in: plain text whose tildes are text, other encodings, man pages
// with overstrikes, characters replaced, long lines and form feeds, and texts
// too large for one executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/check.h"
#include "convert/split.h"
#include "convert_support.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::convert {
namespace {

using namespace std::string_literals;

using test::AsBytes;
using test::AsString;
using test::Places;

// Joins the messages in the order of the diagnostics, with a newline after each, and leaves out
// place, severity and name. A test that compares the whole string with one message therefore also
// proves that there was no second diagnostic. With none the result is the empty string.
std::string Messages(const CheckResult& result) {
  std::string all;
  for (const Diagnostic& d : result.diagnostics) all += d.message + "\n";
  return all;
}

// ---- plain text --------------------------------------------------------

TEST(Plain, EveryTildeIsStoredDoubled) {
  // The expected text counts tilde by tilde: the two at the end of the second line become four.
  // Pairs are not taken as already doubled, or a text that really holds "~~" would lose one when
  // shown. Line ends turn from LF into CR LF in the same step.
  BuildOptions options;
  options.plain = true;
  EXPECT_EQ(AsString(PrepareText(AsBytes("git merge @{-1}~22\n~/.bashrc ~~\n"), options)),
            "git merge @{-1}~~22\r\n~~/.bashrc ~~~~\r\n");
  // The text without other bytes takes the same way.
  EXPECT_EQ(AsString(PrepareText(AsBytes("~"), options)), "~~\r\n");
  // Code page 437 text too, and nothing else changes.
  options.cp437 = true;
  // The tab stands after three shown columns (C9h, the tilde, BBh), so five spaces bring it to
  // column 8. The doubled tilde takes two bytes but one column: counting the stored bytes would
  // give four spaces.
  EXPECT_EQ(AsString(PrepareText(AsBytes("\xC9~\xBB\tx\n"), options)),
            "\xC9~~\xBB" + std::string(5, ' ') + "x\r\n");
}

// Holds one sample of each way a tilde could be taken as markup: a colour code, a command, a
// braced command, a mark, and a tilde alone at the end. With plain set no diagnostic at all may
// come from them.
TEST(Plain, ChecksClean) {
  BuildOptions options;
  options.plain = true;
  const CheckResult result =
      CheckDocument(AsBytes("~100.000 ~/Documents ~/X{rm} ~#12 ~22 ~\n"), options);
  EXPECT_EQ(Places(result), std::vector<std::string>{});
}

struct AccidentalCase {
  // Serves only for the report of a failed case, through PrintTo below.
  const char* name;
  std::string text;
  // The complete list of diagnostics, in order, as "line:column severity [name]". It is compared
  // as a whole, so an extra diagnostic fails the case just as a missing one does.
  std::vector<std::string> places;
  std::string message_part;  // in the first diagnostic
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failed case would be shown as the raw bytes of the struct.
void PrintTo(const AccidentalCase& c, std::ostream* out) { *out << c.name; }

class Accidental : public testing::TestWithParam<AccidentalCase> {};

TEST_P(Accidental, WarnsWithTheFix) {
  const CheckResult result = CheckDocument(AsBytes(GetParam().text), BuildOptions{});
  EXPECT_EQ(Places(result), GetParam().places);
  // Has to be an ASSERT: the next line takes the first element, which an empty list does not have.
  ASSERT_FALSE(result.diagnostics.empty());
  const std::string& message = result.diagnostics[0].message;
  EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
  for (const Diagnostic& d : result.diagnostics) {
    // The plain-text diagnostic speaks of the text as a whole and has its own advice, so the
    // wording that each single warning carries is not asked of it.
    if (d.name == "plain-text") continue;
    EXPECT_NE(d.message.find("write '~~' for a tilde, or build with --plain"), std::string::npos)
        << d.message;
  }
}

// What follows the code decides. In "~deadbeef" the colour is "~de" and more hexadecimal digits
// follow; in "~50%" it is the percent sign that makes it a number; "~22" is reported for its two
// equal digits. In the last case "~/Src", "~/Documents" and "~100" are suspicious and "~4Ehi" is
// not, which gives 3 of 4, and the diagnostic about the whole text comes before the one at the
// same place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Accidental,
    testing::Values(
        AccidentalCase{"InvisibleColour",
                       "git merge @{-1}~22 now\n",
                       {"1:16 warning [accidental-markup]"},
                       "'~22' sets colour 22h, whose foreground is its background"},
        AccidentalCase{"NumberAfterColour",
                       "~100.000 people\n",
                       {"1:1 warning [accidental-markup]"},
                       "'~10' is taken as a colour code, and a number follows it"},
        AccidentalCase{"PercentAfterColour",
                       "about ~50% of it\n",
                       {"1:7 warning [accidental-markup]"},
                       "a number follows it"},
        AccidentalCase{"HexDigitsAfterColour",
                       "~deadbeef\n",
                       {"1:1 warning [accidental-markup]"},
                       "a number follows it"},
        AccidentalCase{"WordAfterCommand",
                       "cd ~/Documents\n",
                       {"1:4 warning [accidental-markup]"},
                       "'~/D' is taken as a command, and the letters of a word follow it"},
        AccidentalCase{"WordAfterBracedCommand",
                       "~/Hello\n",
                       {"1:1 warning [accidental-markup]"},
                       "'~/H' is taken as a command"},
        AccidentalCase{"PathAfterTilde",
                       "edit ~/.bashrc\n",
                       {"1:6 warning [unknown-command]"},
                       "the three bytes do nothing and do not show"},
        AccidentalCase{"DigitsAfterMark",
                       "issue ~#123\n",
                       {"1:7 warning [accidental-markup]"},
                       "'~#1' is taken as a mark, and more digits follow it"},
        AccidentalCase{"MostlyAccidental",
                       "~/Src ~/Documents ~100 ~4Ehi\n",
                       {"1:1 warning [plain-text]", "1:1 warning [accidental-markup]",
                        "1:7 warning [accidental-markup]", "1:19 warning [accidental-markup]"},
                       "3 of the text's 4 tildes look like text, not markup: build it with "
                       "--plain"}));

TEST(Accidental, MarkupThatLooksMeantIsLeftAlone) {
  // A word after a colour code, a command before a space, a mark before text.
  const CheckResult result = CheckDocument(
      AsBytes("~#1~1EColours~1F\n~1EA menu~1F ~/S here ~/{find} ~/1 next\n~#1x\n"), BuildOptions{});
  // The C of "Colours" and the A of "A menu" are hexadecimal digits too and stand right after a
  // colour code. One such letter must therefore not be enough for the warning that "~deadbeef"
  // gets, or ordinary coloured headings would be reported.
  EXPECT_EQ(Places(result), std::vector<std::string>{}) << Messages(result);
}

// ---- encodings ---------------------------------------------------------

struct EncodingCase {
  const char* name;
  std::string text;
  // Given per case because the same bytes lead to different diagnostics: without options they are
  // checked as UTF-8, with an encoding or cp437 set they are judged against that choice.
  BuildOptions options;
  std::vector<std::string> places;
  std::string message_part;  // in the first diagnostic
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class Encodings : public testing::TestWithParam<EncodingCase> {};

// However many bytes are wrong, the list of places holds one entry, at the first of them or at 1:1
// for a finding about the whole text. The hint is looked for as a part of the message, so the rest
// of the wording may change.
TEST_P(Encodings, OneDiagnosticWithAHint) {
  const CheckResult result = CheckDocument(AsBytes(GetParam().text), GetParam().options);
  EXPECT_EQ(Places(result), GetParam().places) << Messages(result);
  ASSERT_FALSE(result.diagnostics.empty());
  EXPECT_NE(result.diagnostics[0].message.find(GetParam().message_part), std::string::npos)
      << result.diagnostics[0].message;
}

BuildOptions Cp437() {
  BuildOptions options;
  options.cp437 = true;
  return options;
}
// The name is handed on as written, which lets the tests below use aliases and either case, such
// as "CP1252" and "IBM437", and also a name that does not exist.
BuildOptions InEncoding(const char* name) {
  BuildOptions options;
  options.encoding = name;
  return options;
}

// Box drawing as code page 437 art has it, many bytes of it.
const std::string art = "\xC9" + std::string(40, '\xCD') + "\xBB\n\xBA" + std::string(40, ' ') +
                        "\xBA\n\xC8" + std::string(40, '\xCD') + "\xBC\n";

// The first text has five bytes above 7Fh that are not UTF-8 (EBh, E9h, E0h, 93h, 94h), hence the
// first and "4 more". Byte 81h has no character in Windows-1252, so the second text can only be
// Latin-1. The suffix s on the literals with NULs is needed: without it the string would end at
// the first NUL. CutUtf16 ends in a lone 0Ah, half a unit, after "h" and "i", so the error is at
// column 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encodings,
    testing::Values(
        EncodingCase{"Latin1IsOneError",
                     "Ho\xEBl B\xE9zier \xE0 la \x93gare\x94\n",
                     {},
                     {"1:3 error [invalid-utf-8]"},
                     "byte EBh is not valid UTF-8 (nor are 4 more after it); it reads as "
                     "Windows-1252 (Latin-1): build with --encoding cp1252"},
        EncodingCase{"BytesWindows1252LacksMeanLatin1",
                     "Ho\xEBl\x81 caf\xE9\n",
                     {},
                     {"1:3 error [invalid-utf-8]"},
                     "it reads as Latin-1: build with --encoding latin1"},
        EncodingCase{"BoxDrawingSaysCp437",
                     art,
                     {},
                     {"1:1 error [invalid-utf-8]"},
                     "it holds code page 437 box drawing: build with --cp437"},
        EncodingCase{"Cp437LettersSayCp437",
                     "Ho\x89l se\x87 na\x8Bve\n",
                     {},
                     {"1:3 error [invalid-utf-8]"},
                     "it reads as code page 437: build with --cp437"},
        EncodingCase{"Cp437OnLatin1Warns",
                     "Ho\xEBl B\xE9zier\n",
                     Cp437(),
                     {"1:1 warning [cp437-latin-1]"},
                     "('\u00EB' shows as '\u03B4'); it reads as Windows-1252 (Latin-1)"},
        EncodingCase{"ByteThatIsNoCharacterOfTheEncoding",
                     "line\nab\x81 rest\n",
                     InEncoding("cp1252"),
                     {"2:3 error [invalid-encoding]"},
                     "byte 81h is no character of cp1252; the text after it is left out"},
        EncodingCase{"CutUtf16",
                     "\xFF\xFEh\0i\0\n"s,
                     InEncoding("utf-16"),
                     {"1:3 error [invalid-encoding]"},
                     "(or the text ends inside one)"},
        EncodingCase{"Utf16LittleEndianWithoutByteOrderMark",
                     "H\0e\0l\0l\0o\0\n\0"s,
                     {},
                     {"1:1 error [utf-16]"},
                     "every other byte is NUL: the file is UTF-16 without a byte-order mark; save "
                     "it as UTF-8 (or build with --encoding utf-16le)"},
        EncodingCase{"Utf16BigEndianWithoutByteOrderMark",
                     "\0H\0i\0\n"s,
                     Cp437(),
                     {"1:1 error [utf-16]"},
                     "--encoding utf-16be"},
        EncodingCase{"Utf16ByteOrderMarkNamesTheOption",
                     "\xFE\xFF\0H\0\n"s,
                     {},
                     {"1:1 error [utf-16]"},
                     "or build with --encoding utf-16"}));

TEST(Encodings, NoHintForWhatIsWellFormed) {
  // Code page 437 art taken as such, NULs here and there, plain UTF-8.
  EXPECT_EQ(Places(CheckDocument(AsBytes(art), Cp437())), std::vector<std::string>{});
  // A single NUL among other bytes must not lead to the UTF-16 error, which is meant for texts
  // where every other byte is NUL.
  EXPECT_EQ(Places(CheckDocument(AsBytes("a\0b c d e f\n"s), {})), std::vector<std::string>{});
  EXPECT_EQ(Places(CheckDocument(AsBytes("Ho\u00EBl\n"), {})), std::vector<std::string>{});
}

TEST(Encodings, ConvertedToCodePage437) {
  // The bytes are mapped by character, not copied: EBh in Latin-1 is the letter that code page 437
  // has at 89h, and E9h becomes 82h.
  EXPECT_EQ(AsString(PrepareText(AsBytes("Ho\xEBl \xE9t\xE9\n"), InEncoding("latin1"))),
            "Ho\x89l \x82t\x82\r\n");
  EXPECT_EQ(AsString(PrepareText(AsBytes("caf\xE9 \xB7\n"), InEncoding("CP1252"))),
            "caf\x82 \xFA\r\n");
  // The letter has the number 82h in both code pages, so here the byte comes out as it went in.
  EXPECT_EQ(AsString(PrepareText(AsBytes("caf\x82\n"), InEncoding("cp850"))), "caf\x82\r\n");
  // The byte-order mark tells the order of the two bytes in a unit and is not part of the text:
  // the result starts with the letter itself.
  EXPECT_EQ(AsString(PrepareText(AsBytes("\xFF\xFE\xE9\0\n\0"s), InEncoding("utf-16"))),
            "\x82\r\n");
  // Code page 437 by name is taken byte for byte, UTF-8 by name as without one.
  EXPECT_EQ(AsString(PrepareText(AsBytes("\x01\xC9\n"), InEncoding("IBM437"))), "\x01\xC9\r\n");
  EXPECT_EQ(AsString(PrepareText(AsBytes("\u00E9\n"), InEncoding("utf-8"))), "\x82\r\n");
}

TEST(Encodings, UnknownNameIsAnError) {
  // Written with try and catch because the message is compared too, which EXPECT_THROW alone would
  // not do. The failure after the call is reached only when nothing was thrown.
  try {
    PrepareText(AsBytes("x\n"), InEncoding("no-such-encoding"));
    ADD_FAILURE() << "no error";
  } catch (const ConvertError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the system's iconv knows no encoding 'no-such-encoding' (iconv -l lists the names "
              "it knows)");
  }
}

// ---- replacements ------------------------------------------------------

struct ReplaceCase {
  // Becomes part of the test's name through the generator given to the instantiation below, so it
  // has to be unique among the cases and made of letters, digits and underscores.
  const char* name;
  std::string text;
  // The bytes as the prepared text holds them, without the line end. They can differ from the form
  // quoted in the message, which is UTF-8 and shows a tilde once where the text stores it doubled.
  std::string written;  // code page 437
  std::string kind;     // the note's name
  std::string message;  // the note's
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class Replace : public testing::TestWithParam<ReplaceCase> {};

BuildOptions Replacing() {
  BuildOptions options;
  options.replace = true;
  return options;
}

// Runs the text through both ways: PrepareText shows what is written, CheckDocument how it is
// reported. Exactly one diagnostic, of severity Note, also proves that a replaced character no
// longer counts as an error.
TEST_P(Replace, WritesAFormAndSaysHow) {
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().text + "\n"), Replacing())),
            GetParam().written + "\r\n");
  const CheckResult result = CheckDocument(AsBytes(GetParam().text + "\n"), Replacing());
  ASSERT_EQ(result.diagnostics.size(), 1u) << Messages(result);
  EXPECT_EQ(result.diagnostics[0].severity, Severity::Note);
  EXPECT_EQ(result.diagnostics[0].name, GetParam().kind);
  EXPECT_EQ(result.diagnostics[0].message, GetParam().message);
}

// The cases follow the order in which the sources are asked: the table, the decomposition, iconv,
// and last a question mark. U+2026 has a compatibility decomposition as well, yet its note is
// "replaced", so the table goes first. U+1EA7 loses only its grave accent, because the letter with
// the circumflex is in code page 437 at 83h. A tilde that comes from a replacement is stored
// doubled, or it could begin markup with the text after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replace,
    testing::Values(ReplaceCase{"OwnTableFirst", "\u2026", "...", "replaced",
                                "wrote '...' for U+2026 horizontal ellipsis"},
                    ReplaceCase{"DecompositionToABaseLetter", "\u1E03", "b", "replaced-nfkd",
                                "wrote 'b' for U+1E03, its compatibility decomposition"},
                    ReplaceCase{"DecompositionKeepsAnAccentCodePage437Has", "\u1EA7", "\x83",
                                "replaced-nfkd",
                                "wrote '\u00E2' for U+1EA7, its compatibility decomposition"},
                    ReplaceCase{"DecompositionOfACircledLetter", "\u24B8", "C", "replaced-nfkd",
                                "wrote 'C' for U+24B8, its compatibility decomposition"},
                    ReplaceCase{"TransliteratedAngleBracket", "\u27E8", "<", "replaced-iconv",
                                "wrote '<' for U+27E8, as iconv transliterates it"},
                    ReplaceCase{"TransliteratedArrow", "\u21D2", "=>", "replaced-iconv",
                                "wrote '=>' for U+21D2, as iconv transliterates it"},
                    ReplaceCase{"TransliteratedCyrillic", "\u0416", "ZH", "replaced-iconv",
                                "wrote 'ZH' for U+0416, as iconv transliterates it"},
                    ReplaceCase{"QuestionMarkLast", "\u4E2D", "?", "replaced-unknown",
                                "wrote '?' for U+4E2D, which has no plain form"},
                    ReplaceCase{"ATildeWrittenIsNoMarkup", "\u02DC", "~~", "replaced",
                                "wrote '~' for U+02DC small tilde"}),
    [](const testing::TestParamInfo<ReplaceCase>& param_info) { return param_info.param.name; });

// The error names the form that the option would write, from the same sources as the notes. For
// the third character the only form would be a question mark, and the message does not offer that.
TEST(Replace, WithoutItTheErrorNamesTheForm) {
  const CheckResult result = CheckDocument(AsBytes("\u1E03\u27E8\u4E2D\n"), BuildOptions{});
  ASSERT_EQ(result.diagnostics.size(), 3u);
  EXPECT_EQ(result.diagnostics[0].message,
            "U+1E03 has no code page 437 form; write 'b' (--replace does it)");
  EXPECT_EQ(result.diagnostics[1].message,
            "U+27E8 has no code page 437 form; write '<' (--replace does it)");
  EXPECT_EQ(result.diagnostics[2].message, "U+4E2D has no code page 437 form");
}

// The six are the two quotation marks from the table, one decomposed letter, the two angle
// brackets from iconv and one character without a form. The plain letters q and x are not counted.
TEST(Replace, SummaryCountsEachKind) {
  const CheckResult result =
      CheckDocument(AsBytes("\u201Cq\u201D \u1E03 \u27E8x\u27E9 \u4E2D\n"), Replacing());
  EXPECT_EQ(ReplacementSummary(result),
            "--replace wrote 6 characters: 2 from tildoc's table, 1 as their compatibility "
            "decomposition, 2 as iconv transliterates them, 1 as '?' (tildoc check --replace "
            "lists them)");
  // Without a replacement there is no summary at all rather than one that counts zero, so a caller
  // has to test the optional before using it.
  EXPECT_EQ(ReplacementSummary(CheckDocument(AsBytes("plain\n"), Replacing())), std::nullopt);
}

// ---- overstrikes ---------------------------------------------------------

struct OverstrikeCase {
  const char* name;
  std::string text;
  // Includes the colour codes written for the overstrikes. A text in which nothing becomes a
  // colour has none, not even the ~17 at its start.
  std::string coloured;  // as the image holds it, by default
  std::string stripped;  // with --overstrike strip
};

void PrintTo(const OverstrikeCase& c, std::ostream* out) { *out << c.name; }

class Overstrikes : public testing::TestWithParam<OverstrikeCase> {};

// The options start with the default, which writes colours, and only the overstrike setting
// changes before the second call, so a difference between the two results comes from that setting
// alone.
TEST_P(Overstrikes, BecomeColoursOrAreStripped) {
  BuildOptions options;
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().text), options)), GetParam().coloured);
  options.overstrike = Overstrike::Strip;
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().text), options)), GetParam().stripped);
}

// The first ~17 goes before the whole text and not before the first styled word, as "~17see
// ~1Bfile~17 x" shows. Between two styles the code changes directly, from ~1F to ~1B, without a
// ~17 in between. A line that ends styled returns to ~17 before its CR LF, so the next line needs
// no code of its own. Two different characters are no style: the later one replaces the earlier
// and no colour is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overstrikes,
    testing::Values(
        OverstrikeCase{"BoldIsBrightWhite", "N\bNA\bAM\bME\bE\n", "~17~1FNAME~17\r\n", "NAME\r\n"},
        OverstrikeCase{"UnderlineIsLightCyan", "see _\bf_\bi_\bl_\be x\n",
                       "~17see ~1Bfile~17 x\r\n", "see file x\r\n"},
        OverstrikeCase{"UnderscoreLastIsUnderlineToo", "a\b_\n", "~17~1Ba~17\r\n", "a\r\n"},
        OverstrikeCase{"BoldUnderlineIsBold", "_\bX\bX y\n", "~17~1FX~17 y\r\n", "X y\r\n"},
        OverstrikeCase{"StylesChangeWithinALine", "B\bBu\b_\n", "~17~1FB~1Bu~17\r\n", "Bu\r\n"},
        OverstrikeCase{"EachLineEndsInTheTextColour", "A\bA\nb\n", "~17~1FA~17\r\nb\r\n",
                       "A\r\nb\r\n"},
        OverstrikeCase{"TheTextEndsInTheTextColour", "a _\bb", "~17a ~1Bb~17\r\n", "a b\r\n"},
        OverstrikeCase{"DifferentCharactersShowTheLast", "+\bo item\n", "o item\r\n", "o item\r\n"},
        OverstrikeCase{"BareBackspaceIsKeptOrTakesTheCharacterBefore", "\bab\n\b\bc\n",
                       "\bab\r\n\b\bc\r\n", "ab\r\nc\r\n"}),
    [](const testing::TestParamInfo<OverstrikeCase>& param_info) { return param_info.param.name; });

TEST(Overstrikes, CodePage437Text) {
  BuildOptions options;
  options.cp437 = true;
  EXPECT_EQ(AsString(PrepareText(AsBytes("\xC9\b\xC9\n"), options)), "~17~1F\xC9~17\r\n");
}

// Traced: ~17 for the text, ~1F for bold, "~~" for the one bold tilde, ~17 again, then "/X". Only
// tildes of the text may be doubled. If the written codes were doubled too, they would show as
// text instead of setting colours.
TEST(Overstrikes, PlainTextKeepsItsTildesAndTheColours) {
  BuildOptions options;
  options.plain = true;
  EXPECT_EQ(AsString(PrepareText(AsBytes("~\b~/X\n"), options)), "~17~1F~~~17/X\r\n");
}

// The five bold characters are A, D, D, 1 and 2. In the second line no backspace stands between
// two characters: one opens the line and two end it, which makes the three that are reported at
// 2:1.
TEST(Overstrikes, OneNoteAndNoWarningOfTheirColourCodes) {
  // Bold digits and hexadecimal letters follow the colour codes written for them.
  const CheckResult result =
      CheckDocument(AsBytes("A\bAD\bDD\bD 1\b12\b2\n\bx\b\b\n"), BuildOptions{});
  EXPECT_EQ(Places(result),
            (std::vector<std::string>{"1:1 note [overstrike]", "2:1 warning [backspace]"}))
      << Messages(result);
  EXPECT_EQ(result.diagnostics[0].message,
            "wrote overstrikes as colours: 5 bold characters as bright white (1Fh), 0 underlined "
            "as light cyan (1Bh), the rest of the text light grey (17h); --overstrike strip "
            "removes them");
  EXPECT_EQ(result.diagnostics[1].message,
            "3 backspaces overstrike nothing and show as their glyph, the first here; "
            "--overstrike strip removes each with the character before it");
  BuildOptions strip;
  strip.overstrike = Overstrike::Strip;
  // Stripping has a note with other counts, since there are no colours to explain: the o over a
  // plus sign is counted as "other", which the note on colours has no number for.
  const CheckResult stripped = CheckDocument(AsBytes("A\bA _\bb +\bo\n"), strip);
  EXPECT_EQ(Messages(stripped),
            "removed the overstrikes of 3 characters (1 bold, 1 underlined, 1 other)\n");
}

// ---- texts too big for one executable -------------------------------------

// A prepared document of `lines` lines of 50 bytes with CR LF, where the
// lines in `blank` are empty and those in `headings` say "HEADING".
std::string Prepared(size_t lines, const std::vector<size_t>& blank = {},
                     const std::vector<size_t>& headings = {}) {
  std::string out;
  for (size_t n = 0; n < lines; ++n) {
    // A line number given in both lists becomes a blank line, as this test comes first.
    if (std::find(blank.begin(), blank.end(), n) != blank.end()) {
      out += "\r\n";
    } else if (std::find(headings.begin(), headings.end(), n) != headings.end()) {
      out += "HEADING\r\n";
    } else {
      // Two spaces, 46 letters and CR LF make the 50 bytes that the offsets and limits in the
      // tests rely on. The letter changes from line to line and starts again after 26.
      out += "  " + std::string(46, static_cast<char>('a' + n % 26)) + "\r\n";
    }
  }
  return out;
}

// Each part in bytes with its line table and a continuation line of 30.
size_t PartCost(const std::string& document, PartLines part) {
  // Goes through the document once and counts a line when its LF is met, so a last line without LF
  // would add nothing. The CR LF belongs to the line's bytes.
  size_t bytes = 0, line = 0;
  for (size_t i = 0, start = 0; i < document.size(); ++i) {
    if (document[i] != '\n') continue;
    if (line >= part.first && line < part.end) bytes += i + 1 - start;
    start = i + 1;
    ++line;
  }
  // The line table takes two bytes for each line and one more entry. For 1144 lines of 50 bytes
  // that is 57200 + 2290 + 30 = 59520, which fits into 59544; with 1145 lines it is 59572, which
  // does not.
  return bytes + 2 * (part.end - part.first + 1) + 30;
}

// At most 1144 of these lines fit into a part, so 3000 need three. The first part begins at 0, the
// last ends at 3000 and each begins where the one before ends: together that leaves no gap and no
// overlap.
TEST(Split, EveryLineInExactlyOnePartAndEachFits) {
  const std::string document = Prepared(3000);
  const std::vector<PartLines> parts = SplitLines(AsBytes(document), 59544, 30);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts.front().first, 0u);
  EXPECT_EQ(parts.back().end, 3000u);
  for (size_t n = 0; n < parts.size(); ++n) {
    EXPECT_LE(PartCost(document, parts[n]), 59544u) << n;
    if (n > 0) {
      EXPECT_EQ(parts[n].first, parts[n - 1].end);
    }
  }
}

TEST(Split, CutsAtAHeadingOrABlankLineNearTheLimit) {
  // About 1140 lines of 50 bytes fit into a part: a heading (after a blank
  // line) near that is the cut, else the line after a blank line, and one
  // far before the limit is not.
  EXPECT_EQ(SplitLines(AsBytes(Prepared(2000, {1000, 1049}, {1050})), 59544, 30)[0].end, 1050u);
  EXPECT_EQ(SplitLines(AsBytes(Prepared(2000, {1000})), 59544, 30)[0].end, 1001u);
  // The blank line at 100 and the heading at 101 are passed over, since a cut there would leave
  // most of the part unused. The part runs on to near its limit.
  EXPECT_GT(SplitLines(AsBytes(Prepared(2000, {100}, {101})), 59544, 30)[0].end, 1100u);
  // A form feed starts a part of its own.
  std::string fed = Prepared(2000);
  fed.replace(1020 * 50, 1, "\f");
  EXPECT_EQ(SplitLines(AsBytes(fed), 59544, 30)[0].end, 1020u);
}

// A cut falls only between lines, so a line of 60000 bytes cannot be divided and has no part to go
// to. The answer is an exception, not a shortened line.
TEST(Split, ALineThatFitsNoPartIsAnError) {
  const std::string document = std::string(60000, 'x') + "\r\n";
  EXPECT_THROW(SplitLines(AsBytes(document), 59544, 30), ConvertError);
}

struct PartNameCase {
  std::string output;
  // Counts from 1. Part 1 keeps the name of the output as it is.
  size_t number;
  std::string name;
};

class PartNames : public testing::TestWithParam<PartNameCase> {};

TEST_P(PartNames, FitEightDotThree) {
  EXPECT_EQ(PartName(GetParam().output, GetParam().number), GetParam().name);
}

// The number goes before the extension, and the stem is shortened until both fit into eight
// characters: for part 12 "LONGNAME" keeps six letters and becomes "LONGNA12". The dot in "my.dir"
// belongs to a directory and must not be taken for the start of the extension.
INSTANTIATE_TEST_SUITE_P(Names, PartNames,
                         testing::Values(PartNameCase{"MANUAL.EXE", 1, "MANUAL.EXE"},
                                         PartNameCase{"MANUAL.EXE", 2, "MANUAL2.EXE"},
                                         PartNameCase{"LONGNAME.EXE", 2, "LONGNAM2.EXE"},
                                         PartNameCase{"LONGNAME.EXE", 12, "LONGNA12.EXE"},
                                         PartNameCase{"out/doc.exe", 3, "out/doc3.exe"},
                                         PartNameCase{"my.dir/page.html", 2, "my.dir/page2.html"}));

// The names passed in are those of the parts after the first, one fewer than the ranges, because
// the last part has nothing to name. The continuation line uses the file name without its
// directory. The leading ~17 stands only in the first line of the text, so the second part has to
// be given it again to begin in the same colour.
TEST(Split, PartsCarryTheLeadingColourAndNameTheNext) {
  const std::string document = "~17first\r\nsecond\r\nthird\r\n";
  const std::vector<std::vector<uint8_t>> parts =
      SplitDocument(AsBytes(document), {{0, 1}, {1, 3}}, {"out/DOC2.EXE"});
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(AsString(parts[0]), "~17first\r\n--- continued in DOC2.EXE ---\r\n");
  EXPECT_EQ(AsString(parts[1]), "~17second\r\nthird\r\n");
}

// The lines come to 75390 bytes with CR LF, more than the 59544 of one executable and less than
// two of them. The check still counts the parts and puts the number into its message.
TEST(Split, CheckSaysHowManyParts) {
  std::string text;
  for (size_t n = 0; n < 1500; ++n) {
    text += "line " + std::to_string(n) + std::string(40, '.') + "\n";
  }
  const CheckResult result = CheckDocument(AsBytes(text), BuildOptions{});
  EXPECT_EQ(result.parts, 2u);
  EXPECT_NE(Messages(result).find("or build it with --split as 2 executables"), std::string::npos)
      << Messages(result);
}

// ---- error lists ---------------------------------------------------------

TEST(ErrorLists, AtMostTwentyOfAKindThenHowManyMore) {
  std::vector<Diagnostic> diagnostics;
  // Twenty-three errors under one name are three above the limit. The warning and the note added
  // next have names of their own, so they do not count towards it.
  for (size_t n = 1; n <= 23; ++n) diagnostics.push_back({n, 1, Severity::Error, "bad", "one"});
  diagnostics.push_back({24, 1, Severity::Warning, "odd", "other"});
  diagnostics.push_back({25, 1, Severity::Note, "by the way", "aside"});
  const std::string listed = FormatDiagnostics("f.txt", diagnostics, false);
  const std::vector<std::string> lines = test::Lines(listed);
  // Twenty errors, the warning and the line that tells how many are left out make 22. The note is
  // missing because the last argument is false; with true, below, it is listed and there are 23.
  // The remainder comes at the end of the list, not after the last error shown.
  ASSERT_EQ(lines.size(), 22u) << listed;
  EXPECT_EQ(lines[19], "f.txt:20:1: error: bad [one]");
  EXPECT_EQ(lines[20], "f.txt:24:1: warning: odd [other]");
  EXPECT_EQ(lines[21], "f.txt: 3 more [one] not shown (--format json lists them all)");
  EXPECT_EQ(test::Lines(FormatDiagnostics("f.txt", diagnostics, true)).size(), 23u);
}

// ---- long lines and form feeds ---------------------------------------------

struct WrapCase {
  const char* name;
  std::string text;
  // In shown columns, not in bytes: colour codes count nothing.
  int width;
  std::string expected;  // as the image holds it
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, AtWordBoundariesInShownColumns) {
  BuildOptions options;
  options.wrap = GetParam().width;
  EXPECT_EQ(AsString(PrepareText(AsBytes(GetParam().text), options)), GetParam().expected);
}

// In the first case "one two three four" takes 18 columns and the next word would make 23, so the
// line breaks; a line of exactly 20 stays. A list item continues under its text, by 2 columns
// after "- " and by 4 after "12. ". A colour code before a word moves to the new row with it, or
// the end of the old row would change colour. A tab becomes 8 spaces before the width is measured.
// Lines that look laid out by hand are kept whole, even beyond the width.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(
        WrapCase{"Prose", "one two three four five six\n", 20,
                 "one two three four\r\nfive six\r\n"},
        WrapCase{"ExactlyTheWidthStays", "one two three four 5\n", 20, "one two three four 5\r\n"},
        WrapCase{"IndentKept", "   one two three four five six\n", 20,
                 "   one two three\r\n   four five six\r\n"},
        WrapCase{"ListItemHangs", "- one two three four five six\n", 20,
                 "- one two three four\r\n  five six\r\n"},
        WrapCase{"NumberedItemHangs", "12. one two three four five six\n", 20,
                 "12. one two three\r\n    four five six\r\n"},
        WrapCase{"MarkupTakesNoColumns", "~1Eone~1F two three four five six\n", 20,
                 "~1Eone~1F two three four\r\nfive six\r\n"},
        WrapCase{"MarkupBeforeAWordGoesWithIt", "one two three four ~1Efive~1F six\n", 20,
                 "one two three four\r\n~1Efive~1F six\r\n"},
        WrapCase{"SpacesAfterASentenceAreProse", "One two.  Three four five six\n", 20,
                 "One two.  Three four\r\nfive six\r\n"},
        WrapCase{"AWordWiderThanTheRowStaysWhole", "abcdefghijklmnopqrstuvwxyz and more words\n",
                 20, "abcdefghijklmnopqrstuvwxyz\r\nand more words\r\n"},
        WrapCase{"RunsOfSpacesArePreformatted", "name    value and a long text beyond\n", 20,
                 "name    value and a long text beyond\r\n"},
        WrapCase{"BoxDrawingIsPreformatted", "\u2551 one two three four five six\n", 20,
                 "\xBA one two three four five six\r\n"},
        WrapCase{"TablesArePreformatted", "| one | two | three four five six\n", 20,
                 "| one | two | three four five six\r\n"},
        WrapCase{"IndentedCodeIsPreformatted", "    x = one two three four five six;\n", 20,
                 "    x = one two three four five six;\r\n"},
        WrapCase{"TabsExpandFirst", "\tone two three four five\n", 20,
                 "        one two\r\n        three four\r\n        five\r\n"}),
    [](const testing::TestParamInfo<WrapCase>& param_info) { return param_info.param.name; });

TEST(Wrap, DiagnosticsNameTheInputLine) {
  BuildOptions options;
  options.wrap = 20;
  const CheckResult result =
      CheckDocument(AsBytes("one two three four five six seven eight nine\n~x\n"), options);
  EXPECT_EQ(Places(result),
            (std::vector<std::string>{"1:1 note [wrapped]", "2:1 warning [stray-tilde]"}));
  EXPECT_EQ(result.diagnostics[0].message,
            "wrapped 1 line at 20 columns, the first here; lines laid out by hand are kept");
  EXPECT_EQ(result.lines, 4u);
}

TEST(FormFeeds, ANoteByDefault) {
  const CheckResult result = CheckDocument(AsBytes("a\n\fb\n"), BuildOptions{});
  EXPECT_EQ(Places(result), std::vector<std::string>{"2:1 note [form-feed]"});
  EXPECT_EQ(result.diagnostics[0].message,
            "1 form feed (the first here) shows as '\u2640'; --form-feed page starts the text "
            "after each at the top of a page");
  // The form feed stays in the text as a byte; the note only explains the glyph that code page 437
  // shows for it.
  EXPECT_EQ(AsString(PrepareText(AsBytes("a\n\fb\n"), BuildOptions{})), "a\r\n\fb\r\n");
}

// The document's lines, without their CR LF.
std::vector<std::string> DocumentLines(const std::string& document) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < document.size();) {
    // Relies on a CR LF after the last line too, which PrepareText adds when the input has none.
    // Each round then finds an end and moves past it.
    const size_t end = document.find("\r\n", at);
    lines.push_back(document.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The form feed at the very start adds nothing, as the text is already at the top of a page. The
// one alone on its line does not leave an empty line behind: "Next" is at 23, not 24. The one
// inside a line cuts it, with "text" at 24 and "after" at 46. The last page is filled up as well,
// to 3 * 23 = 69 lines.
TEST(FormFeeds, PageStartsTheTextAfterEachAtAPage) {
  BuildOptions options;
  options.form_feed = FormFeed::Page;
  const std::vector<std::string> lines = DocumentLines(
      AsString(PrepareText(AsBytes("\fGNU\nline\n\f\nNext\ntext\fafter\n"), options)));
  // PgDn moves by the window's 23 rows: each text after a form feed starts
  // on a multiple of them, and the last fills a page of its own.
  ASSERT_EQ(lines.size(), 69u);
  EXPECT_EQ(lines[0], "GNU");
  EXPECT_EQ(lines[1], "line");
  EXPECT_EQ(lines[23], "Next");
  EXPECT_EQ(lines[24], "text");
  EXPECT_EQ(lines[46], "after");
  // These are the first and last blank lines of each gap, so a page that is one line too short or
  // too long shows up here.
  for (size_t n : {2u, 22u, 25u, 45u, 47u, 68u}) EXPECT_EQ(lines[n], "") << n;
  const CheckResult result = CheckDocument(AsBytes("x\n\f\n"), options);
  EXPECT_EQ(Messages(result),
            "1 form feed (the first here) became blank lines that start the text after each at "
            "the top of a page\n");
}

TEST(WideLines, CountShownColumnsAndSayWhatIsNeverShown) {
  // The line has 93 bytes before its end, but the three of the colour code take no column, which
  // leaves the 90 of the message.
  const CheckResult wide = CheckDocument(AsBytes("~1E" + std::string(90, 'x') + "\n"), {});
  EXPECT_EQ(Messages(wide),
            "the line is 90 columns wide: a reader must scroll sideways to see the rest\n");
  const CheckResult widest = CheckDocument(AsBytes(std::string(1200, 'x') + "\n"), {});
  EXPECT_EQ(Messages(widest),
            "the line shows 1 200 columns: a reader must scroll sideways to see columns 81 to "
            "1100, and columns past 1100 are never shown\n");
}

// ---- the commands ------------------------------------------------------

using test::Tildoc;

// Write puts a file under a relative name, and the commands are then given that same name. The
// tests therefore share no files or state through fixed paths.
class ImportCommand : public test::InTemporaryDirectory {};

TEST_F(ImportCommand, PlainRoundTripsThroughExtract) {
  const std::string text = "git merge @{-1}~22\n~/Documents ~100.000 ~#1 ~~ ~\n";
  Write("notes.txt", text);
  // Errors::Apart keeps the error output in err. Without it messages arrive in out, as the test on
  // two encodings below uses, and a comparison of the extracted text could not tell the two from
  // each other.
  const test::CommandResult built =
      Tildoc("build --plain notes.txt -o NOTES.EXE", test::Errors::Apart);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err.find("warning"), std::string::npos) << built.err;
  const test::CommandResult back = Tildoc("extract --plain NOTES.EXE", test::Errors::Apart);
  EXPECT_EQ(back.status, 0);
  // The file comes back byte for byte, with single tildes and LF. The empty error output matters
  // too: extract warns when it meets a tilde that is not doubled.
  EXPECT_EQ(back.out, text);
  EXPECT_EQ(back.err, "");
  // Every byte shows as it is.
  const test::CommandResult shown = Tildoc("run NOTES.EXE");
  EXPECT_NE(shown.out.find("git merge @{-1}~22"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("~/Documents ~100.000 ~#1 ~~ ~"), std::string::npos) << shown.out;
  // Run and check take the option as build does.
  EXPECT_NE(Tildoc("run --plain notes.txt").out.find("~/Documents ~100.000"), std::string::npos);
  EXPECT_EQ(Tildoc("check --plain notes.txt").status, 0);
}

TEST_F(ImportCommand, Latin1ShowsItsLetters) {
  Write("names.txt", "Ho\xEBl B\xE9zier\n");
  const test::CommandResult shown = Tildoc("run --encoding latin1 names.txt");
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("Ho\u00EBl B\u00E9zier"), std::string::npos) << shown.out;
  const test::CommandResult built =
      Tildoc("build --encoding latin1 names.txt -o NAMES.EXE", test::Errors::Apart);
  EXPECT_EQ(built.status, 0) << built.err;
  // Extract writes UTF-8 whatever the input was encoded in, because the image holds only code page
  // 437.
  EXPECT_EQ(Tildoc("extract NAMES.EXE").out, "Ho\u00EBl B\u00E9zier\n");
  // Without it, one error says what to do.
  const test::CommandResult refused = Tildoc("build names.txt -o NAMES.EXE", test::Errors::Apart);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("names.txt:1:3: error: byte EBh is not valid UTF-8 (nor are 1 more "
                             "after it); it reads as Windows-1252 (Latin-1): build with "
                             "--encoding cp1252 [invalid-utf-8]\n"),
            std::string::npos)
      << refused.err;
  // Two options that each name an encoding contradict each other, so the command stops before it
  // looks at the text. The status is 2 here, unlike the 1 of the refused build above.
  const test::CommandResult both = Tildoc("check --cp437 --encoding latin1 names.txt");
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "tildoc check: --cp437 and --encoding latin1 name two encodings: give one\n");
}

TEST_F(ImportCommand, ReplaceShowsPlainFormsAndCountsThemInOneNote) {
  Write("groff.txt", "\u27E8x\u27E9 \u1E03\n");
  const test::CommandResult built =
      Tildoc("build --replace groff.txt -o GROFF.EXE", test::Errors::Apart);
  ASSERT_EQ(built.status, 0) << built.err;
  // The 11 bytes are the 5 of "<x> b", its CR LF, and a line table of two entries of 2 bytes. The
  // summary leaves out the kinds that did not occur, here the table and the question mark.
  EXPECT_EQ(built.err,
            "tildoc build: note: --replace wrote 3 characters: 1 as their compatibility "
            "decomposition, 2 as iconv transliterates them (tildoc check --replace lists them)\n"
            "wrote GROFF.EXE: 11 of 59 544 bytes used, 1 line\n");
  const test::CommandResult shown = Tildoc("run GROFF.EXE");
  EXPECT_NE(shown.out.find("\n<x> b "), std::string::npos) << shown.out;
}

TEST_F(ImportCommand, ManPageForAPagerShowsNameInBrightWhite) {
  Write("ls.txt", "N\bNA\bAM\bME\bE\n       ls - list _\bf_\bi_\bl_\be_\bs\n");
  const test::CommandResult shown = Tildoc("run --attrs ls.txt");
  ASSERT_EQ(shown.status, 0) << shown.out;
  const std::vector<std::string> lines = test::Lines(shown.out);
  // 25 rows, a blank line and the attributes of the first three rows are the least that the
  // indices below need.
  ASSERT_GE(lines.size(), 29u);
  EXPECT_EQ(lines[1].substr(0, 8), "NAME    ");
  EXPECT_EQ(lines[2].substr(0, 22), "       ls - list files");
  // The attributes follow the 25 rows and a blank line: row 1 in bright
  // white, then light grey, and the underlined word in light cyan.
  EXPECT_EQ(lines[27].substr(0, 10), "1F1F1F1F17");
  // An attribute is two hexadecimal digits, so column 17, where "files" begins, is at character
  // 34. Five cells in light cyan follow, then one in light grey again.
  EXPECT_EQ(lines[28].substr(2 * 17, 12), "1B1B1B1B1B17");
  // A row is 80 columns and a newline, so character 81 is the first of row 1, where the text
  // starts.
  EXPECT_EQ(Tildoc("run --overstrike strip ls.txt").out.substr(81, 4), "NAME");
  EXPECT_EQ(Tildoc("check --overstrike strip ls.txt").status, 0);
}

TEST_F(ImportCommand, SplitPartsHoldTheWholeText) {
  std::string text;
  for (size_t n = 0; n < 1800; ++n) {
    // Each fortieth round writes a blank line and a heading instead of a text line, which gives
    // the splitter good places to cut. The text itself begins with an empty line.
    text += n % 40 == 0 ? "\nSection " + std::to_string(n / 40) + "\n"
                        : "  line " + std::to_string(n) + " of the manual, as it was written\n";
  }
  Write("manual.txt", text);
  const test::CommandResult one = Tildoc("build manual.txt -o MANUAL.EXE", test::Errors::Apart);
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("or build it with --split as 2 executables"), std::string::npos)
      << one.err;
  const test::CommandResult built =
      Tildoc("build --split manual.txt -o MANUAL.EXE --title Manual", test::Errors::Apart);
  ASSERT_EQ(built.status, 0) << built.err;
  // The list covers the whole directory, so it also proves that neither the refused build nor the
  // split one left another file behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"MANUAL.EXE", "MANUAL2.EXE", "manual.txt"}));
  EXPECT_NE(built.err.find("wrote MANUAL.EXE: part 1 of 2, "), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("wrote MANUAL2.EXE: part 2 of 2, "), std::string::npos) << built.err;
  // Every line lands in one part; the first ends naming the second.
  const std::string first = Tildoc("extract MANUAL.EXE").out;
  const std::string second = Tildoc("extract MANUAL2.EXE").out;
  const std::string continued = "--- continued in MANUAL2.EXE ---\n";
  // Guards the subtraction in the next lines: with a shorter text the unsigned difference would
  // wrap round to a huge position and substr would throw.
  ASSERT_GE(first.size(), continued.size());
  EXPECT_EQ(first.substr(first.size() - continued.size()), continued);
  // Apart from the continuation line nothing is added, lost or repeated at the cut. The comparison
  // is inside EXPECT_TRUE, so a failure does not print two texts of this length.
  EXPECT_TRUE(first.substr(0, first.size() - continued.size()) + second == text);
  // The second part starts at a section.
  EXPECT_EQ(second.rfind("Section ", 0), 0u) << second.substr(0, 40);
  for (const char* part : {"MANUAL.EXE", "MANUAL2.EXE"}) {
    // The text itself goes to /dev/null, which leaves only the title in the output. Both parts
    // carry the title that was given once.
    EXPECT_EQ(Tildoc(std::string("extract --title -o /dev/null ") + part).out, "Manual\n");
  }
  // Several files cannot go to standard output.
  const test::CommandResult piped = Tildoc("build --split manual.txt -o -", test::Errors::Apart);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "tildoc build: --split writes several files: give -o a file name\n");
  // A text that fits is one executable, as without --split.
  Write("small.txt", "small\n");
  EXPECT_EQ(Tildoc("build --split small.txt -o SMALL.EXE --quiet").status, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("SMALL.EXE")));
  EXPECT_FALSE(std::filesystem::exists(Path("SMALL2.EXE")));
}

#if defined(TILDOC_HAVE_WEB)
TEST_F(ImportCommand, SplitPagesToo) {
  std::string text;
  for (size_t n = 0; n < 1500; ++n) {
    text += "  line " + std::to_string(n) + " of a long text, with words\n";
  }
  Write("long.txt", text);
  const test::CommandResult built =
      Tildoc("build --split --html long.txt -o long.html", test::Errors::Apart);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"long.html", "long.txt", "long2.html"}));
  for (const char* page : {"long.html", "long2.html"}) {
    // A position of 0 means that the page begins with the doctype, so the second page is a
    // complete document and not a continuation of the first.
    EXPECT_EQ(Read(page).rfind("<!DOCTYPE html>", 0), 0u) << page;
  }
}
#endif

TEST_F(ImportCommand, BuildListsTwentyOfAKind) {
  std::string text;
  for (size_t n = 0; n < 30; ++n) text += "\u4E2D\n";
  Write("many.txt", text);
  const test::CommandResult built = Tildoc("build many.txt -o MANY.EXE", test::Errors::Apart);
  EXPECT_EQ(built.status, 1);
  const std::vector<std::string> lines = test::Lines(built.err);
  // Twenty errors, the line for the ten left out, and one closing line of the command.
  ASSERT_EQ(lines.size(), 22u) << built.err;
  EXPECT_EQ(lines[20],
            "many.txt: 10 more [no-cp437-form] not shown (--format json lists them all)");
}

TEST_F(ImportCommand, CheckListsTwentyOfAKindAndJsonAll) {
  std::string text;
  // The accented letter has a code page 437 form and is no error, so each line adds one error and
  // not two.
  for (size_t n = 0; n < 25; ++n) text += "caf\u00E9 \u4E2D\n";
  Write("many.txt", text);
  const test::CommandResult listed = Tildoc("check many.txt", test::Errors::Apart);
  EXPECT_EQ(listed.status, 2);
  const std::vector<std::string> lines = test::Lines(listed.out);
  ASSERT_EQ(lines.size(), 22u) << listed.out;
  EXPECT_EQ(lines[20], "many.txt: 5 more [no-cp437-form] not shown (--format json lists them all)");
  EXPECT_EQ(lines[21].rfind("25 errors, 0 warnings;", 0), 0u) << lines[21];
  const std::string json = Tildoc("check --format json many.txt").out;
  // Counts the name of the diagnostic in the raw output, so the JSON needs no parser here.
  // Searching again from at + 1 is what lets the loop move on.
  size_t count = 0;
  for (size_t at = json.find("no-cp437-form"); at != std::string::npos;
       at = json.find("no-cp437-form", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 25u);
}

TEST_F(ImportCommand, WrapAndFormFeedPages) {
  Write("readme.md",
        "A paragraph of prose that runs on far beyond the eightieth column of the "
        "screen, as Markdown has it.\n\fNext page\n");
  const test::CommandResult shown = Tildoc("run --wrap --form-feed page readme.md --keys PgDn");
  EXPECT_EQ(shown.status, 0);
  // One PgDn moves the window by a page, and the text after the form feed must be exactly at its
  // top. Index 0 is the row above the text.
  EXPECT_EQ(test::Lines(shown.out)[1].substr(0, 9), "Next page") << shown.out;
  const test::CommandResult narrow = Tildoc("run --wrap=40 readme.md");
  const std::vector<std::string> rows = test::Lines(narrow.out);
  ASSERT_GE(rows.size(), 4u);
  // "far" ends at column 37 and "beyond" would reach 44, so it moves to the next row and blanks
  // follow.
  EXPECT_EQ(rows[1].substr(0, 41), "A paragraph of prose that runs on far    ");
  const test::CommandResult built =
      Tildoc("build --wrap readme.md -o README.EXE", test::Errors::Apart);
  EXPECT_EQ(built.status, 0);
  EXPECT_NE(built.err.find("readme.md:1:1: note: wrapped 1 line at 80 columns"), std::string::npos)
      << built.err;
  EXPECT_NE(built.err.find("readme.md:2:1: note: 1 form feed (the first here) shows as"),
            std::string::npos)
      << built.err;
}

TEST_F(ImportCommand, ExtractPlainKeepsMarkupItCannotTellFromText) {
  Write("doc.txt", "~4Ecolour~~ and ~~\n");
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE").status, 0);
  const test::CommandResult back = Tildoc("extract --plain DOC.EXE", test::Errors::Apart);
  EXPECT_EQ(back.status, 0);
  // The doubled tildes become single while "~4E" stays, so the result no longer tells markup from
  // text. The command still ends with status 0 and leaves it to the warning to say so; it counts
  // only the one tilde that was not doubled.
  EXPECT_EQ(back.out, "~4Ecolour~ and ~\n");
  EXPECT_EQ(back.err,
            "tildoc extract: warning: line 1: 1 tilde is not doubled: the document holds markup, "
            "which --plain keeps as it is\n");
}

}  // namespace
}  // namespace tildoc::convert
