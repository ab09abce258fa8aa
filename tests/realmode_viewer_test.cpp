// The viewer as a real DOS program on the emulated CPU: the same document and
// keys give the same screen, cursor, exit code and state as the host core.

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/script.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

// The scenario on both builds (View fails the test where they disagree).
RunResult OnBoth(const std::string& document, const std::string& title, const std::string& keys,
                 uint8_t mode) {
  Scenario settings;
  settings.title = title;
  settings.mode = mode;
  return View(document, keys, std::move(settings));
}

TEST(RealModeViewer, ShowsTheFirstPageAsTheHostCoreDoes) {
  const RunResult screen = OnBoth(NumberedLines(40), "Real mode", "", 3);
  EXPECT_FALSE(screen.exit_code.has_value());
  EXPECT_EQ(screen.Row(0), std::string(35, ' ') + "Real mode");
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Row(23), "Line 23");
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

struct KeysCase {
  const char* name;
  const char* keys;
  uint8_t mode;
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class RealModeViewerKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(RealModeViewerKeys, GiveTheSameScreenOnBothBuilds) {
  OnBoth(NumberedLines(60), "Keys", GetParam().keys, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Each, RealModeViewerKeys,
    ::testing::Values(KeysCase{"PageDown", "PgDn", 3}, KeysCase{"End", "End", 3},
                      KeysCase{"DownUp", "Down Down Down Up", 3},
                      KeysCase{"RightLeft", "Right Right Left", 3},
                      KeysCase{"Home", "PgDn PgDn Home", 3},
                      KeysCase{"DirectPath", "S PgDn Down", 3},
                      KeysCase{"DirectPathMono", "S PgDn Up", 7}, KeysCase{"ModeTwo", "PgDn", 2},
                      KeysCase{"Quit", "PgDn Esc", 3}, KeysCase{"QuitDirect", "s Down Esc", 3}),
    [](const ::testing::TestParamInfo<KeysCase>& each) { return std::string(each.param.name); });

TEST(RealModeViewer, EndsWithExitCodeZeroOnEsc) {
  const RunResult screen = OnBoth(NumberedLines(5), "", "Esc", 3);
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(screen.cursor_row, 23);
  EXPECT_EQ(screen.cursor_column, 0);
}

TEST(RealModeViewer, RefusesAGraphicsModeThroughInterrupt20h) {
  const RunResult screen = OnBoth(NumberedLines(5), "Mode", "", 4);
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.Row(0), "Wrong video mode, cannot display text");
  EXPECT_EQ(screen.Row(1), "");
}

TEST(RealModeViewer, RunsADocumentWhoseCodeLiesBeyondTheSegment) {
  // The text and LineTable fill the segment almost to its end; the code
  // segment that follows them is in the memory block beyond it.
  Scenario scenario;
  size_t line = 0;
  while (scenario.document.size() + 2 * (line + 2) + 40 < convert::document_room - 200) {
    scenario.document += "Line " + std::to_string(++line) + " of a long document\r\n";
  }
  scenario.title = "Long";
  scenario.keys = "End";
  const convert::BuildResult built = BuildDocument(scenario);
  ASSERT_GT(built.image.size(), 0x10000u - 0x100);
  const RunResult screen = RunScenario(scenario);
  EXPECT_FALSE(screen.exit_code.has_value());
  EXPECT_EQ(screen.Row(23), "Line " + std::to_string(line) + " of a long document");

  // With only the segment's part of the image loaded, the code beyond it is
  // missing: the harness refuses to run what lies there instead.
  pc::ScriptHost partial_driver(pc::ParseKeyScript("End"));
  pc::Pc partial(partial_driver);
  partial.Load(std::span(built.image).first(0x10000 - 0x100), scenario.environment);
  EXPECT_THROW(cpu::RunOnCpu(partial, built.exe), std::logic_error);
}

TEST(RealModeViewer, ComesBackFromADosCommand) {
  // The command on line 30 runs when PgDn draws it; after the key that ends
  // its wait the viewer is back on the first page.
  Scenario scenario;
  scenario.document = NumberedLines(29) + "~/X{echo back}\n" + NumberedLines(10);
  scenario.title = "Shell";
  scenario.keys = "PgDn a";
  scenario.environment = {"COMSPEC=C:\\COMMAND.COM"};
  int runs = 0;
  scenario.exec_handler = [&runs](pc::Pc&, pc::ExecRequest&) { return ++runs > 0; };
  const RunResult screen = RunScenario(scenario);
  EXPECT_EQ(runs, 2) << "once on each build";
  EXPECT_FALSE(screen.exit_code.has_value());
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_EQ(screen.exec_requests[0].program, "C:\\COMMAND.COM");
  const std::vector<uint8_t> tail{12,  '/', 'C', ' ', 'e', 'c', 'h',
                                  'o', ' ', 'b', 'a', 'c', 'k', '\r'};
  EXPECT_EQ(screen.exec_requests[0].tail, tail);
  ASSERT_EQ(screen.resize_requests.size(), 1u);
  EXPECT_EQ(screen.resize_requests[0].segment, pc::Pc::program_segment);
  // The block keeps the image and the code segment after it, which the
  // command would overwrite otherwise.
  ASSERT_GT(screen.Word(layout::code_paragraphs.offset), 0);
  EXPECT_EQ(screen.resize_requests[0].paragraphs, KeptParagraphs(screen));
  EXPECT_EQ(screen.Row(1), "Line 1");
}

}  // namespace
}  // namespace tildoc::test
