// Find, continue and the anchor jump: the prompt over the footer, case
// folding, the two passes of the line scan and where the view lands.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/run.h"
#include "pc/script.h"
#include "scenario.h"
#include "text/binary.h"
#include "text/compiler.h"

namespace tildoc::test {
namespace {

// The search field holds preset before the start, and search_length says
// how long it is when length is given.
Setup PresetSearch(const std::string& preset, std::optional<uint16_t> length = {}) {
  return [fill = Preset(layout::search_field, preset), length](pc::Pc& machine) {
    fill(machine);
    if (!length) return;
    text::SetWordAt(std::span(machine.segment(), 0x10000), layout::search_length.offset, *length);
  };
}

uint16_t ColumnOffset(const RunResult& screen) { return screen.Word(layout::column_offset.offset); }
uint16_t SearchLength(const RunResult& screen) { return screen.Word(layout::search_length.offset); }
std::string SearchText(const RunResult& screen) {
  std::string cells = FieldCells(screen, layout::search_field);
  return cells.substr(0, cells.find('\0'));
}

// Twelve lines "a0" to "a11"; tests replace some of them.
std::string Lines(std::initializer_list<std::pair<int, std::string>> replaced, int count = 12) {
  std::vector<std::string> lines;
  TILDOC_GCC_BUG_105329_BEGIN
  for (int i = 0; i < count; ++i) lines.push_back("a" + std::to_string(i));
  TILDOC_GCC_BUG_105329_END
  for (const auto& [index, text] : replaced) lines[static_cast<size_t>(index)] = text;
  std::string document;
  for (const std::string& line : lines) document += line + "\n";
  return document;
}

TEST(FindPrompt, IsTeletypedOverTheFooterRowAndEditsTheSearchField) {
  // A mark in the footer's last cell shows that the prompt leaves column 79.
  RunResult screen = View("text\n", "F", [](pc::Pc& machine) {
    machine.segment()[layout::footer_text.offset + 79] = '#';
  });
  EXPECT_EQ(screen.FullRow(24), "Enter string:" + std::string(66, ' ') + "#");
  for (int column = 0; column < 15; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x70);
  for (int column = 15; column < 78; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x71);
  EXPECT_EQ(screen.Attribute(24, 78), 0x70);
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 15);
}

TEST(FindPrompt, EscAndAnEmptyTextRedrawTheViewUnchanged) {
  for (const char* keys : {"N \"3\" Enter F \"a7\" Esc", "N \"3\" Enter F Enter"}) {
    RunResult screen = View(Lines({}), keys);
    EXPECT_EQ(Top(screen), 2) << keys;
    EXPECT_EQ(screen.Row(1), "a2") << keys;
    EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=") << keys;
    EXPECT_EQ(SearchLength(screen), 0) << keys;
  }
}

struct FoldCase {
  const char* name;
  const char* typed;
  int line;  // -1: not found
};
void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class CaseFolding : public ::testing::TestWithParam<FoldCase> {};

// Only A to Z fold: the other pairs 20h apart stay distinct.
TEST_P(CaseFolding, FindsTheSamePlacesForAnyCaseOfTheLetters) {
  const FoldCase& c = GetParam();
  std::string document =
      Lines({{3, "x[y"}, {4, "x{y"}, {5, "x@y"}, {6, "x`y"}, {8, "Hello World"}});
  RunResult screen = View(document, std::string("F \"") + c.typed + "\" Enter");
  EXPECT_EQ(Top(screen), c.line < 0 ? 0 : c.line);
  EXPECT_EQ(screen.Position().substr(0, 8),
            "Row=000" + std::to_string(c.line < 0 ? 1 : c.line + 1));
}

INSTANTIATE_TEST_SUITE_P(Letters, CaseFolding,
                         ::testing::Values(FoldCase{"Lower", "hello", 8},
                                           FoldCase{"Upper", "HELLO", 8},
                                           FoldCase{"Mixed", "hElLo wORLD", 8},
                                           FoldCase{"Bracket", "x[", 3}, FoldCase{"Brace", "x{", 4},
                                           FoldCase{"At", "x@", 5}, FoldCase{"Backquote", "x`", 6},
                                           FoldCase{"Absent", "hellp", -1}),
                         [](const ::testing::TestParamInfo<FoldCase>& c) { return c.param.name; });

TEST(Find, UpperCasesTheTextInTheFieldItself) {
  RunResult screen = View(Lines({{5, "a [b] c"}}), "F \"[b] c\" Enter F");
  EXPECT_EQ(SearchText(screen), "[B] C");
  EXPECT_EQ(SearchLength(screen), 5);
  EXPECT_EQ(screen.FullRow(24).substr(15, 6), "[B] C ");
  EXPECT_EQ(screen.Attribute(24, 15), 0x70);
}

TEST(Find, HighBytesMatchOnlyThemselves) {
  // "caf" and e-acute (82h) folds to "CAF" and 82h, which is not E-acute (90h).
  std::string document = Lines({{3, "CAF\xC3\x89"}, {6, "caf\xC3\xA9"}});
  RunResult screen = View(document, "F Enter", PresetSearch("caf\x82"));
  EXPECT_EQ(Top(screen), 6);
  EXPECT_EQ(SearchText(screen), "CAF\x82");
  EXPECT_EQ(Top(View(document, "F Enter", PresetSearch("caf\x90"))), 3);
}

TEST(Find, FindsTheTopLinePastItsFirstByteWithoutMovingTheView) {
  // The view starts at line 5, which holds the text past its first byte.
  std::string document = Lines({{5, "xneedle"}, {8, "needle"}});
  RunResult screen = View(document, "N \"6\" Enter F \"needle\" Enter");
  EXPECT_EQ(Top(screen), 5);
  EXPECT_EQ(screen.Row(1), "xneedle");
  RunResult again = View(document, "N \"6\" Enter F \"needle\" Enter F Enter");
  EXPECT_EQ(Top(again), 5);
  RunResult next = View(document, "N \"6\" Enter F \"needle\" Enter C");
  EXPECT_EQ(Top(next), 8);
  EXPECT_EQ(next.Row(1), "needle");
}

TEST(Find, SetsColumnOffsetToZeroAndDoesNotScrollAMatchIntoView) {
  std::string line = std::string(90, '.') + "target";
  RunResult screen = View(Lines({{0, "a0"}, {4, line}}), "Right F \"target\" Enter");
  EXPECT_EQ(Top(screen), 4);
  EXPECT_EQ(ColumnOffset(screen), 0);
  EXPECT_EQ(screen.Row(1), std::string(80, '.'));
  EXPECT_EQ(screen.Position(), "Row=0005,Col=001");
}

TEST(Find, MatchesPastColumnOffsetInTheTopLine) {
  // After Right the first pass starts at byte 21 of line 0.
  std::string line = std::string(30, '.') + "target";
  RunResult screen = View(Lines({{0, line}, {7, "target"}}), "Right F \"target\" Enter");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(ColumnOffset(screen), 0);
  std::string early = std::string(10, '.') + "target";
  RunResult wrapped = View(Lines({{0, early}, {7, "target"}}), "Right F \"target\" Enter");
  EXPECT_EQ(Top(wrapped), 7);
}

TEST(Find, AStartPastTheEndOfAShortTopLineGoesOnWithTheNextLines) {
  RunResult screen = View(Lines({{0, "ab"}, {3, "ab"}}), "Right F \"ab\" Enter");
  EXPECT_EQ(Top(screen), 3);
}

TEST(Find, AMatchAtByteZeroOfTheTopLineIsFoundLastAfterEveryOtherLine) {
  // Only occurrence: the wrap-around pass finds the top line itself, and the
  // column offset that Right set goes back to 0.
  RunResult only = View(Lines({{4, "pin here"}}), "N \"5\" Enter Right F \"pin\" Enter");
  EXPECT_EQ(Top(only), 4);
  EXPECT_EQ(ColumnOffset(only), 0);
  EXPECT_EQ(only.Row(1), "pin here");
  // Any other line holding it comes first, before and after the top line alike.
  RunResult before = View(Lines({{1, "xpin"}, {4, "pin here"}}), "N \"5\" Enter F \"pin\" Enter");
  EXPECT_EQ(Top(before), 1);
  RunResult after = View(Lines({{4, "pin here"}, {9, "xpin"}}), "N \"5\" Enter F \"pin\" Enter");
  EXPECT_EQ(Top(after), 9);
}

TEST(Find, WrapsToLineZero) {
  RunResult screen = View(Lines({{0, "first words"}}), "N \"9\" Enter F \"words\" Enter");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "first words");
}

TEST(Find, AMatchInTheLastLineLeavesAPageOfOneLine) {
  RunResult screen = View(NumberedLines(40), "F \"line 40\" Enter");
  EXPECT_EQ(Top(screen), 39);
  EXPECT_EQ(screen.Row(1), "Line 40");
  EXPECT_EQ(screen.Row(2), "");
  EXPECT_EQ(screen.Position(), "Row=0040,Col=001");
}

TEST(Find, RetriesAFailedAttemptFromItsNextByte) {
  RunResult screen = View(Lines({{6, "xaaab"}}), "F \"aab\" Enter");
  EXPECT_EQ(Top(screen), 6);
}

// A text that overlaps itself: after a failed byte the search goes on with the
// longest part of the text that still matches, and reads no byte twice.
struct OverlapCase {
  const char* name;
  const char* line;
  const char* typed;
  bool found;
};
void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class Overlaps : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(Overlaps, FindTheTextWhereverItStarts) {
  const OverlapCase& overlap = GetParam();
  RunResult screen =
      View(Lines({{6, overlap.line}}), std::string("F \"") + overlap.typed + "\" Enter");
  EXPECT_EQ(Top(screen), overlap.found ? 6 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Overlaps,
    ::testing::Values(OverlapCase{"RunOfOneLetter", "aaaaaaab", "aaab", true},
                      OverlapCase{"RunWithoutItsEnd", "aaaaaaa", "aaab", false},
                      OverlapCase{"RepeatedPair", "abababc", "ababc", true},
                      OverlapCase{"BorderOfThree", "abcabcabd", "abcabd", true},
                      OverlapCase{"BorderWithoutItsEnd", "abcabcab", "abcabd", false},
                      OverlapCase{"FallsBackTwice", "aabaabaaab", "aabaaab", true},
                      OverlapCase{"FallsBackToNothing", "abacabab", "abab", true},
                      OverlapCase{"MixedCase", "xAbAbAbC", "ababc", true},
                      OverlapCase{"AtTheLineEnd", "bbbbab", "bab", true},
                      OverlapCase{"CutByTheLineEnd", "bbbba", "bab", false}),
    [](const ::testing::TestParamInfo<OverlapCase>& c) { return c.param.name; });

// Every search of a generated document lands where a plain scan of the folded
// lines says: from byte 1 of the top line, the following lines, then line 0.
TEST(Find, LandsWhereAPlainScanOfTheLinesDoes) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  const char letters[] = "aAbB";
  std::vector<std::string> lines;
  std::string document;
  for (int i = 0; i < 40; ++i) {
    std::string line;
    for (uint32_t n = next(24); n > 0; --n) line += letters[next(4)];
    lines.push_back(line);
    document += line + "\n";
  }
  auto fold = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (int round = 0; round < 16; ++round) {
    std::string typed;
    for (uint32_t n = 1 + next(6); n > 0; --n) typed += letters[next(4)];
    const std::string wanted = fold(typed);
    int expected = 0;
    bool found = false;
    for (size_t line = 0; line <= lines.size() && !found; ++line) {
      const std::string text = fold(lines[line % lines.size()]);
      const size_t from = line == 0 ? 1 : 0;
      if (from <= text.size() && text.find(wanted, from) != std::string::npos) {
        expected = static_cast<int>(line % lines.size());
        found = true;
      }
    }
    RunResult screen = View(document, "F \"" + typed + "\" Enter");
    EXPECT_EQ(Top(screen), expected) << typed;
  }
}

TEST(Find, NeverMatchesAcrossALineEnd) {
  RunResult screen = View(Lines({{6, "xab"}, {7, "cd"}}), "N \"3\" Enter F \"abcd\" Enter");
  EXPECT_EQ(Top(screen), 2);
  RunResult split = View(Lines({{6, "xab"}, {7, "cd"}}), "N \"3\" Enter F \"b c\" Enter");
  EXPECT_EQ(Top(split), 2);
}

TEST(Find, SeesTheRawBytesOfTheMarkup) {
  std::string document = Lines({{3, "red~4Eapple"}, {5, "a ~~ b"}});
  EXPECT_EQ(Top(View(document, "F \"~4e\" Enter")), 3);
  EXPECT_EQ(Top(View(document, "F \"~~\" Enter")), 5);
  // The colour code's bytes lie between the words.
  RunResult split = View(document, "N \"2\" Enter F \"redapple\" Enter");
  EXPECT_EQ(Top(split), 1);
}

TEST(Find, ATextOfSixtyThreeCharactersSearchesNothing) {
  // The earlier search left search_length 2; a full field keeps it and is not folded.
  std::string full(63, 'x');
  std::string document = Lines({{9, full}});
  RunResult screen = View(document, "F \"a3\" Enter F Home \"" + full + "\" Enter");
  EXPECT_EQ(Top(screen), 3);
  EXPECT_EQ(SearchLength(screen), 2);
  EXPECT_EQ(SearchText(screen).substr(0, 63), full);
  EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=");
}

TEST(Find, ATextOfSixtyTwoCharactersIsSearched) {
  std::string text(62, 'x');
  RunResult screen = View(Lines({{9, "." + text}}), "F \"" + text + "\" Enter");
  EXPECT_EQ(Top(screen), 9);
  EXPECT_EQ(SearchLength(screen), 62);
  EXPECT_EQ(SearchText(screen), std::string(62, 'X'));
}

TEST(Continue, StartsWithTheLineAfterTheTopLineAndWraps) {
  std::string document = Lines({{2, "mark"}, {6, "mark"}, {10, "xmark"}});
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter")), 2);
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter C")), 6);
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter C C")), 10);
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter C C C")), 2);
  // A line holding the text at byte 0 is found by Continue as by the first pass.
  EXPECT_EQ(Top(View(document, "N \"7\" Enter F \"mark\" Enter")), 10);
}

TEST(Continue, UsesTheFieldAsItIsNowForSearchLengthCells) {
  // After Esc the field is empty but search_length stays: NUL cells match nothing.
  std::string document = Lines({{2, "mark"}, {6, "mark"}});
  RunResult screen = View(document, "F \"mark\" Enter F Esc C");
  EXPECT_EQ(SearchLength(screen), 4);
  EXPECT_EQ(SearchText(screen), "");
  EXPECT_EQ(Top(screen), 2);
  EXPECT_EQ(screen.Row(1), "mark");
}

TEST(Continue, BeforeAnySearchFindsNothingInADocumentWithoutNulBytes) {
  RunResult screen = View(Lines({}), "N \"4\" Enter C");
  EXPECT_EQ(SearchLength(screen), 0);
  EXPECT_EQ(Top(screen), 3);
  EXPECT_EQ(screen.Row(1), "a3");
  EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=");
}

TEST(Continue, AnEmptyTextStillComparesTheFirstCell) {
  // search_length 0 compares cell 0 alone, a NUL, which a NUL byte in the text matches.
  std::string document = Lines({{7, std::string("x\0y", 3)}});
  EXPECT_EQ(Top(View(document, "C")), 7);
}

TEST(Find, ALineStartPastTheLastLineWrapsToTestEveryLine) {
  // Go to line_count puts top_line one past the last line; the first pass is then empty.
  std::string document = Lines({{11, "end mark"}});
  EXPECT_EQ(Top(View(document, "N \"13\" Enter F \"mark\" Enter")), 11);
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter N \"13\" Enter C")), 11);
  EXPECT_EQ(Top(View(document, "F \"mark\" Enter N \"12\" Enter C")), 11);
}

TEST(Find, NeverScansTheLineTable) {
  // The LineTable follows the text: its first entry, the document's start, is
  // the bytes "h" 17h. Only a scan of the table as a line could find that text.
  RunResult screen = View(Lines({}), "N \"13\" Enter F Enter", PresetSearch("H\x17"));
  EXPECT_EQ(SearchLength(screen), 2);
  EXPECT_EQ(Top(screen), 12);
  EXPECT_EQ(Top(View(Lines({}), "N \"13\" Enter C", PresetSearch("H\x17", 2))), 12);
  EXPECT_EQ(Top(View(Lines({}), "N \"12\" Enter C", PresetSearch("H\x17", 2))), 11);
}

TEST(SearchCommand, SearchesFromTheLineAfterTheCommandsTopLine) {
  // The command's own line holds the text too, but the search starts a line down.
  RunResult screen = View(Lines({{0, "~/{target}"}, {5, "the target"}}), "");
  EXPECT_EQ(Top(screen), 5);
  EXPECT_EQ(SearchText(screen), "TARGET");
  EXPECT_EQ(SearchLength(screen), 6);
}

TEST(SearchCommand, EmptyBracesSearchForNothingAndKeepTheStepDown) {
  RunResult screen = View(Lines({{0, "~/{}"}}), "");
  EXPECT_EQ(SearchLength(screen), 0);
  EXPECT_EQ(Top(screen), 1);
  EXPECT_EQ(screen.Row(1), "a1");
}

// Anchors: "~#" and a digit, hidden on screen.
const std::string anchors = Lines({{1, "a ~#1 first"},
                                   {3, "~#1second"},
                                   {4, "c ~#2 other"},
                                   {6, "dd ~#1 third"},
                                   {8, "~~#1 literal"},
                                   {9, "~#~#1 late"},
                                   {10, "end ~#"}});

struct AnchorCase {
  const char* name;
  const char* keys;
  int top_line;
  int column_offset;
};
void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, JumpToTheNextAnchorWithTheKeysDigit) {
  const AnchorCase& c = GetParam();
  RunResult screen = View(anchors, c.keys);
  EXPECT_EQ(Top(screen), c.top_line);
  EXPECT_EQ(ColumnOffset(screen), c.column_offset);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Anchors,
    ::testing::Values(AnchorCase{"First", "F1", 1, 2}, AnchorCase{"Second", "F1 F1", 3, 0},
                      AnchorCase{"Third", "F1 F1 F1", 6, 3},
                      // Tilde, "#", tilde, "#", "1": the second tilde starts the anchor.
                      AnchorCase{"TildeHashTildeHash", "F1 F1 F1 F1", 9, 2},
                      AnchorCase{"WrapsToTheFirst", "F1 F1 F1 F1 F1", 1, 2},
                      AnchorCase{"OtherDigit", "F2", 4, 2},
                      AnchorCase{"OtherDigitAgainStays", "F2 F2", 4, 2},
                      AnchorCase{"NoSuchAnchor", "F3", 0, 0},
                      AnchorCase{"FromLowerDown", "N \"5\" Enter F1", 6, 3},
                      AnchorCase{"KeepsColumnOffsetWhenNotFound", "Right F3", 0, 20}),
    [](const ::testing::TestParamInfo<AnchorCase>& c) { return c.param.name; });

TEST(AnchorJump, ShowsTheLineFromTheTildeAndColumnPlusOne) {
  RunResult screen = View(anchors, "F1 F1 F1");
  EXPECT_EQ(screen.Row(1), " third");
  EXPECT_EQ(screen.Position(), "Row=0007,Col=004");
}

TEST(AnchorJump, F10LooksForTheDigitZero) {
  RunResult screen = View(Lines({{2, "~#9 nine"}, {5, "zero ~#0"}}), "F10");
  EXPECT_EQ(Top(screen), 5);
  EXPECT_EQ(ColumnOffset(screen), 5);
  EXPECT_EQ(Top(View(Lines({{2, "~#9 nine"}, {5, "zero ~#0"}}), "F9")), 2);
}

TEST(AnchorJump, AnAnchorAtByteZeroOfLineZeroIsReachedFromAnywhere) {
  std::string document = "~#5top\n" + NumberedLines(60);
  for (const char* keys : {"F5", "PgDn F5", "End F5", "N \"61\" Enter F5", "N \"62\" Enter F5"}) {
    RunResult screen = View(document, keys);
    EXPECT_EQ(Top(screen), 0) << keys;
    EXPECT_EQ(ColumnOffset(screen), 0) << keys;
    EXPECT_EQ(screen.Row(1), "top") << keys;
  }
}

TEST(AnchorJump, AnAnchorAtByteZeroOfTheTopLineComesAfterEveryOtherLine) {
  std::string document = Lines({{3, "~#4 here"}, {7, "~#4 there"}});
  EXPECT_EQ(Top(View(document, "N \"4\" Enter F4")), 7);
  std::string only = Lines({{3, "~#4 here"}});
  RunResult screen = View(only, "N \"4\" Enter Right F4");
  EXPECT_EQ(Top(screen), 3);
  EXPECT_EQ(ColumnOffset(screen), 0);
}

// The prompts mid-edit and after, in one document: the fixture checks that
// the DOS program's screen, cursor and fields agree with the host core's.
struct RealModeCase {
  const char* name;
  const char* keys;
};
void PrintTo(const RealModeCase& c, std::ostream* out) { *out << c.name; }

class PromptsOnTheDosProgram : public ::testing::TestWithParam<RealModeCase> {};

TEST_P(PromptsOnTheDosProgram, AgreeWithTheHostCore) {
  View(Lines({{3, "~#1 one ~~#1"}, {5, "Find me"}, {9, "~#~#1 and find"}}, 40), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptsOnTheDosProgram,
    ::testing::Values(RealModeCase{"FindPromptOpen", "F"},
                      RealModeCase{"Typing", "F \"fiNd\" Left Right Right \"x\""},
                      RealModeCase{"InsertDelBackspace",
                                   "F \"abcd\" Left Left Ins \"z\" Del Backspace"},
                      RealModeCase{"HomeKeepsTheCaret", "F \"abc\" Home \"d\""},
                      RealModeCase{"Find", "F \"find\" Enter"},
                      RealModeCase{"FindAndContinue", "F \"find\" Enter C C"},
                      RealModeCase{"FindPromptAgain", "F \"find\" Enter F"},
                      RealModeCase{"EscEmpties", "F \"find\" Esc C"},
                      RealModeCase{"Anchors", "F1 F1 F1"}, RealModeCase{"AnchorColumn", "F1 F1"},
                      RealModeCase{"GoTo", "Right N \" 12\" Enter"},
                      RealModeCase{"GoToLineCount", "N \"41\" Enter C"},
                      RealModeCase{"GoToRefused", "N \"1x\" Enter N"},
                      RealModeCase{"GoToKeypad", "N Kp2 Kp4 Kp9 Kp6 Kp0 Kp3 Enter"}),
    [](const ::testing::TestParamInfo<RealModeCase>& c) { return c.param.name; });

}  // namespace
}  // namespace tildoc::test
