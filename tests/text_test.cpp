// Host text: the UTF-8 decoder every host tool reads with, code page 437 and
// Unicode, and what a document's bytes become when they leave for the host.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "text/binary.h"
#include "text/cp437.h"
#include "text/host_text.h"
#include "text/json.h"
#include "text/utf8.h"

namespace tildoc::text {
namespace {

using Kind = Utf8Step::Kind;

// ---- UTF-8 ---------------------------------------------------------------

struct DecodeCase {
  // Doubles as the test's name through the lambda at the end of the table, so it must be unique
  // and hold only letters, digits and underscores.
  const char* name;
  // A std::string, not a char pointer, so that a case can hold a zero byte; such a case passes its
  // length or count explicitly, as Nul does.
  std::string bytes;
  Kind kind;
  char32_t character;  // for Character
  // Bytes the step covers, for the failing kinds too: it tells a caller how far to move on. For
  // "Ab" it is 1, because only the front is read.
  size_t length;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ReadsTheFrontOfTheBytes) {
  const Utf8Step step = DecodeUtf8(GetParam().bytes);
  EXPECT_EQ(step.kind, GetParam().kind);
  EXPECT_EQ(step.length, GetParam().length);
  // Rows of the other kinds carry 0 as a filler; the character of a failed step is left unchecked.
  if (GetParam().kind == Kind::Character) {
    EXPECT_EQ(step.character, GetParam().character);
  }
}

// The rows sit on both sides of each limit: DF BF is 0x7FF, the last two-byte value, and E0 A0 80
// is 0x800, the first of three bytes. A lead whose second byte cannot follow it is skipped alone,
// with length 1. ED A0 80 would be 0xD000 + 0x800 = 0xD800, a surrogate, and F4 90 80 80 would be
// 0x110000, one past the last character. Incomplete is kept for bytes that more input could still
// turn into a character.
INSTANTIATE_TEST_SUITE_P(
    Steps, Utf8Decode,
    testing::Values(
        DecodeCase{"Ascii", "Ab", Kind::Character, U'A', 1},
        DecodeCase{"Nul", std::string(1, '\0'), Kind::Character, 0, 1},
        DecodeCase{"TwoBytes", "\xC3\xA9x", Kind::Character, U'\u00E9', 2},
        DecodeCase{"SmallestTwoBytes", "\xC2\x80", Kind::Character, 0x80, 2},
        DecodeCase{"LargestTwoBytes", "\xDF\xBF", Kind::Character, 0x7FF, 2},
        DecodeCase{"SmallestThreeBytes", "\xE0\xA0\x80", Kind::Character, 0x800, 3},
        DecodeCase{"BeforeTheSurrogates", "\xED\x9F\xBF", Kind::Character, 0xD7FF, 3},
        DecodeCase{"AfterTheSurrogates", "\xEE\x80\x80", Kind::Character, 0xE000, 3},
        DecodeCase{"LargestThreeBytes", "\xEF\xBF\xBF", Kind::Character, 0xFFFF, 3},
        DecodeCase{"SmallestFourBytes", "\xF0\x90\x80\x80", Kind::Character, 0x10000, 4},
        DecodeCase{"LargestCharacter", "\xF4\x8F\xBF\xBF", Kind::Character, 0x10FFFF, 4},
        DecodeCase{"OverlongNul", std::string("\xC0\x80", 2), Kind::Invalid, 0, 1},
        DecodeCase{"OverlongC1", "\xC1\xBF", Kind::Invalid, 0, 1},
        // The key decoder once read this as "A"; the converter never did.
        DecodeCase{"OverlongLetterInThreeBytes", "\xE0\x81\x81", Kind::Invalid, 0, 1},
        DecodeCase{"OverlongThreeBytes", "\xE0\x9F\xBF", Kind::Invalid, 0, 1},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", Kind::Invalid, 0, 1},
        DecodeCase{"FirstSurrogate", "\xED\xA0\x80", Kind::Invalid, 0, 1},
        DecodeCase{"LastSurrogate", "\xED\xBF\xBF", Kind::Invalid, 0, 1},
        DecodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", Kind::Invalid, 0, 1},
        DecodeCase{"LeadF5", "\xF5\x80\x80\x80", Kind::Invalid, 0, 1},
        DecodeCase{"ByteFF", "\xFF", Kind::Invalid, 0, 1},
        DecodeCase{"LoneContinuation", "\x80x", Kind::Invalid, 0, 1},
        DecodeCase{"BrokenAfterTheLead", "\xC3(", Kind::Invalid, 0, 1},
        // The well-formed start is skipped whole; decoding resumes at "(".
        DecodeCase{"BrokenAfterTwoBytes", "\xE2\x82(", Kind::Invalid, 0, 2},
        DecodeCase{"BrokenAfterThreeBytes", "\xF0\x9F\x98(", Kind::Invalid, 0, 3},
        DecodeCase{"LeadAlone", "\xC3", Kind::Incomplete, 0, 1},
        DecodeCase{"TwoOfThree", "\xE2\x82", Kind::Incomplete, 0, 2},
        DecodeCase{"ThreeOfFour", "\xF0\x9F\x98", Kind::Incomplete, 0, 3},
        // Cut where no character could go on: invalid, not incomplete.
        DecodeCase{"CutOverlong", "\xE0\x81", Kind::Invalid, 0, 1},
        DecodeCase{"CutSurrogate", "\xED\xA0", Kind::Invalid, 0, 1}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) { return param_info.param.name; });

// The decoder accepts exactly the byte sequences the encoder writes: every
// two- and three-byte sequence is checked against encoding its value.
TEST(Utf8, DecoderAcceptsOnlyTheShortestForms) {
  // Starts at 0x80 so that lone continuation bytes are tried as leads as well. Leads from F0 up
  // need four bytes; the table above covers their limits.
  for (uint32_t lead = 0x80; lead <= 0xEF; ++lead) {
    for (uint32_t second = 0; second <= 0xFF; ++second) {
      // For leads below E0 the bound is 0, so the body runs once and no third byte is appended.
      // From E0 on it runs through all 256 values.
      for (uint32_t third = 0; third <= (lead >= 0xE0 ? 0xFFu : 0u); ++third) {
        std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
        if (lead >= 0xE0) bytes.push_back(static_cast<char>(third));
        const Utf8Step step = DecodeUtf8(bytes);
        // Refused sequences are passed over here. That none is refused wrongly is the business of
        // EveryScalarValueComesBack; the two tests together pin the decoder down.
        if (step.kind != Kind::Character) continue;
        // Encoding yields the shortest form, so a longer one that slipped through would differ: E0
        // 81 81 read as 0x41 would encode to the single byte "A". The prefix is compared because a
        // step may cover fewer bytes than were given. ASSERT stops at the first mismatch instead
        // of reporting up to a million.
        ASSERT_EQ(Utf8(step.character), bytes.substr(0, step.length))
            << std::hex << lead << ' ' << second << ' ' << third;
        // Checked separately, because an encoder that also wrote surrogates would agree with a
        // decoder that took them, and the comparison above would pass.
        ASSERT_FALSE(step.character >= 0xD800 && step.character <= 0xDFFF);
      }
    }
  }
}

TEST(Utf8, EveryScalarValueComesBack) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values, and the decoder refuses their three-byte forms, so they
    // cannot make the round trip.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string bytes = Utf8(c);
    const Utf8Step step = DecodeUtf8(bytes);
    ASSERT_EQ(step.kind, Kind::Character) << uint32_t(c);
    ASSERT_EQ(step.character, c);
    // The step must use up the whole encoding, or a caller would resume in the middle of a
    // character.
    ASSERT_EQ(step.length, bytes.size());
  }
}

TEST(Utf8, Encoding) {
  struct Case {
    char32_t character;
    std::string bytes;
  };
  // U+07FF and U+0800 straddle the step from two bytes to three: eleven one-bits fill DF BF
  // exactly, and the next value needs E0 A0 80.
  for (const Case& c : {Case{U'A', "A"}, Case{U'é', "\xC3\xA9"}, Case{U'░', "\xE2\x96\x91"},
                        Case{U'\U0001F600', "\xF0\x9F\x98\x80"}, Case{U'\u07FF', "\xDF\xBF"},
                        Case{U'\u0800', "\xE0\xA0\x80"}}) {
    // The text already there must survive: AppendUtf8 adds to the end and does not replace.
    std::string out = "x";
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, "x" + c.bytes) << uint32_t(c.character);
  }
}

struct ErrorCase {
  const char* name;
  std::string text;
  // Counted in bytes, not characters: in SecondOfTwo the good C3 A9 takes offsets 0 and 1, so the
  // bad sequence starts at 2.
  std::optional<size_t> offset;  // none: valid
  // The byte at that offset, the first of the bad sequence; not looked at when the text is valid.
  uint8_t byte;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class Utf8Errors : public testing::TestWithParam<ErrorCase> {};

TEST_P(Utf8Errors, NameTheFirstBadSequence) {
  const std::optional<Utf8Error> error = FindUtf8Error(GetParam().text);
  // Has to be an ASSERT: the lines below dereference both optionals, and after this check one test
  // for empty covers the two of them.
  ASSERT_EQ(error.has_value(), GetParam().offset.has_value());
  if (!error) return;
  EXPECT_EQ(error->offset, *GetParam().offset);
  EXPECT_EQ(error->byte, GetParam().byte);
}

// A whole text has nothing more to come, so a sequence cut at its end is an error here, although
// DecodeUtf8 alone calls it Incomplete. Latin1 fails the same way: E9 is a three-byte lead with
// nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Errors,
    testing::Values(ErrorCase{"Empty", "", std::nullopt, 0},
                    ErrorCase{"Valid", "caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80", std::nullopt,
                              0},
                    ErrorCase{"Latin1", "caf\xE9", 3, 0xE9},
                    ErrorCase{"OverlongAfterAscii", "ab\xE0\x81\x81", 2, 0xE0},
                    ErrorCase{"SecondOfTwo", "\xC3\xA9\xC3(", 2, 0xC3},
                    ErrorCase{"CutAtTheEnd", "ok\xE2\x94", 2, 0xE2}),
    [](const testing::TestParamInfo<ErrorCase>& param_info) { return param_info.param.name; });

// ---- code page 437 -------------------------------------------------------

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
};

// Printed as hex digits, since a stream would write a uint8_t as a raw character.
void PrintTo(const GlyphCase& c, std::ostream* out) { *out << "byte " << HexDigits(c.byte, 2); }

class Cp437Glyph : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, MapsBothWays) {
  EXPECT_EQ(Cp437ToUnicode(GetParam().byte), GetParam().glyph);
  // Only a glyph whose byte maps back to it belongs in this table. Lookalikes go one way, as beta
  // does to E1, and have their own test below.
  EXPECT_EQ(UnicodeToCp437(GetParam().glyph), GetParam().byte);
}

// Bytes below 20h and 7Fh stand for pictures here, not for control characters. FFh is the no-break
// space U+00A0, which keeps it apart from the blank at 20h on the way back.
INSTANTIATE_TEST_SUITE_P(Glyphs, Cp437Glyph,
                         testing::Values(GlyphCase{0x01, U'\u263A'}, GlyphCase{0x02, U'\u263B'},
                                         GlyphCase{0x07, U'\u2022'}, GlyphCase{0x0A, U'\u25D9'},
                                         GlyphCase{0x0D, U'\u266A'}, GlyphCase{0x18, U'\u2191'},
                                         GlyphCase{0x1A, U'\u2192'}, GlyphCase{0x1F, U'\u25BC'},
                                         GlyphCase{0x20, U' '}, GlyphCase{0x41, U'A'},
                                         GlyphCase{0x7E, U'~'}, GlyphCase{0x7F, U'\u2302'},
                                         GlyphCase{0x80, U'\u00C7'}, GlyphCase{0x9E, U'\u20A7'},
                                         GlyphCase{0xB0, U'\u2591'}, GlyphCase{0xC9, U'\u2554'},
                                         GlyphCase{0xDB, U'\u2588'}, GlyphCase{0xE1, U'\u00DF'},
                                         GlyphCase{0xE3, U'\u03C0'}, GlyphCase{0xFE, U'\u25A0'},
                                         GlyphCase{0xFF, U'\u00A0'}));

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // The counter is wider than a byte on purpose: a uint8_t would wrap from 0xFF to 0 and the loop
  // would not end. Byte 0 is left to the check after the loop.
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    // insert reports false in second when the glyph is already in the set, that is, when an
    // earlier byte had it.
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte;
    if (byte < 0x20 || byte == 0x7F) {
      // The pictures lie outside ASCII, so they cannot collide with the glyphs of 20h to 7Eh: 0Ah
      // gives U+25D9, not a line feed.
      EXPECT_GE(glyph, 0x80u) << "byte " << byte;
    }
    EXPECT_EQ(UnicodeToCp437(glyph), byte) << "byte " << byte;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
}

TEST(Cp437, AsciiAndControlCharactersAreTheirOwnBytes) {
  // Because control characters also map to their own bytes, two characters can share one: U+000A
  // and U+25D9 both give 0Ah, and only the second comes back from it.
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(UnicodeToCp437(c), c);
}

TEST(Cp437, LookalikesAndMissingCharacters) {
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);          // beta, drawn as sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);          // mu, drawn as micro
  // The answer for a missing character is empty, not '?'. The question mark is put in by
  // Cp437FromUtf8, so other callers can tell the two apart.
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro
  EXPECT_EQ(UnicodeToCp437(U'\u4E2D'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u00C0'), std::nullopt);  // A grave: not in this code page
}

struct FromUtf8Case {
  const char* name;
  std::string utf8;
  std::string cp437;
};

void PrintTo(const FromUtf8Case& c, std::ostream* out) { *out << c.name; }

class FromUtf8 : public testing::TestWithParam<FromUtf8Case> {};

TEST_P(FromUtf8, ShowsWhatCannotBeShownAsQuestionMarks) {
  EXPECT_EQ(Cp437FromUtf8(GetParam().utf8), GetParam().cp437);
}

// Tabs and line ends pass unchanged. Overlong gives three marks because E0 is skipped with length
// 1 and each 81 is then a lone continuation; in BrokenSequence E2 82 is one piece, so one mark,
// and "(" survives. InvalidByte splits its literal because \xFF followed by b would be read as one
// longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromUtf8,
    testing::Values(FromUtf8Case{"Ascii", "a\tb\r\n", "a\tb\r\n"},
                    FromUtf8Case{"Accents", "caf\xC3\xA9", "caf\x82"},
                    FromUtf8Case{"BoxAndGlyph", "\xE2\x94\x8C\xE2\x98\xBA", "\xDA\x01"},
                    FromUtf8Case{"NoForm", "5\xE2\x82\xAC", "5?"},
                    FromUtf8Case{"InvalidByte",
                                 "a\xFF"
                                 "b",
                                 "a?b"},
                    // One mark for each piece the decoder skips.
                    FromUtf8Case{"Overlong", "\xE0\x81\x81", "???"},
                    FromUtf8Case{"BrokenSequence", "\xE2\x82(", "?("},
                    FromUtf8Case{"CutAtTheEnd", "x\xE2\x82", "x?"}),
    [](const testing::TestParamInfo<FromUtf8Case>& param_info) { return param_info.param.name; });

// ---- leaving for the host ------------------------------------------------

struct PolicyCase {
  uint8_t byte;
  // Empty means that the byte cannot be used there at all; in the table below that happens only
  // for file names.
  std::optional<char32_t> screen, text, print, file_name;
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << "byte " << HexDigits(c.byte, 2); }

class Policy : public testing::TestWithParam<PolicyCase> {};

TEST_P(Policy, KeepsOnlyTheControlBytesEachUseHas) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(HostCharacter(c.byte, HostUse::Screen), c.screen);
  EXPECT_EQ(HostCharacter(c.byte, HostUse::Text), c.text);
  EXPECT_EQ(HostCharacter(c.byte, HostUse::Print), c.print);
  EXPECT_EQ(HostCharacter(c.byte, HostUse::FileName), c.file_name);
}

// Text keeps the tab, Print also the line feed, form feed and carriage return, and Screen none of
// them. File names refuse such bytes instead of putting a picture in their place. 9Bh becomes the
// cent sign, although U+009B itself is a control character.
INSTANTIATE_TEST_SUITE_P(Bytes, Policy,
                         testing::Values(PolicyCase{0x00, U' ', U' ', U' ', std::nullopt},
                                         PolicyCase{0x01, U'☺', U'☺', U'☺', std::nullopt},
                                         PolicyCase{0x07, U'•', U'•', U'•', std::nullopt},
                                         PolicyCase{0x09, U'○', U'\t', U'\t', std::nullopt},
                                         PolicyCase{0x0A, U'◙', U'◙', U'\n', std::nullopt},
                                         PolicyCase{0x0C, U'♀', U'♀', U'\f', std::nullopt},
                                         PolicyCase{0x0D, U'♪', U'♪', U'\r', std::nullopt},
                                         PolicyCase{0x1B, U'←', U'←', U'←', std::nullopt},
                                         PolicyCase{0x20, U' ', U' ', U' ', U' '},
                                         PolicyCase{'\\', U'\\', U'\\', U'\\', U'\\'},
                                         PolicyCase{0x7F, U'⌂', U'⌂', U'⌂', std::nullopt},
                                         PolicyCase{0x82, U'é', U'é', U'é', U'é'},
                                         PolicyCase{0x9B, U'¢', U'¢', U'¢', U'¢'},
                                         PolicyCase{0xFF, U' ', U'\u00A0', U'\u00A0', U'\u00A0'}),
                         [](const testing::TestParamInfo<PolicyCase>& param_info) {
                           // Two digits for every byte keep the names distinct and alphanumeric,
                           // such as Byte0A.
                           return "Byte" + HexDigits(param_info.param.byte, 2);
                         });

// Covers 0 to 1Fh, 7Fh and 80h to 9Fh. U+00A0, the character of byte FFh, is just outside.
bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

TEST(HostPolicy, NoUseLetsOtherControlCharactersThrough) {
  // Runs parallel to uses below: the entry at an index belongs to the use at the same index, so
  // the two must be changed together.
  const std::set<char32_t> kept[] = {{}, {U'\t'}, {U'\t', U'\r', U'\n', U'\f'}, {}};
  const HostUse uses[] = {HostUse::Screen, HostUse::Text, HostUse::Print, HostUse::FileName};
  for (size_t u = 0; u < std::size(uses); ++u) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::optional<char32_t> c = HostCharacter(static_cast<uint8_t>(byte), uses[u]);
      // A refused byte is empty and passes. The check goes one way only: that the kept characters
      // do come through is shown by the Policy table.
      if (c && IsControlCharacter(*c)) {
        EXPECT_TRUE(kept[u].contains(*c)) << u << ' ' << byte;
      }
    }
  }
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(ScreenGlyph(static_cast<uint8_t>(byte)),
              HostCharacter(static_cast<uint8_t>(byte), HostUse::Screen));
}

struct HostTextCase {
  const char* name;
  std::string cp437;
  HostUse use;
  // Empty when the text as a whole is refused: one unusable byte in a file name is enough, and no
  // partial name comes back.
  std::optional<std::string> host;
};

void PrintTo(const HostTextCase& c, std::ostream* out) { *out << c.name; }

class HostTexts : public testing::TestWithParam<HostTextCase> {};

TEST_P(HostTexts, AreUtf8ForTheirUse) {
  EXPECT_EQ(HostText(GetParam().cp437, GetParam().use), GetParam().host);
}

// HostCharacter keeps 0Dh for Print, so joining CR LF into one line feed is done by HostText,
// which sees both bytes; the lone CR after the form feed stays. An escape byte turns into an
// arrow, so "[2J" reaches the host as plain text.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostTexts,
    testing::Values(
        HostTextCase{"CommandWithEscape", "echo \x1B[2J caf\x82\t!", HostUse::Text,
                     "echo \xE2\x86\x90[2J caf\xC3\xA9\t!"},
        HostTextCase{"CommandWithNul", std::string("a\0b", 3), HostUse::Text, "a b"},
        HostTextCase{"CommandLineEnd", "a\r\nb", HostUse::Text,
                     "a\xE2\x99\xAA\xE2\x97\x99"
                     "b"},
        HostTextCase{"PrintedLines", "one\r\ntwo\r\n\x0C\r", HostUse::Print, "one\ntwo\n\x0C\r"},
        HostTextCase{"FileName", "caf\x82.txt", HostUse::FileName, "caf\xC3\xA9.txt"},
        HostTextCase{"FileNameWithControl",
                     "a\x1B"
                     "b",
                     HostUse::FileName, std::nullopt},
        HostTextCase{"FileNameWithTab", "a\tb", HostUse::FileName, std::nullopt},
        HostTextCase{"Screen", std::string("\0\x09\xFF", 3), HostUse::Screen, " \xE2\x97\x8B "}),
    [](const testing::TestParamInfo<HostTextCase>& param_info) { return param_info.param.name; });

// ---- binary data -------------------------------------------------------

struct HexCase {
  uint64_t value;
  // A minimum, not a limit: 0x12345 with 4 digits gives all five, while 0xAB with 10 is padded to
  // 000000 00AB without the gap.
  int digits;
  const char* text;
};

TEST(Hex, PadsToTheDigitsAskedAndWidensForMore) {
  const HexCase cases[] = {
      {0x2EC, 4, "02ECh"},
      {0x1A, 2, "1Ah"},
      {0, 1, "0h"},
      {0, 4, "0000h"},
      {0xF, 1, "Fh"},
      {0x12345, 4, "12345h"},
      {0xABCDEF01, 2, "ABCDEF01h"},
      {0xAB, 10, "00000000ABh"},
      {0xFFFFFFFFFFFFFFFF, 4, "FFFFFFFFFFFFFFFFh"},
      {uint64_t{1} << 32, 1, "100000000h"},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(Hex(c.value, c.digits), c.text) << c.value;
    // Ties the two functions together: Hex is HexDigits with an "h" behind it, for the same
    // padding.
    EXPECT_EQ(HexDigits(c.value, c.digits) + "h", c.text) << c.value;
  }
}

TEST(Hex, AppendsAfterWhatIsThere) {
  std::string out = "attr ";
  AppendHexDigits(out, 0x1F, 2);
  // The 7 needs its leading zero: without it the two bytes would run together as 1F7.
  AppendHexDigits(out, 0x7, 2);
  EXPECT_EQ(out, "attr 1F07");
}

TEST(Words, AreLowByteFirst) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0xCD, 0xAB, 0xFF};
  // Odd indexes are allowed: index 1 takes 12h as the low byte and CDh as the high one. Index 3 is
  // the last that fits in five bytes, since the word also reads index 4.
  const std::pair<size_t, uint16_t> cases[] = {{0, 0x1234}, {1, 0xCD12}, {2, 0xABCD}, {3, 0xFFAB}};
  for (const auto& [index, word] : cases) EXPECT_EQ(WordAt(bytes, index), word) << index;
}

struct SetWordCase {
  size_t index;
  uint16_t word;
  std::vector<uint8_t> bytes;  // after, in a buffer of 55h
};

TEST(Words, SetTwoBytesAndNoOthers) {
  const SetWordCase cases[] = {
      {0, 0x1234, {0x34, 0x12, 0x55, 0x55, 0x55}},
      {1, 0xFF00, {0x55, 0x00, 0xFF, 0x55, 0x55}},
      {3, 0x00FF, {0x55, 0x55, 0x55, 0xFF, 0x00}},
  };
  for (const SetWordCase& c : cases) {
    // The filler 55h occurs in none of the words written, so a byte changed outside the two, or
    // one left unwritten, shows up.
    std::vector<uint8_t> bytes(5, 0x55);
    SetWordAt(bytes, c.index, c.word);
    EXPECT_EQ(bytes, c.bytes) << c.index;
  }
}

TEST(Json, StringsEscapeWhatWouldEndThemOrTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\DOS", R"("C:\\DOS")"},
      {"a\nb\tc", R"("a\u000Ab\u0009c")"},
      {std::string("\0\x1B\x1F", 3), R"("\u0000\u001B\u001F")"},
      {"\x7F caf\xC3\xA9 \xE2\x99\xAA", "\"\x7F caf\xC3\xA9 \xE2\x99\xAA\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << json;
}

TEST(Json, ScriptStringsAlsoEscapeWhatWouldEndTheScript) {
  // With < and > escaped, no "</script>" can appear inside the string, and a JSON parser still
  // reads the same text. Unlike JsonString, this one escapes 7Fh as well. The last row ends in E2
  // 80, the start of U+2028 without its third byte: it has to be copied, not taken for the
  // separator.
  const std::pair<std::string, std::string> cases[] = {
      {"plain \"text\"", R"("plain \"text\"")"},
      {"</script><b>&amp;", R"("\u003C/script\u003E\u003Cb\u003E\u0026amp;")"},
      {"a\nb", R"("a\u000Ab")"},
      {"\x7F", R"("\u007F")"},
      // U+2028 and U+2029; other three-byte characters stay as they are.
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA6", "\"\\u2028|\\u2029|\xE2\x80\xA6\""},
      {"caf\xC3\xA9 \xE2\x80", "\"caf\xC3\xA9 \xE2\x80\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(ScriptJsonString(text), json) << json;
}

}  // namespace
}  // namespace tildoc::text
