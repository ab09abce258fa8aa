// tildoc check: each diagnostic at its place in a small document, the
// summary, the exit codes and JSON of the command, and the same checks in
// tildoc build (warnings, --strict, --quiet, the output's DOS name).
#include "convert/check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "author/loop_finder.h"
#include "convert/build.h"
#include "convert/unicode_tables.h"
#include "convert_support.h"
#include "file_text.h"
#include "temporary_directory.h"
#include "text/cp437.h"
#include "tildoc_command.h"

namespace tildoc::convert {
namespace {

using test::AsBytes;
using test::Places;

// The two build options the cases vary. As a plain aggregate it lets a case write {.replace =
// true} and leave the other false.
struct Options {
  bool cp437 = false;
  bool replace = false;
};

// No loop finder is passed here, so a case such as "~/3" with its mark close by can expect no
// diagnostic at all, while LoopCheck flags that kind of document.
CheckResult Check(std::string_view text, Options options = {}) {
  BuildOptions build;
  build.cp437 = options.cp437;
  build.replace = options.replace;
  return CheckDocument(AsBytes(text), build);
}

// The expected places are complete and in order, so an extra diagnostic fails a case too. An empty
// first_message_part skips the message check. The text is a std::string because a case may hold
// NUL bytes.
struct DiagnosticCase {
  const char* name;
  std::string text;
  Options options;
  std::vector<std::string> places;
  std::string first_message_part;  // what the first diagnostic must say
};

void PrintTo(const DiagnosticCase& c, std::ostream* out) { *out << c.name; }

class Diagnostics : public testing::TestWithParam<DiagnosticCase> {};

TEST_P(Diagnostics, ReportsEachAtItsPlace) {
  const CheckResult result = Check(GetParam().text, GetParam().options);
  EXPECT_EQ(Places(result), GetParam().places);
  // EXPECT_EQ lets the test go on after a mismatch, so the list may be empty here and must be
  // tested before its first element is read.
  if (!GetParam().first_message_part.empty() && !result.diagnostics.empty()) {
    EXPECT_NE(result.diagnostics[0].message.find(GetParam().first_message_part), std::string::npos)
        << result.diagnostics[0].message;
  }
}

// In LongTitle, 85 x's and "yz" make 87 bytes. The title row shows 80, so the 7 bytes cut are the
// last five x's and "yz".
const std::string x85(85, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, Diagnostics,
    testing::Values(
        // The text's characters.
        DiagnosticCase{"NoCp437Form",
                       "ab\u4E2D\n",
                       {},
                       {"1:3 error [no-cp437-form]"},
                       "U+4E2D has no code page 437 form"},
        DiagnosticCase{"EveryCharacterWithItsSuggestion",
                       "\u201Cq\u201D \u2013 \u20AC\n",
                       {},
                       {"1:1 error [no-cp437-form]", "1:3 error [no-cp437-form]",
                        "1:5 error [no-cp437-form]", "1:7 error [no-cp437-form]"},
                       "left double quotation mark has no code page 437 form; write '\"'"},
        DiagnosticCase{"ColumnsCountCharacters",
                       "\u00e9\u00e9\t\u2026\n",
                       {},
                       {"1:4 error [no-cp437-form]"},
                       "write '...'"},
        DiagnosticCase{"ComposedBeforeConversion",
                       "cafe\u0301 nai\u0308ve \u0131\n",
                       {},
                       {"1:14 error [no-cp437-form]"},
                       "U+0131 latin small letter dotless i has no code page 437 form; write 'i'"},
        DiagnosticCase{"AngstromSignIsTheLetter", "\u212B\n", {}, {}, ""},
        DiagnosticCase{"ReplacedWithNotes",
                       "\u201Cq\u201D\u00A0\u2009\u00AD\n",
                       {.replace = true},
                       {"1:1 note [replaced]", "1:3 note [replaced]", "1:5 note [replaced]",
                        "1:6 note [replaced]"},
                       "wrote '\"' for U+201C"},
        DiagnosticCase{"InvalidUtf8NamesTheFirstByteAndCountsTheRest",
                       "ok\n\xE9t\xE9\n",
                       {},
                       {"2:1 error [invalid-utf-8]"},
                       "byte E9h is not valid UTF-8 (nor are 1 more after it)"},
        DiagnosticCase{"Utf16ByteOrderMark",
                       std::string("\xFF\xFE"
                                   "a\0\n\0",
                                   6),
                       {},
                       {"1:1 error [utf-16]"},
                       "save the file as UTF-8"},
        DiagnosticCase{"Cp437ForUtf8",
                       "plain\ncaf\xC3\xA9\n",
                       {.cp437 = true},
                       {"2:4 warning [cp437-utf-8]"},
                       "with --cp437 each of their bytes shows"},
        DiagnosticCase{"Cp437ThatIsNoUtf8", "\xC9\xCD\xBB caf\xC3\xA9\n", {.cp437 = true}, {}, ""},
        DiagnosticCase{
            "TooBigSaysHowMuchToCut",
            std::string(59539, 'x') + "\n",
            {},
            {"1:1 error [too-big]", "1:1 note [wide-line]"},
            "take 59 545 bytes, and 59 544 fit in the 64 KB segment; cut at least 1 byte"},
        DiagnosticCase{"TooBigAtTheLineWhereItStopsFitting",
                       std::string(14885, '\n') + "abc\n",
                       {},
                       {"14886:1 error [too-big]"},
                       "cut at least 5 bytes"},
        // Escapes.
        DiagnosticCase{"StrayTilde",
                       "a~x and ~~ and ~{\n",
                       {},
                       {"1:2 warning [stray-tilde]"},
                       "a tilde before 'x' begins no markup"},
        DiagnosticCase{
            "TildeAtTheLineEnd", "a~\n", {}, {"1:2 warning [stray-tilde]"}, "at the end of a line"},
        DiagnosticCase{"LoneDigit",
                       "~4x ~4E ok\n",
                       {},
                       {"1:1 warning [lone-digit]"},
                       "'~4' is no colour code"},
        // Commands.
        DiagnosticCase{"UnknownCommand",
                       "~/K\n",
                       {},
                       {"1:1 warning [unknown-command]"},
                       "the commands are ~/S ~/B ~/Z ~/W ~/P ~/R ~/D ~/U ~/O ~/N ~/H ~/F ~/{ "
                       "~/0-~/9 ~/T ~/Q ~/X"},
        DiagnosticCase{"LowerCaseCommand",
                       "ab ~/s\n",
                       {},
                       {"1:4 warning [unknown-command]"},
                       "did you mean '~/S'?"},
        DiagnosticCase{"CommandLetterAtTheLineEnd",
                       "~/\n",
                       {},
                       {"1:1 warning [unknown-command]"},
                       "at the end of a line"},
        DiagnosticCase{"UnclosedBrace",
                       "~/H{Title\n",
                       {},
                       {"1:1 warning [unclosed-brace]"},
                       "'~/H{Title' has no closing brace"},
        DiagnosticCase{"LongTitle",
                       "~/H{" + x85 + "yz}\n",
                       {},
                       {"1:1 warning [too-long]", "1:1 note [raw-tail]"},
                       "87 bytes, and the title row shows 80: 'xxxxxyz' is cut"},
        DiagnosticCase{"LongHelp",
                       "~/F{" + std::string(63, 'h') + "ij}\n",
                       {},
                       {"1:1 warning [too-long]", "1:1 note [raw-tail]"},
                       "65 bytes, and the key help holds 63: 'ij' is cut"},
        DiagnosticCase{"LongSearch",
                       "~/{" + std::string(63, 's') + "}\n",
                       {},
                       {"1:1 warning [too-long]", "1:1 note [raw-tail]"},
                       "no search runs"},
        DiagnosticCase{
            "LongDosCommand",
            "~/X{" + std::string(123, 'c') + "de}\n",
            {},
            {"1:1 warning [too-long]", "1:1 warning [shell-command]", "1:1 note [raw-tail]"},
            "125 bytes, and DOS takes 123: 'de' is cut"},
        DiagnosticCase{"EmptySearch",
                       "~/{}\n",
                       {},
                       {"1:1 warning [empty-search]"},
                       "searches for the empty text"},
        DiagnosticCase{"ShellCommand",
                       "x ~/X{dir /w}\n",
                       {},
                       {"1:3 warning [shell-command]"},
                       "runs the DOS command 'dir /w': a reader is asked before it runs in a "
                       "terminal, and on DOS it runs unasked"},
        DiagnosticCase{"ShellCommandWithoutArgument",
                       "~/X\n",
                       {},
                       {"1:1 warning [no-argument]"},
                       "runs nothing"},
        DiagnosticCase{"DigitWithoutItsMark",
                       "~/3\n~#4 ~~#3\n",
                       {},
                       {"1:1 warning [no-mark]"},
                       "no '~#3' mark"},
        DiagnosticCase{"DigitWithItsMark", "~/3\nx ~/H{~#3}\n", {}, {}, ""},
        DiagnosticCase{"KeyNamedWithoutItsMark",
                       "~/F{F1=Intro F10=End F11 FF2}\n~#1\n",
                       {},
                       {"1:1 warning [no-mark]", "1:1 note [raw-tail]"},
                       "names F10, and the document has no '~#0' mark"},
        DiagnosticCase{"CommandPastColumn80",
                       std::string(80, 'x') + "~/S\n",
                       {},
                       {"1:81 warning [past-column-80]"},
                       "acts only while the reader has scrolled"},
        DiagnosticCase{"CommandsInsideArgumentsAreText", "~/H{~/K ~x}\n", {}, {}, ""},
        // Notes.
        DiagnosticCase{"WideLine",
                       std::string(81, 'w') + "\n",
                       {},
                       {"1:1 note [wide-line]"},
                       "81 columns wide"},
        DiagnosticCase{"MarkupTakesNoColumn", std::string(80, 'w') + "~1F~#1\n~/1\n", {}, {}, ""},
        DiagnosticCase{"RawTailSideways",
                       "~1F~/H{                A title}\n",
                       {},
                       {"1:4 note [raw-tail]"},
                       "scrolled sideways to Col=21, the line shows what is left of '~/H{"},
        DiagnosticCase{
            "SkipPastTheCommand", "~/H{short}" + std::string(30, ' ') + "x\n", {}, {}, ""},
        // Commands that are text from the line's start and commands from a
        // later byte the view can start at.
        DiagnosticCase{"HiddenFromRight",
                       std::string(19, 'a') + "~~/X{echo hi}\n",
                       {},
                       {"1:21 warning [hidden-command]"},
                       "'~/X{echo hi}' is text read from the line's start, and runs the DOS "
                       "command 'echo hi' when the view starts at byte 20 of the line (Right "
                       "pressed once)"},
        DiagnosticCase{"HiddenAfterTheJump",
                       "~/5 Welcome\nbbbbbbbbbb~#5 anchor\nccccccccc~~/X{echo HIDDEN> "
                       "C:\\PROOF.TXT}\nmore text\n",
                       {},
                       {"3:11 warning [hidden-command]"},
                       "runs the DOS command 'echo HIDDEN> C:\\PROOF.TXT' when the view starts "
                       "at byte 10 of the line, after the jump to mark 5 on line 2"},
        DiagnosticCase{"HiddenOtherLetter",
                       std::string(39, 'a') + "~~/T\n",
                       {},
                       {"1:41 warning [hidden-command]"},
                       "'~/T' is text read from the line's start, and acts as a command when the "
                       "view starts at byte 40 of the line (Right pressed twice)"},
        DiagnosticCase{"HiddenAfterRightFromAMark",
                       std::string(10, 'm') + "~#1\n" + std::string(29, 'a') + "~~/Q\n",
                       {},
                       {"2:31 warning [hidden-command]"},
                       "when the view starts at byte 30 of the line, after the jump to mark 1 on "
                       "line 1 and Right pressed once"},
        DiagnosticCase{"MarkPairedFromInsideItsLine",
                       "~~#5 is a mark for a jump that starts at byte 1\n~~/Q\n",
                       {},
                       {"2:2 warning [hidden-command]"},
                       "when the view starts at byte 1 of the line, after the jump to mark 5 on "
                       "line 1"},
        DiagnosticCase{"DoubledTildeNoViewStartsAt", "a~~/X{x}\n", {}, {}, ""},
        DiagnosticCase{"UnknownLetterFromALaterByte", std::string(19, 'a') + "~~/x\n", {}, {}, ""},
        DiagnosticCase{"PastWhatTheViewReaches",
                       std::string(1100, 'a') + "~~/T\n",
                       {},
                       {"1:1 note [wide-line]"},
                       ""}),
    [](const testing::TestParamInfo<DiagnosticCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Loops are found by running the document on the viewer core.
struct LoopCheckCase {
  const char* name;
  std::string text;
  std::vector<std::string> loops;  // "LINE:COLUMN" of each loop warning
};

void PrintTo(const LoopCheckCase& c, std::ostream* out) { *out << c.name; }

// Unlike Diagnostics, this suite gives CheckDocument a loop finder and compares nothing but the
// places of loop warnings.
class LoopCheck : public testing::TestWithParam<LoopCheckCase> {};

// Numbered lines that push a command or its target off the page: Lines(2) is "filler 1" and
// "filler 2", each with a line end. The default word matches none of the texts the cases search
// for.
std::string Lines(int count, const std::string& word = "filler") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

TEST_P(LoopCheck, FoundByRunningTheDocument) {
  BuildOptions options;
  const CheckResult result = CheckDocument(AsBytes(GetParam().text), options, cli::FindLoops);
  std::vector<std::string> loops;
  for (const Diagnostic& d : result.diagnostics) {
    // Other diagnostics are passed over on purpose: a case with ~/X{dir} also gets a shell-command
    // warning, which is not the subject here.
    if (d.name == "loop") loops.push_back(std::to_string(d.line) + ":" + std::to_string(d.column));
  }
  // On a failure the JSON shows the full set of diagnostics, including those the filter left out.
  EXPECT_EQ(loops, GetParam().loops) << FormatJson("doc", result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopCheck,
    testing::Values(
        LoopCheckCase{"TopOnTheFirstPage", "Top ~/T\n" + Lines(30), {"1:5"}},
        LoopCheckCase{"TopFurtherDown", Lines(30) + "back ~/T\n", {}},
        LoopCheckCase{"ZOnTheFirstPage", "a\n~/Z\n", {"2:1"}},
        LoopCheckCase{"DosCommandOnTheFirstPage", "x\n~/X{dir}\n" + Lines(30), {"2:1"}},
        LoopCheckCase{"DosCommandFurtherDown", Lines(30) + "~/X{dir}\n", {}},
        LoopCheckCase{"DigitWithItsAnchorOnThePage", "a\n~#1 b ~/1\n", {"2:7"}},
        LoopCheckCase{
            "DigitWithItsAnchorFurtherOn", "~/1\n" + Lines(30) + "~#1 here\n" + Lines(30), {}},
        LoopCheckCase{"SearchThatFindsItsOwnPage", "a\n~/{zzz}\nzzz\n", {"2:1"}},
        LoopCheckCase{
            "SearchThatLeavesThePage", "~/{target}\n" + Lines(40) + "target\n" + Lines(40), {}},
        LoopCheckCase{
            "WallsTooClose", Lines(40) + "wall ~/D\nmid\nback ~/U\n" + Lines(40), {"41:6"}},
        LoopCheckCase{
            "WallsApart", Lines(40) + "wall ~/D\n" + Lines(30) + "back ~/U\n" + Lines(40), {}},
        LoopCheckCase{"WaitsAreNoLoop", "~/W slide\n" + Lines(30), {}},
        LoopCheckCase{"StackedWallsPushFarButDoNotLoop",
                      Lines(22) + "wall ~/D\n" + Lines(22) + "wall ~/D\n" + Lines(22) +
                          "wall ~/D\n" + Lines(51),
                      {}},
        // Walls that only a view scrolled sideways meets.
        LoopCheckCase{"HiddenWallsTooClose",
                      Lines(40) + std::string(19, 'w') + "~~/D\nmid\n" + std::string(19, 'u') +
                          "~~/U\n" + Lines(40),
                      {"41:21"}},
        // As many lines with commands that can loop as there are, before the
        // one that does.
        LoopCheckCase{"LoopAfterManyCommandsThatDoNot",
                      Lines(30) + Lines(300, "~/X{dir}") + Lines(40) + "wall ~/D\nmid\nback ~/U\n" +
                          Lines(40),
                      {"371:6"}}),
    [](const testing::TestParamInfo<LoopCheckCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Check, SortsByPlace) {
  // The mark check runs after every line, and still its warning comes first.
  const CheckResult result = Check("~/5 ~x\n\u20AC\n");
  // "~/5" is at column 1 and lacks a "~#5" mark, and the stray tilde follows at column 5. Places
  // keeps the order of the result, so this comparison is what proves the sorting.
  EXPECT_EQ(Places(result),
            (std::vector<std::string>{"1:1 warning [no-mark]", "1:5 warning [stray-tilde]",
                                      "2:1 error [no-cp437-form]"}));
  EXPECT_EQ(result.errors, 1u);
  EXPECT_EQ(result.warnings, 2u);
}

TEST(Check, SummaryCountsAndBytes) {
  // The three warnings are ~x, ~y and the unknown ~/K, and the two errors are the euro signs.
  const CheckResult result = Check("~x ~y\n\u20AC \u20AC\n~/K\n");
  // 3 + 2 + 4 bytes of text... as converted: "~x ~y" CR LF, two spaces' worth
  // of kept bytes, and four LineTable entries.
  EXPECT_EQ(Summary(result),
            "2 errors, 3 warnings; " + std::to_string(result.bytes_used) + " of 59 544 bytes used");
  // The first line takes 7 bytes with CR LF. The second keeps a space and CR LF, 3 bytes, because
  // the euro signs add nothing. The third takes 5. Three lines need four table entries of 2 bytes,
  // so the sum is 23.
  EXPECT_EQ(result.bytes_used, 7u + 3u + 5u + 2u * 4);
  EXPECT_EQ(result.lines, 3u);
  // One letter, CR LF and two table entries make 7 bytes. With no notes found, the summary does
  // not mention them.
  EXPECT_EQ(Summary(Check("x\n")), "0 errors, 0 warnings; 7 of 59 544 bytes used");
  // The text has no line end, yet 87 is 81 + 2 + 4: the missing CR LF is added and counted. A
  // single note is written without the plural s.
  EXPECT_EQ(Summary(Check(std::string(81, 'w'))),
            "0 errors, 0 warnings, 1 note; 87 of 59 544 bytes used");
}

// Digits are grouped in threes from the right with a space between groups. 999 and 1000 are the
// two sides of the first separator, and 41 210 has a short leading group.
TEST(Check, GroupedNumbers) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1 000");
  EXPECT_EQ(GroupedNumber(41210), "41 210");
  EXPECT_EQ(GroupedNumber(1234567), "1 234 567");
}

TEST(Check, MessagesCarryNoControlBytes) {
  // A command text with control bytes and NUL is named by its glyphs.
  const CheckResult result = Check(std::string("~/X{a\x01\x1B\0b}\n", 12));
  // The run command yields one shell-command warning. In its message byte 01h appears as U+263A,
  // 1Bh as U+2190 and NUL as a space. The explicit length in the text above is needed because a
  // plain C string would end at the inner NUL. The check is an ASSERT because the next line reads
  // the first element.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_NE(result.diagnostics[0].message.find("'a\u263A\u2190 b'"), std::string::npos)
      << result.diagnostics[0].message;
}

TEST(Check, ComposedTextBuildsToItsCp437Letter) {
  // A letter followed by a combining mark is joined before conversion, so e with an acute gives
  // 82h, and both A with a ring and the angstrom sign give 8Fh. The single line feed comes out as
  // CR LF.
  BuildOptions options;
  EXPECT_EQ(PrepareText(AsBytes("e\u0301A\u030A\u212B\n"), options),
            (std::vector<uint8_t>{0x82, 0x8F, 0x8F, '\r', '\n'}));
  // With replace on, one character may turn into several bytes: the euro sign becomes "EUR" and
  // the ellipsis three full stops. Letters with no code page 437 form lose their accent or stroke.
  options.replace = true;
  EXPECT_EQ(PrepareText(AsBytes("\u201Cso\u201D \u2014 \u20AC5\u2026 \u00C0\u0142\n"), options),
            (std::vector<uint8_t>{'"', 's', 'o', '"', ' ', '-', ' ', 'E', 'U', 'R', '5', '.', '.',
                                  '.', ' ', 'A', 'l', '\r', '\n'}));
}

TEST(Check, ReplacementsAreForCharactersWithoutAForm) {
  // A plain form for a character that has its own would never be used.
  for (size_t i = 0; i < replacement_count; ++i) {
    // This also catches a table entry for a character whose own form was added to the code page
    // mapping later.
    EXPECT_FALSE(text::UnicodeToCp437(replacements[i].character).has_value())
        << std::hex << static_cast<uint32_t>(replacements[i].character);
    // The plain form is a zero-terminated string. Printable ASCII passes through conversion as one
    // byte per character, and a control byte or a byte from 80h up fails this test whether char is
    // signed or not.
    for (const char* c = replacements[i].plain; *c != 0; ++c) {
      EXPECT_TRUE(*c >= 0x20 && *c < 0x7F) << replacements[i].name;
    }
  }
}

TEST(Check, SamplesAreClean) {
  for (const char* name : {"tour.txt", "slides.txt"}) {
    const std::string text = test::SourceText(std::string("samples/") + name);
    // An empty text would have nothing to complain about and pass below, so it stops the test
    // here.
    ASSERT_FALSE(text.empty()) << name;
    BuildOptions options;
    const CheckResult result = CheckDocument(AsBytes(text), options, cli::FindLoops);
    // Notes are allowed in the samples, but errors and warnings are not, loop warnings included,
    // since the loop finder runs as well.
    EXPECT_EQ(result.errors + result.warnings, 0u) << name << "\n" << FormatJson(name, result);
  }
}

// ---- the output's name -----------------------------------------------------

struct NameCase {
  // The path as it would be given to -o. Directories may stand before the name, and they are not
  // held to the rules for it.
  const char* path;
  bool fits;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.path; }

class DosName : public testing::TestWithParam<NameCase> {};

TEST_P(DosName, WarnsWhenDosCannotStartIt) {
  // DosProgramNameProblem returns a message when there is a problem and no value when the name
  // will do, hence the negation. The message is printed if the two sides disagree.
  EXPECT_EQ(!DosProgramNameProblem(GetParam().path).has_value(), GetParam().fits)
      << DosProgramNameProblem(GetParam().path).value_or("");
}

// The cases allow one to eight characters before .EXE in either letter case: "$A_~1(!)" has
// exactly eight and "123456789" one too many. In MANUAL.EXE.BAK the last extension decides. "-" is
// accepted without an extension. No name function is given, because these paths hold characters
// that test names may not, so the cases are numbered.
INSTANTIATE_TEST_SUITE_P(Names, DosName,
                         testing::Values(NameCase{"MANUAL.EXE", true}, NameCase{"a.exe", true},
                                         NameCase{"dir.d/x/12345678.Exe", true},
                                         NameCase{"$A_~1(!).EXE", true}, NameCase{"-", true},
                                         NameCase{"manual", false}, NameCase{"MANUAL.COM", false},
                                         NameCase{"MANUAL.EXE.BAK", false},
                                         NameCase{"123456789.EXE", false}, NameCase{".EXE", false},
                                         NameCase{"my doc.exe", false}, NameCase{"a+b.exe", false},
                                         NameCase{"caf\xC3\xA9.exe", false}));

// ---- the commands, as a user calls them ----------------------------------

using Result = test::CommandResult;

// Fixture for tests that run tildoc from a command string. File names are relative, so the
// commands and the checks both work in the temporary directory. Standard output and standard error
// are kept apart so that tests can tell where a message went.
class CheckCommand : public test::InTemporaryDirectory {
 protected:
  static Result Tildoc(const std::string& arguments) {
    return test::Tildoc(arguments, test::Errors::Apart);
  }
};

// The status follows the gravest finding: 0 for none or notes alone, 1 for warnings, 2 for errors.
// A file that cannot be read also gives 2.
TEST_F(CheckCommand, ExitCodes) {
  Write("clean.txt", "Hello\n");
  Write("warn.txt", "Hello ~x\n");
  Write("error.txt", "Hello \u20AC ~x\n");
  Write("note.txt", std::string(90, 'n') + "\n");
  EXPECT_EQ(Tildoc("check clean.txt").status, 0);
  EXPECT_EQ(Tildoc("check note.txt").status, 0);
  EXPECT_EQ(Tildoc("check warn.txt").status, 1);
  // This file holds an error and a warning, and the error decides the status.
  EXPECT_EQ(Tildoc("check error.txt").status, 2);
  // Replacing turns the euro sign's error into a note, so the stray tilde's warning is what
  // remains and the status falls from 2 to 1.
  EXPECT_EQ(Tildoc("check --replace error.txt").status, 1);
  const Result missing = Tildoc("check none.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tildoc check: cannot read none.txt: No such file or directory\n");
}

TEST_F(CheckCommand, PrintsEveryDiagnosticThenTheSummary) {
  Write("doc.txt", "~/s\n\u201Cquoted\u201D\n");
  // In the second line the opening quotation mark is column 1, the word takes 2 to 7 and the
  // closing mark is 8. The 19 bytes are 5 for the first line, 8 for the second without its
  // quotation marks, and 6 for three table entries.
  const Result result = Tildoc("check doc.txt");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out,
            "doc.txt:1:1: warning: '~/s' does nothing: command letters are upper case (did you "
            "mean '~/S'?) [unknown-command]\n"
            "doc.txt:2:1: error: U+201C left double quotation mark has no code page 437 form; "
            "write '\"' (--replace does it) [no-cp437-form]\n"
            "doc.txt:2:8: error: U+201D right double quotation mark has no code page 437 form; "
            "write '\"' (--replace does it) [no-cp437-form]\n"
            "2 errors, 1 warning; 19 of 59 544 bytes used\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CheckCommand, JsonForEditors) {
  Write("doc.txt", "a \"~x\"\n");
  const Result result = Tildoc("check doc.txt --format json");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "{\"file\":\"doc.txt\",\"diagnostics\":[{\"line\":1,\"column\":4,\"severity\":"
            "\"warning\",\"message\":\"a tilde before 'x' begins no markup and shows as a tilde; "
            "write '~~' for a tilde\",\"name\":\"stray-tilde\"}],\"errors\":0,\"warnings\":1,"
            "\"notes\":0,\"bytes_used\":12,\"bytes_available\":59544,\"lines\":1,\"parts\":1}\n");
}

TEST_F(CheckCommand, BuildPrintsWarningsAndGoesOn) {
  Write("doc.txt", "~/K\n");
  // Without --strict a warning does not stop the build, so the status is 0 although check gives 1
  // for a document with a warning.
  const Result result = Tildoc("build doc.txt -o DOC.EXE");
  EXPECT_EQ(result.status, 0) << result.err;
  // The first line is compared alone, because the "wrote" line follows it and is looked for
  // separately.
  EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
            "doc.txt:1:1: warning: '~/K' is no command and does nothing; the commands are ~/S "
            "~/B ~/Z ~/W ~/P ~/R ~/D ~/U ~/O ~/N ~/H ~/F ~/{ ~/0-~/9 ~/T ~/Q ~/X "
            "[unknown-command]");
  EXPECT_NE(result.err.find("\nwrote DOC.EXE: 9 of 59 544 bytes used, 1 line\n"), std::string::npos)
      << result.err;
  EXPECT_TRUE(std::filesystem::exists("DOC.EXE"));
}

TEST_F(CheckCommand, BuildLeavesNotesToCheck) {
  Write("doc.txt", std::string(90, 'n') + "\n");
  // The line is 90 columns wide, which check reports as a note. Build stays silent about it, and
  // --quiet removes the "wrote" line, so nothing at all is printed.
  const Result result = Tildoc("build doc.txt -o DOC.EXE --quiet");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_F(CheckCommand, StrictBuildStopsAtWarnings) {
  Write("doc.txt", "~/K\n");
  // The earlier file shows that a strict failure comes before the output is touched.
  Write("DOC.EXE", "old");
  const Result result = Tildoc("build doc.txt -o DOC.EXE --strict");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("tildoc build: doc.txt: 0 errors, 1 warning; 9 of 59 544 bytes used; "
                            "nothing written\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Read("DOC.EXE"), "old");
  // The output's name is a warning like the others.
  Write("ok.txt", "fine\n");
  // The same document builds under a good name first, so the failure for ok.bin can come from
  // nothing but the name.
  EXPECT_EQ(Tildoc("build ok.txt -o ok.exe --strict").status, 0);
  const Result named = Tildoc("build ok.txt -o ok.bin --strict");
  EXPECT_EQ(named.status, 1);
  EXPECT_FALSE(std::filesystem::exists("ok.bin"));
}

TEST_F(CheckCommand, StrictBuildRefusesADosCommandThatIsTextFromTheLineStart) {
  Write("auto.txt",
        "~/5 Welcome\nbbbbbbbbbb~#5 anchor\nccccccccc~~/X{echo HIDDEN> C:\\PROOF.TXT}\nmore "
        "text\n");
  const Result check = Tildoc("check auto.txt");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("auto.txt:3:11: warning: '~/X{echo HIDDEN> C:\\PROOF.TXT}' is text "
                           "read from the line's start, and runs the DOS command"),
            std::string::npos)
      << check.out;
  const Result build = Tildoc("build auto.txt -o AUTO.EXE --strict");
  EXPECT_EQ(build.status, 1);
  EXPECT_NE(build.err.find("[hidden-command]"), std::string::npos) << build.err;
  EXPECT_FALSE(std::filesystem::exists("AUTO.EXE"));
}

TEST_F(CheckCommand, BuildErrorsStopIt) {
  Write("doc.txt", "caf\xE9 and \xE9\n");
  Write("DOC.EXE", "old");
  const Result result = Tildoc("build doc.txt -o DOC.EXE");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "doc.txt:1:4: error: byte E9h is not valid UTF-8 (nor are 1 more after it); it reads "
            "as Windows-1252 (Latin-1): build with --encoding cp1252 "
            "[invalid-utf-8]\n"
            "tildoc build: doc.txt: 1 error, 0 warnings; 14 of 59 544 bytes used; nothing "
            "written\n");
  EXPECT_EQ(Read("DOC.EXE"), "old");
}

TEST_F(CheckCommand, BuildWarnsOfANameDosCannotStart) {
  Write("doc.txt", "fine\n");
  const Result result = Tildoc("build doc.txt -o manual.html");
  EXPECT_EQ(result.status, 0);
  // This warning concerns the output and not a place in the document, so it carries the command's
  // name instead of a line and column. The file is still written.
  EXPECT_EQ(result.err,
            "tildoc build: warning: DOS starts a program only by a name that ends in .EXE; "
            "'manual.html' must be renamed before it can run there\n"
            "wrote manual.html: 10 of 59 544 bytes used, 1 line\n");
  EXPECT_TRUE(std::filesystem::exists("manual.html"));
}

TEST_F(CheckCommand, BuildReplaces) {
  Write("doc.txt", "\u201Cq\u201D\n");
  // The first run shows that the quotation marks stop the build by themselves, so the success
  // below is due to --replace.
  EXPECT_EQ(Tildoc("build doc.txt -o DOC.EXE").status, 1);
  const Result result = Tildoc("build doc.txt -o DOC.EXE --replace --quiet");
  EXPECT_EQ(result.status, 0) << result.err;
  // The replacements are notes, and build does not print those, so with --quiet there is no
  // output.
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tildoc::convert
