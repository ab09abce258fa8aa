// Embedded commands: each letter, braced arguments, timing, walls, and the
// commands that steer the main loop and auto-scroll.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/run.h"
#include "pc/script.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

std::string Bytes(const RunResult& screen, uint16_t offset, size_t count) {
  return std::string(reinterpret_cast<const char*>(screen.segment.data()) + offset, count);
}

// Commands that set a flag and let drawing go on: the rest of the line shows.
struct FlagCase {
  const char* name;
  const char* line;
  uint16_t flag;
  uint8_t value;
  const char* shown;
};

void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, AreSetAndDrawingGoesOn) {
  const FlagCase& flag = GetParam();
  RunResult screen = View(std::string(flag.line) + "\nnext\n");
  EXPECT_EQ(screen.Byte(flag.flag), flag.value);
  EXPECT_EQ(screen.Row(1), flag.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Flags,
    ::testing::Values(
        FlagCase{"S", "a~/Sb", layout::autoscroll_request.offset, 0x01, "ab"},
        FlagCase{"B", "a~/Bb", layout::autoscroll_request.offset, 0xFF, "ab"},
        FlagCase{"Q", "a~/Qb", layout::quit_request.offset, 0xFF, "ab"},
        FlagCase{"O", "a~/Ob", layout::output_hidden.offset, 0xFF, "a"},
        FlagCase{"OHidesButKeepsColumns", "a~/Ob~/Nc", layout::output_hidden.offset, 0x00, "a c"},
        FlagCase{"N", "~/O~/Nab", layout::output_hidden.offset, 0x00, "ab"},
        FlagCase{"P", "a~/Pb", layout::key_lock.offset, 0x01, "ab"},
        FlagCase{"R", "~/Pa~/Rb", layout::key_lock.offset, 0x00, "ab"},
        FlagCase{"LowerCaseS", "a~/sb", layout::autoscroll_request.offset, 0x00, "ab"},
        FlagCase{"LowerCaseQ", "a~/qb", layout::quit_request.offset, 0x00, "ab"},
        FlagCase{"LowerCaseP", "a~/pb", layout::key_lock.offset, 0x00, "ab"},
        FlagCase{"UnknownByte", "a~/!b", layout::quit_request.offset, 0x00, "ab"}),
    [](const ::testing::TestParamInfo<FlagCase>& flag) { return flag.param.name; });

TEST(Commands, QuitDrawsTheRestOfItsLineAndNoFurtherLine) {
  RunResult screen = View("ab~/Qcd\nnext\n");
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(screen.Row(1), "abcd");
  EXPECT_EQ(screen.Row(2), "");
}

TEST(Commands, QuitFollowedByACommandThatEndsTheDrawingLeavesAnEmptyWindow) {
  // The T still goes home; its redraw clears the window and draws no line.
  RunResult screen = View("ab~/Qcd~/Tef\nnext\n");
  EXPECT_EQ(screen.exit_code, 0);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.Row(row), "") << row;
  EXPECT_EQ(screen.Row(0), std::string(38, ' ') + "Test");
}

TEST(Commands, LowerCaseLettersDoNothing) {
  RunResult screen = View(Lines(40, {{1, "~/t~/d~/w~/x~/h~/z~/f~/ok"}}), "");
  EXPECT_EQ(screen.Row(1), "k");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(0), std::string(38, ' ') + "Test");
  EXPECT_TRUE(screen.exec_requests.empty());
  EXPECT_EQ(screen.Byte(layout::pending_anchor.offset), 0);
  EXPECT_EQ(screen.Byte(layout::autoscroll_request.offset), 0);
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

TEST(Commands, CarriageReturnAsTheLetterDoesNothing) {
  RunResult screen = View("ab~/\ncd\n");
  EXPECT_EQ(screen.Row(1), "ab");
  EXPECT_EQ(screen.Row(2), "cd");
}

TEST(Commands, CommandBeyondTheEightiethColumnDoesNotAct) {
  std::string line = std::string(85, 'x') + "~/Q";
  RunResult screen = View(line + "\n", "Down");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  // Twenty columns further right the command is within the row and acts.
  RunResult right = View(line + "\n", "Right");
  EXPECT_EQ(right.exit_code, 0);
}

TEST(Commands, CommandInTheSkippedPartDoesNotAct) {
  auto skip = [](pc::Pc& machine) { machine.segment()[layout::column_offset.offset] = 20; };
  RunResult skipped = View("~/Q" + std::string(40, 'x') + "\n", "Down", skip);
  EXPECT_EQ(skipped.exit_code, std::nullopt);
  EXPECT_EQ(skipped.Row(1), std::string(23, 'x'));
}

// "H" and "F": the title and help texts.

TEST(Title, BracedArgumentIsDrawnAtOnceAndTextAfterItKeepsItsColumns) {
  RunResult screen = View("ab~/H{New title}cd\nnext\n");
  EXPECT_EQ(screen.Row(0), "New title");
  EXPECT_EQ(screen.Attribute(0, 0), 0x70);
  EXPECT_EQ(screen.Row(1), "abcd");
  EXPECT_EQ(screen.Row(2), "next");
  EXPECT_EQ(Bytes(screen, layout::header_text.offset, 81), "New title" + std::string(72, ' '));
}

TEST(Title, ArgumentEndedByCarriageReturn) {
  // The LF after the CR ends the line; the next line is drawn as usual.
  RunResult screen = View("ab~/H{Open title\nnext\n");
  EXPECT_EQ(screen.Row(0), "Open title");
  EXPECT_EQ(screen.Row(1), "ab");
  EXPECT_EQ(screen.Row(2), "next");
}

TEST(Title, ArgumentIsTakenRawAndShowsEvenWhileOutputIsHidden) {
  RunResult screen = View("~/O~/H{a~4Eb~~c}x\n");
  EXPECT_EQ(screen.Row(0), "a~4Eb~~c");
  EXPECT_EQ(screen.Attribute(0, 1), 0x70);
  EXPECT_EQ(screen.Byte(layout::text_attribute.offset), 0x1F);
  EXPECT_EQ(screen.Row(1), "");
}

TEST(Title, WithoutABraceBlanksTheTitleFromTheNextRedrawAndDropsOneByte) {
  RunResult now = View("~/Hxyz\nnext\n");
  EXPECT_EQ(now.Row(0), std::string(38, ' ') + "Test");
  EXPECT_EQ(now.Row(1), "yz");
  EXPECT_EQ(Bytes(now, layout::header_text.offset, 81), std::string(81, ' '));
  RunResult later = View("~/Hxyz\nnext\n", "Left");
  EXPECT_EQ(later.Row(0), "");
  EXPECT_EQ(later.Attribute(0, 0), 0x70);
}

TEST(Title, LongArgumentKeepsEightyOneBytesAndIsReadToItsEnd) {
  std::string argument;
  for (int i = 0; i < 100; ++i) argument.push_back(static_cast<char>('A' + i % 26));
  RunResult screen = View("~/H{" + argument + "}after\n");
  EXPECT_EQ(Bytes(screen, layout::header_text.offset, 81), argument.substr(0, 81));
  EXPECT_EQ(screen.Word(layout::search_length.offset), 0);
  EXPECT_EQ(screen.Row(0), argument.substr(0, 80));
  EXPECT_EQ(screen.Row(1), "after");
}

TEST(Help, BracedArgumentIsDrawnAtOnceWithThePosition) {
  RunResult screen = View("ab~/F{F1=Menu}cd\n");
  EXPECT_EQ(screen.FullRow(24).substr(0, 63), "F1=Menu" + std::string(56, ' '));
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
  EXPECT_EQ(screen.Attribute(24, 0), 0x70);
  EXPECT_EQ(screen.Row(1), "abcd");
}

TEST(Help, WithoutABraceBlanksTheHelpFromTheNextRefresh) {
  // The W holds the drawing after the F: the footer row is still the old one.
  RunResult now = View(Lines(60, {{30, "~/Fx~/W"}}), "PgDn");
  EXPECT_EQ(now.FullRow(24).substr(0, 63), std::string(footer_help).substr(0, 63));
  EXPECT_EQ(now.Byte(layout::help_text.offset), ' ');
  RunResult later = View(Lines(60, {{30, "~/Fx~/W"}}), "PgDn wait:5 x");
  EXPECT_EQ(later.FullRow(24).substr(0, 63), std::string(63, ' '));
  EXPECT_EQ(later.Position(), "Row=0024,Col=001");
}

TEST(Help, LongArgumentKeepsSixtyThreeBytesAndLeavesThePositionAlone) {
  std::string argument(70, 'h');
  RunResult screen = View("~/F{" + argument + "}after\n");
  EXPECT_EQ(screen.FullRow(24).substr(0, 63), argument.substr(0, 63));
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
  EXPECT_EQ(screen.Row(1), "after");
}

// "W": wait for a key.

TEST(Wait, DiscardsKeysTypedAheadAndEscQuitsWithThePagePartlyDrawn) {
  RunResult screen = View(Lines(40, {{2, "before~/Wafter"}}), "PgDn PgDn wait:5 Esc");
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Row(2), "before");
  EXPECT_EQ(screen.Row(3), "");
}

TEST(Wait, AnyOtherKeyLetsDrawingGoOnAndIsUsedUp) {
  // The typed-ahead PgDn is dropped, the S answers the wait and switches nothing.
  RunResult screen = View(Lines(40, {{2, "~/Pbefore~/Wafter"}}), "PgDn wait:5 S");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(2), "beforeafter");
  EXPECT_EQ(screen.Row(23), "Line 23");
  EXPECT_EQ(screen.Byte(layout::direct_video.offset), 0);
}

TEST(Wait, FooterShowsThePositionFromBeforeTheDrawing) {
  RunResult screen = View(Lines(60, {{30, "~/W"}}), "PgDn");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_EQ(screen.Row(1), "Line 24");
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

// "O" with Up and with another key. Line 25 hides the rest of the pass that
// draws it, here the line the second Down brings in.

TEST(Hidden, UpKeepsTheLineItDrawsHidden) {
  RunResult screen = View(Lines(60, {{25, "~/OLine 25"}}), "Down Down Up");
  EXPECT_EQ(screen.Byte(layout::output_hidden.offset), 0xFF);
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.Row(2), "Line 3");
}

TEST(Hidden, AnyOtherKeyShowsTextAgain) {
  RunResult screen = View(Lines(60, {{25, "~/OLine 25"}}), "Down Down Down");
  EXPECT_EQ(screen.Byte(layout::output_hidden.offset), 0);
  EXPECT_EQ(screen.Row(22), "");
  EXPECT_EQ(screen.Row(23), "Line 26");
}

// "T", "U" and "D".

TEST(Commands, TGoesHomeAndReappliesTheLeadingColour) {
  RunResult screen = View("~2F" + Lines(60, {{40, "~4E~/TLine 40"}}), "PgDn");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Byte(layout::text_attribute.offset), 0x2F);
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

TEST(Commands, DStepsForwardUntilItsLineHasLeftTheWindowAtTheTop) {
  RunResult screen = View(Lines(60, {{3, "ab~/Dcd"}}));
  EXPECT_EQ(Top(screen), 3);
  EXPECT_EQ(screen.Row(1), "Line 4");
  EXPECT_EQ(screen.Position(), "Row=0004,Col=001");
}

TEST(Commands, UStepsBackUntilItsLineLeavesTheWindowAtTheBottom) {
  RunResult screen = View(Lines(100, {{70, "ab~/Ucd"}}), "PgDn PgDn PgDn");
  EXPECT_EQ(Top(screen), 69 - 23);
  EXPECT_EQ(screen.Row(23), "Line 69");
}

TEST(Commands, StepThatBringsInAnotherStepTakesItsContinuation) {
  // Each D brings the next D line in at the bottom; the chain ends where the
  // lines without a command begin, one past the last D.
  std::map<int, std::string> chain;
  for (int line = 24; line <= 60; ++line) chain[line] = "~/DLine " + std::to_string(line);
  RunResult screen = View(Lines(100, chain), "Down");
  EXPECT_EQ(Top(screen), 60);
  EXPECT_EQ(screen.Row(1), "Line 61");
}

struct EdgeCase {
  const char* name;
  std::string document;
  const char* keys;
  int top_line;
  int row;
  const char* shown;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class Edges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edges, StepThatCannotBeMadeLetsDrawingGoOn) {
  const EdgeCase& edge = GetParam();
  RunResult screen = View(edge.document, edge.keys);
  EXPECT_EQ(Top(screen), edge.top_line);
  EXPECT_EQ(screen.Row(edge.row), edge.shown);
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, Edges,
    ::testing::Values(EdgeCase{"UAtTheTop", "a~/Ub\nnext\n", "", 0, 1, "ab"},
                      EdgeCase{"DInAShortDocument", "a~/Db\nnext\n", "", 0, 1, "ab"},
                      EdgeCase{"DOnTheLastPage", Lines(30, {{30, "a~/Db"}}), "End", 7, 23, "ab"},
                      EdgeCase{"UWhenTheViewReachesTheTop", Lines(30, {{1, "a~/Ub"}}), "Down Up", 0,
                               1, "ab"}),
    [](const ::testing::TestParamInfo<EdgeCase>& edge) { return edge.param.name; });

// Walls: a D on line 40 and a U on line 70 fence the view into top lines 40
// to 46, against line, page and auto-scroll movement. Jumps that put the
// whole window beyond a wall pass it.

struct WallCase {
  const char* name;
  const char* keys;
  int top_line;
};

void PrintTo(const WallCase& c, std::ostream* out) { *out << c.name; }

class Walls : public ::testing::TestWithParam<WallCase> {};

TEST_P(Walls, HoldOrArePassed) {
  RunResult screen = View(
      Lines(100, {{5, "Line 5 target"}, {40, "~/DLine 40"}, {70, "~/ULine 70"}}), GetParam().keys);
  EXPECT_EQ(Top(screen), GetParam().top_line);
  // No wall line stays in the window, unless an edge of the document held it.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_NE(screen.Row(row), "Line 40") << row;
    EXPECT_NE(screen.Row(row), "Line 70") << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Section, Walls,
    ::testing::Values(WallCase{"PgDnMeetsTheD", "PgDn", 40}, WallCase{"UpHolds", "PgDn Up Up", 40},
                      WallCase{"PgUpHolds", "PgDn PgUp", 40},
                      WallCase{"BackwardRunHolds", "PgDn U wait:100 F11", 40},
                      WallCase{"PgDnMeetsTheU", "PgDn PgDn", 46},
                      WallCase{"DownHolds", "PgDn PgDn Down Down", 46},
                      WallCase{"PgDnHolds", "PgDn PgDn PgDn", 46},
                      WallCase{"ForwardRunHolds", "PgDn PgDn Alt-S wait:100 F11", 46},
                      WallCase{"HomePasses", "PgDn Home", 0}, WallCase{"EndPasses", "PgDn End", 77},
                      WallCase{"GoToPasses", "PgDn N \"5\" Enter", 4},
                      WallCase{"FindPasses", "PgDn F \"target\" Enter", 4}),
    [](const ::testing::TestParamInfo<WallCase>& wall) { return wall.param.name; });

// Requests for the main loop and auto-scroll.

TEST(Requests, DigitJumpsToItsAnchorWhenTheDrawingHasEnded) {
  RunResult screen = View(Lines(60, {{1, "go~/7"}, {40, "~#7Line 40"}}));
  EXPECT_EQ(Top(screen), 39);
  EXPECT_EQ(screen.Row(1), "Line 40");
  EXPECT_EQ(screen.Byte(layout::pending_anchor.offset), 0);
}

TEST(Requests, SStartsAForwardRun) {
  RunResult screen = View(Lines(100, {{1, "~/SLine 1"}}), "wait:80 F11");
  EXPECT_EQ(Top(screen), 10);
  EXPECT_EQ(screen.Byte(layout::autoscroll_request.offset), 0);
}

TEST(Requests, BReversesAForwardRun) {
  // Without the B the run would be 25 lines down after 200 ticks.
  RunResult screen = View(Lines(100, {{30, "~/BLine 30"}}), "Alt-S wait:200 F11");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Byte(layout::autoscroll_direction.offset), 1);
  EXPECT_EQ(screen.Byte(layout::autoscroll_request.offset), 0);
}

TEST(Requests, BReversesAForwardRunAtItsLine) {
  // The B line comes in at step 7 (tick 56); the backward run then steps at
  // ticks 64, 72 and 80.
  RunResult screen = View(Lines(100, {{30, "~/BLine 30"}}), "Alt-S wait:80 F11");
  EXPECT_EQ(Top(screen), 7 - 3);
}

TEST(Requests, ZStopsTheRunAndGoesHome) {
  RunResult screen = View("~1F" + Lines(100, {{40, "~4E~/ZLine 40"}}), "Alt-S wait:300 F11");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Byte(layout::autoscroll_request.offset), 0);
  EXPECT_EQ(screen.Byte(layout::text_attribute.offset), 0x1F);
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

// "{": search for the braced text.

TEST(Search, FindsTheTextFromTheNextLine) {
  RunResult screen = View(Lines(60, {{1, "~/{target}rest"}, {30, "Line 30 target"}}));
  EXPECT_EQ(Top(screen), 29);
  EXPECT_EQ(screen.Row(1), "Line 30 target");
  EXPECT_EQ(Bytes(screen, layout::search_field.cells(), 8), std::string("TARGET\0\0", 8));
}

TEST(Search, TextIsFollowedByTwoNulsAndTheCellsAfterThemKeepWhatTheyHeld) {
  auto fill = [](pc::Pc& machine) {
    std::memset(machine.segment() + layout::search_field.cells(), 'x', 63);
  };
  RunResult screen = View(Lines(60, {{1, "~/{qq}"}, {10, "qq here"}}), "", fill);
  EXPECT_EQ(Bytes(screen, layout::search_field.cells(), 5), std::string("QQ\0\0x", 5));
  EXPECT_EQ(Top(screen), 9);
}

TEST(Search, EmptyBracesStepTheViewDownUntilTheLineHasLeft) {
  RunResult screen = View(Lines(60, {{3, "~/{}"}}));
  EXPECT_EQ(Top(screen), 3);
  EXPECT_EQ(screen.Row(1), "Line 4");
}

TEST(Search, TextOfSixtyThreeBytesFillsTheFieldAndSearchesNothing) {
  std::string text(70, 'q');
  RunResult screen = View(Lines(60, {{2, "~/{" + text + "}"}, {30, std::string(63, 'q')}}));
  EXPECT_EQ(Bytes(screen, layout::search_field.cells(), 64), std::string(63, 'q') + '\0');
  EXPECT_EQ(Top(screen), 2);
}

// Documents that bring their own command line back into view loop without
// reading a key. Once the view has come back to where it was since the last
// key read, each further continuation waits for a key: Esc ends the viewer,
// any other key is dropped.

struct LoopCase {
  const char* name;
  std::string document;
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class Loops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Loops, EndWithEsc) {
  RunResult screen = View(GetParam().document, "wait:3 Esc");
  EXPECT_EQ(screen.exit_code, 0);
}

TEST_P(Loops, EndWithEscAfterOtherKeys) {
  // Keys typed ahead of the Esc are drained one a turn.
  RunResult screen = View(GetParam().document, "Down PgDn x wait:5 Down wait:5 Esc");
  EXPECT_EQ(screen.exit_code, 0);
  // Ended by Quit, which blanks the footer row.
  EXPECT_EQ(screen.Row(24), "");
  EXPECT_EQ(screen.Attribute(24, 0), 0x17);
}

TEST_P(Loops, GoOnWithoutEscUntilTheScriptEndsAndAreSeen) {
  Scenario scenario;
  scenario.document = GetParam().document;
  scenario.keys = "Down";
  scenario.idle_limit = 40;
  RunResult screen = RunScenario(scenario);
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_EQ(screen.Word(layout::loop_steps.offset), layout::loop_found);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, Loops,
    ::testing::Values(LoopCase{"THome", "~/Tloop\n"}, LoopCase{"XOnTheFirstPage", "~/Xloop\n"},
                      LoopCase{"SearchLandingOnItsPage", "~/{loop}\nother\n"},
                      LoopCase{"AnchorOnTheSamePage", "~#3here~/3\n"},
                      LoopCase{"ZOnTheFirstPage", "~/Zloop\n"},
                      LoopCase{"WallsFacingEachOther", Lines(40, {{5, "~/D"}, {10, "~/U"}})}),
    [](const ::testing::TestParamInfo<LoopCase>& loop) { return loop.param.name; });

TEST(Loops, KeyOtherThanEscIsLeftForTheMainLoop) {
  // The Down typed while the T's page is drawn is read after going home.
  RunResult screen = View(Lines(60, {{30, "~/TLine 30"}}), "PgDn Down");
  EXPECT_EQ(Top(screen), 1);
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

TEST(Loops, AWallsLongestPushIsNoLoopAndKeepsTheKeysTypedAhead) {
  // PgDn brings the D into row 23: it steps the view 23 times before its line
  // has left the window; the Down typed ahead then acts.
  RunResult screen = View(Lines(100, {{46, "~/DLine 46"}}), "PgDn Down");
  EXPECT_EQ(Top(screen), 47);
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

TEST(Loops, EscTypedAheadWaitsForTheRedrawOfTheContinuation) {
  // The T goes home and draws the whole first page; the main loop then reads
  // the Esc.
  RunResult screen = View(Lines(60, {{30, "~/TLine 30"}}), "PgDn Esc");
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Row(23), "Line 23");
}

TEST(Loops, EscTypedAheadIsTakenByTheWaitOnTheNextPage) {
  // The search lands on a page whose W drops the keys typed ahead and waits.
  RunResult screen = View(Lines(80, {{30, "~/{target}"}, {50, "target~/Wafter"}}), "PgDn Esc");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_EQ(Top(screen), 49);
  EXPECT_EQ(screen.Row(1), "target");
}

TEST(Loops, SlideShowWithNothingWaitingRunsOn) {
  // Round after round of the show comes back to its first page without a key
  // read, but each round waits on the clock: no loop, and the show goes on
  // until the host ends the run.
  Scenario scenario;
  scenario.document = Lines(24, {{1, "~/SLine 1"}, {24, "~/ZLine 24"}});
  scenario.idle_limit = 400;
  RunResult screen = RunScenario(scenario);
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_NE(screen.Word(layout::loop_steps.offset), layout::loop_found);
  EXPECT_EQ(screen.Byte(layout::autoscroll_request.offset), 1);
}

// Walls 23 lines apart push the view on for many steps after one key: the
// view keeps reaching new lines, so a key typed during the push is the
// reader's and acts once the push is over, however early it came.
struct PushCase {
  const char* keys;
  int top;
  std::optional<int> exit_code;  // Esc ends the viewer once the push is over
};

void PrintTo(const PushCase& c, std::ostream* out) { *out << c.keys; }

class StackedWalls : public ::testing::TestWithParam<PushCase> {};

TEST_P(StackedWalls, AreNoLoopAndKeepTheKeyTypedDuringThePush) {
  RunResult screen = View(
      Lines(120, {{23, "Line 23 ~/D"}, {46, "Line 46 ~/D"}, {69, "Line 69 ~/D"}}), GetParam().keys);
  EXPECT_EQ(screen.exit_code, GetParam().exit_code);
  EXPECT_EQ(Top(screen), GetParam().top);
  // Quit blanks the footer.
  if (!GetParam().exit_code) {
    EXPECT_EQ(screen.Position(), "Row=00" + std::to_string(GetParam().top + 1) + ",Col=001");
  }
  EXPECT_NE(screen.Word(layout::loop_steps.offset), layout::loop_found);
}

INSTANTIATE_TEST_SUITE_P(Keys, StackedWalls,
                         ::testing::Values(PushCase{"", 69, {}}, PushCase{"Down", 70, {}},
                                           PushCase{"wait:5 Down", 70, {}},
                                           PushCase{"wait:50 Down", 70, {}},
                                           PushCase{"wait:5 Down Down", 71, {}},
                                           PushCase{"wait:5 Esc", 69, 0}),
                         [](const ::testing::TestParamInfo<PushCase>& push) {
                           std::string name;
                           for (const char* c = push.param.keys; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name.empty() ? std::string("NoKey") : name;
                         });

TEST(Loops, ADosCommandOnTheFirstPageLeavesWithEscAtItsSecondWait) {
  // The command's wait answers the command: the first Esc goes home, as it
  // always does, and the command runs again; the view has come back, so the
  // key that answers this wait is the loop's: Esc ends the viewer.
  struct Answer {
    const char* keys;
    size_t runs;
  };
  for (const Answer& answer :
       {Answer{"Esc Esc", 2}, Answer{"x y Esc", 3}, Answer{"x y z Esc", 4}}) {
    Scenario scenario;
    scenario.document = "Menu ~/X{menu}\nnext\n";
    scenario.keys = answer.keys;
    scenario.exec_handler = [](pc::Pc&, pc::ExecRequest&) { return true; };
    RunResult screen = RunScenario(scenario);
    EXPECT_EQ(screen.exit_code, 0) << answer.keys;
    EXPECT_EQ(screen.exec_requests.size(), answer.runs) << answer.keys;
  }
}

TEST(Loops, ADosCommandFurtherDownIsNoLoop) {
  // PgDn brings the command in; its Esc goes home, where the main loop reads
  // the next key.
  Scenario scenario;
  scenario.document = Lines(60, {{30, "~/X{run}Line 30"}});
  scenario.keys = "PgDn Esc PgDn Esc";
  scenario.exec_handler = [](pc::Pc&, pc::ExecRequest&) { return true; };
  RunResult screen = RunScenario(scenario);
  EXPECT_EQ(screen.exit_code, std::nullopt);
  EXPECT_EQ(screen.exec_requests.size(), 2u);
  EXPECT_EQ(Top(screen), 0);
}

TEST(Loops, SlideShowStillStopsAtAKey) {
  RunResult screen = View(Lines(24, {{1, "~/SLine 1"}, {24, "~/ZLine 24"}}), "wait:400 Esc");
  EXPECT_EQ(screen.exit_code, 0);
}

// Scenarios that stress both builds in the same run; the fixture checks that
// the DOS program leaves what the host core leaves.
struct ProgramCase {
  const char* name;
  std::string document;
  const char* keys;
  bool host_files = false;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class DosProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DosProgram, RunsTheCommandsAsTheHostCoreDoes) {
  Scenario settings;
  settings.host_files = GetParam().host_files;
  // View fails the test where the builds disagree.
  View(GetParam().document, GetParam().keys, std::move(settings));
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, DosProgram,
    ::testing::Values(
        ProgramCase{"Walls", Lines(100, {{40, "~/DLine 40"}, {70, "~/ULine 70"}}),
                    "PgDn Up PgDn Down PgUp"},
        ProgramCase{"WallAgainstARun", Lines(100, {{40, "~/DLine 40"}, {70, "~/ULine 70"}}),
                    "PgDn PgDn Alt-S wait:60 F11"},
        ProgramCase{"WaitAndEsc", Lines(60, {{2, "before~/Wafter"}}), "PgDn PgDn wait:5 Esc"},
        ProgramCase{"TitleHelpAndHidden", Lines(60, {{1, "~/H{New}~/F{Help}x~/O hidden"}}),
                    "Down Up PgDn"},
        ProgramCase{"Search", Lines(60, {{1, "~/{target}"}, {30, "Line 30 target"}}), ""},
        ProgramCase{"BackwardRequest", Lines(100, {{30, "~/BLine 30"}}), "Alt-S wait:80 F11"},
        ProgramCase{"HomeRequest", "~1F" + Lines(100, {{40, "~4E~/ZLine 40"}}),
                    "Alt-S wait:300 F11"},
        ProgramCase{"QuitThenHome", "ab~/Qcd~/Tef\nnext\n", ""},
        ProgramCase{"LoopEndedByEsc", "~/Tloop\n", "wait:3 Esc"},
        ProgramCase{"AnchorLoopEndedByEsc", "~#3here~/3\n", "wait:3 Esc"},
        ProgramCase{"LongShellCommand", "~/X{" + std::string(130, 'c') + "}\n", ""},
        ProgramCase{"ShellOnTheDirectPath", Lines(60, {{30, "~/X{dir}"}}), "S PgDn x"},
        // The write, with names that leave no file behind.
        ProgramCase{"WriteToADevice", "~4Eabc\n", "T \"/dev/null\" Enter T", true},
        ProgramCase{"WriteFailed", "abc\n", "T \"nowhere/x\" Enter"},
        ProgramCase{"WriteFailedThenAKey", "abc\n", "T Enter x"}),
    [](const ::testing::TestParamInfo<ProgramCase>& program) { return program.param.name; });

}  // namespace
}  // namespace tildoc::test
