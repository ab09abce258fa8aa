// Auto-scroll on the virtual clock: steps fall on multiples of the period, so
// each run here is exact.
#include <gtest/gtest.h>

#include "core/image/layout.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

// Room for every run here to move in.
const std::string& Document() {
  static const std::string document = NumberedLines(300);
  return document;
}

struct RunCase {
  const char* name;
  const char* keys;
  int top_line;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class Runs : public ::testing::TestWithParam<RunCase> {};

TEST_P(Runs, EndWithTheViewAt) {
  // F11 stops the run and is then ignored by the main loop.
  RunResult screen = View(Document(), GetParam().keys);
  EXPECT_EQ(Top(screen), GetParam().top_line);
  char position[32];
  std::snprintf(position, sizeof position, "Row=%04d,Col=001", GetParam().top_line + 1);
  EXPECT_EQ(screen.Position(), position);
  EXPECT_EQ(screen.Row(1), "Line " + std::to_string(GetParam().top_line + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Periods, Runs,
    ::testing::Values(
        RunCase{"EightTicksAtTheStart", "Alt-S wait:80 F11", 10},
        RunCase{"CtrlSToo", "Ctrl-S wait:80 F11", 10},
        RunCase{"ThreeInsGiveOneTick", "Alt-S Ins Ins Ins wait:20 F11", 20},
        RunCase{"FourthInsChangesNothing", "Alt-S Ins Ins Ins Ins wait:20 F11", 20},
        RunCase{"InsHalves", "Alt-S Ins wait:20 F11", 5},
        RunCase{"DelDoubles", "Alt-S Del wait:64 F11", 4},
        RunCase{"FiveDelGive256Ticks", "Alt-S Del Del Del Del Del wait:512 F11", 2},
        RunCase{"SixthDelChangesNothing", "Alt-S Del Del Del Del Del Del wait:512 F11", 2},
        RunCase{"InsAndDelTypedAheadInOneCheck", "Alt-S Ins Ins Del wait:40 F11", 10},
        RunCase{"InsDuringARun", "Alt-S wait:16 Ins wait:24 F11", 2 + 6},
        // Paused at the step of tick 24; the second space resumes at the next
        // multiple of the period, and the F11, 20 ticks after the resumed run
        // first looks for a key, comes after its fourth step.
        RunCase{"SpacePausesAndResumes", "Alt-S wait:20 Space wait:100 Space wait:20 F11", 4 + 3},
        RunCase{"OtherKeyWhilePausedEnds", "Alt-S wait:4 Space wait:10 Ins F11", 1},
        RunCase{"KeyEndingTheRunActsInTheMainLoop", "Alt-S wait:16 PgDn", 2 + 23},
        RunCase{"AltSAgainStartsANewRunAtEightTicks", "Alt-S Ins Ins Ins wait:8 Alt-S wait:24 F11",
                8 + 3},
        // The run's first look for a key starts the wait: the F11 comes with the
        // step of tick 40, its fifth, as in any run of 40 ticks.
        RunCase{"Backward", "End U wait:40 F11", 277 - 5},
        RunCase{"BackwardStopsAtTheTop", "PgDn Home Down Down U wait:100 F11", 0}),
    [](const ::testing::TestParamInfo<RunCase>& run) { return run.param.name; });

TEST(AutoScroll, UAtTheTopEndsAfterOneWait) {
  // The run ends by itself: Down is then read by the main loop.
  RunResult screen = View(Document(), "U Down");
  EXPECT_EQ(Top(screen), 1);
}

TEST(AutoScroll, FooterIsNotRefreshedDuringARun) {
  // The script ends while the run goes on: the screen is as the run left it.
  RunResult screen = View(Document(), "Alt-S");
  EXPECT_GT(Top(screen), 100);
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
  EXPECT_EQ(screen.Row(1), "Line " + std::to_string(Top(screen) + 1));
}

TEST(AutoScroll, ForwardRunAtTheEndKeepsCycling) {
  RunResult screen = View(NumberedLines(10), "Alt-S wait:400 F11");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
  RunResult last_page = View(NumberedLines(50), "End Alt-S wait:400 Down");
  EXPECT_EQ(Top(last_page), 51 - 24);
}

TEST(AutoScroll, EscEndingARunQuits) {
  RunResult screen = View(Document(), "Alt-S wait:24 Esc");
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(Top(screen), 3);
}

TEST(AutoScroll, PlainSSwitchesTheOutputPathInstead) {
  RunResult screen = View(Document(), "S wait:80 F11");
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Byte(layout::direct_video.offset), 1);
}

TEST(AutoScroll, LinesScrolledInAreDrawnWithTheSideways) {
  std::string document;
  for (int i = 1; i <= 60; ++i)
    document += std::string(20, '.') + "Line " + std::to_string(i) + "\n";
  // Two steps, at ticks 8 and 16, the F11 coming with the second.
  RunResult screen = View(document, "Right Alt-S wait:16 F11");
  EXPECT_EQ(screen.Row(1), "Line 3");
  EXPECT_EQ(screen.Row(23), "Line 25");
}

// Drawing takes no time on the virtual clock, however many calls a build
// makes for it: a first page that redraws its footer a hundred times still
// starts the document's run at tick 0, so it steps at ticks 8 and 16 before
// the S typed at tick 12 ends it, on every build.
TEST(AutoScroll, StepsDoNotWaitForTheDrawingWork) {
  std::string document = "~1E~/S start\n";
  for (int i = 1; i <= 40; ++i) {
    document += "Line\t" + std::to_string(i);
    if (i < 23) document += "~/F{Keys}~/F{Keys}~/F{Keys}~/F{Keys}~/F{Keys}";
    // Only the second step draws line 24, and from there on the colour is 70h.
    if (i == 24) document += "~70";
    document += "\n";
  }
  Scenario settings;
  settings.mode = 2;
  settings.tabs = 3;
  RunResult screen = View(document, "wait:12 S wait:2 F3 End", settings);
  EXPECT_EQ(Top(screen), 42 - 24);
  EXPECT_EQ(screen.Byte(layout::direct_video.offset), 1);
  EXPECT_EQ(screen.Row(17), "Line  34");
  // The window was cleared after line 24 was drawn.
  EXPECT_EQ(screen.Attribute(1, 0), 0x70);
  EXPECT_EQ(screen.Attribute(1, 79), 0x70);
}

}  // namespace
}  // namespace tildoc::test
