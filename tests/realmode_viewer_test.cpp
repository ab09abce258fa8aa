// The viewer as a real DOS program on the emulated CPU: the same document and
// keys give the same screen, cursor, exit code and state as the host core.

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>

#include "convert/build.h"
#include "convert/image_template.h"
#include "image/layout.h"
#include "platform/cpu/cpu.h"
#include "platform/pc/run.h"
#include "platform/pc/script.h"
#include "platform/realmode/program.h"
#include "realmode_build.h"
#include "scenario.h"

namespace tildoc {
namespace {

convert::BuildResult BuildRealViewer(const std::string& document, const std::string& title) {
  convert::BuildOptions options;
  options.title = title;
  return test::BuildWithProgram(realmode::ViewerProgram(), document, options);
}

enum class Build { Host, Cpu };

// The scenario on both builds: the test fails where the DOS program and the
// host core disagree. Gives the DOS program's screen.
test::RunResult OnBoth(const std::string& document, const std::string& title,
                       const std::string& keys, uint8_t mode) {
  test::Scenario scenario;
  scenario.document = document;
  scenario.title = title;
  scenario.keys = keys;
  scenario.mode = mode;
  const test::RunResult host = test::RunScenarioOnHost(scenario);
  const test::RunResult dos = test::RunScenarioOnCpu(scenario);
  EXPECT_EQ(test::Differences(host, dos), "");
  return dos;
}

TEST(RealModeViewer, ShowsTheFirstPageAsTheHostCoreDoes) {
  const test::RunResult cpu = OnBoth(test::NumberedLines(40), "Real mode", "", 3);
  EXPECT_FALSE(cpu.exit_code.has_value());
  EXPECT_EQ(cpu.Row(0), std::string(35, ' ') + "Real mode");
  EXPECT_EQ(cpu.Row(1), "Line 1");
  EXPECT_EQ(cpu.Row(23), "Line 23");
  EXPECT_EQ(cpu.Row(24).substr(63), "Row=0001,Col=001");
}

struct KeysCase {
  const char* name;
  const char* keys;
  uint8_t mode;
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class RealModeViewerKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(RealModeViewerKeys, GiveTheSameScreenOnBothBuilds) {
  OnBoth(test::NumberedLines(60), "Keys", GetParam().keys, GetParam().mode);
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
  const test::RunResult cpu = OnBoth(test::NumberedLines(5), "", "Esc", 3);
  EXPECT_EQ(cpu.exit_code, 0);
  EXPECT_EQ(cpu.cursor_row, 23);
  EXPECT_EQ(cpu.cursor_column, 0);
}

TEST(RealModeViewer, RefusesAGraphicsModeThroughInterrupt20h) {
  const test::RunResult cpu = OnBoth(test::NumberedLines(5), "Mode", "", 4);
  EXPECT_EQ(cpu.exit_code, 0);
  EXPECT_EQ(cpu.bells, 1);
  EXPECT_EQ(cpu.Row(0), "Wrong video mode, cannot display text");
  EXPECT_EQ(cpu.Row(1), "");
}

}  // namespace

namespace cpu {
void PrintTo(Processor processor, std::ostream* out) {
  *out << (processor == Processor::i8086  ? "8086"
           : processor == Processor::i286 ? "80286"
                                          : "80386");
}
}  // namespace cpu

namespace {

class RealModeOlderProcessor : public ::testing::TestWithParam<cpu::Processor> {};

TEST_P(RealModeOlderProcessor, GetsTheMessageAndNothingElse) {
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(5), "Old");
  pc::ScriptHost driver(pc::ParseKeyScript(""));
  pc::Pc machine(driver);
  machine.Load(built.image, {"COMSPEC=C:\\COMMAND.COM"});
  cpu::CpuOptions options = cpu::OptionsFor(realmode::ViewerProgram());
  options.processor = GetParam();
  EXPECT_EQ(cpu::RunProgram(machine, built.exe, options).exit_code, 0);
  std::string top;
  for (uint8_t column = 0; column < 80; ++column) {
    top.push_back(static_cast<char>(machine.cell(0, column).character));
  }
  EXPECT_EQ(top.substr(0, top.find_last_not_of(' ') + 1),
            "This program needs an 80386 or later processor.");
  EXPECT_EQ(machine.cursor().row, 1);
  EXPECT_EQ(machine.cell(1, 0).character, ' ');
  EXPECT_EQ(machine.cell(24, 0).attribute, 0x07) << "the footer was drawn";
}

INSTANTIATE_TEST_SUITE_P(Each, RealModeOlderProcessor,
                         ::testing::Values(cpu::Processor::i8086, cpu::Processor::i286));

TEST(RealModeViewer, RunsADocumentWhoseCodeLiesBeyondTheSegment) {
  // The text and LineTable fill the segment almost to its end; the code
  // segment that follows them is in the memory block beyond it.
  std::string document;
  size_t line = 0;
  while (document.size() + 2 * (line + 2) + 40 < convert::document_room - 200) {
    document += "Line " + std::to_string(++line) + " of a long document\r\n";
  }
  const convert::BuildResult built = BuildRealViewer(document, "Long");
  ASSERT_GT(built.image.size(), 0x10000u - 0x100);

  pc::ScriptHost driver(pc::ParseKeyScript("End"));
  pc::Pc machine(driver);
  machine.Load(built.image, {"COMSPEC=C:\\COMMAND.COM"});
  EXPECT_FALSE(cpu::RunOnCpu(machine, built.exe).has_value());
  std::string last;
  for (uint8_t column = 0; column < 80; ++column) {
    last.push_back(static_cast<char>(machine.cell(23, column).character));
  }
  EXPECT_EQ(last.substr(0, last.find_last_not_of(' ') + 1),
            "Line " + std::to_string(line) + " of a long document");

  // With only the segment's part of the image loaded, the code beyond it is
  // missing: the harness refuses to run what lies there instead.
  pc::ScriptHost partial_driver(pc::ParseKeyScript("End"));
  pc::Pc partial(partial_driver);
  partial.Load(std::span(built.image).first(0x10000 - 0x100), {"COMSPEC=C:\\COMMAND.COM"});
  EXPECT_THROW(cpu::RunOnCpu(partial, built.exe), std::logic_error);
}

TEST(RealModeViewer, ComesBackFromADosCommand) {
  // The command on line 30 runs when PgDn draws it; after the key that ends
  // its wait the viewer is back on the first page.
  std::string document = test::NumberedLines(29) + "~/X{echo back}\n" + test::NumberedLines(10);
  const convert::BuildResult built = BuildRealViewer(document, "Shell");
  const uint16_t image_paragraphs = static_cast<uint16_t>(
      (layout::document_start + convert::ImageWord(built.image, layout::document_length.offset) +
       2u * convert::ImageWord(built.image, layout::line_count.offset) + 15) /
      16);
  const uint16_t code_paragraphs = convert::ImageWord(built.image, realmode::code_paragraphs_word);
  ASSERT_GT(code_paragraphs, 0);
  for (Build build : {Build::Host, Build::Cpu}) {
    SCOPED_TRACE(build == Build::Host ? "host" : "cpu");
    pc::ScriptHost driver(pc::ParseKeyScript("PgDn a"));
    int runs = 0;
    driver.execute = [&runs](pc::Pc&, pc::ExecRequest&) { return ++runs > 0; };
    pc::Pc machine(driver);
    machine.Load(built.image, {"COMSPEC=C:\\COMMAND.COM"});
    const std::optional<int> exit_code =
        build == Build::Host ? pc::RunHostViewer(machine) : cpu::RunOnCpu(machine, built.exe);
    EXPECT_FALSE(exit_code.has_value());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(machine.exec_requests().size(), 1u);
    EXPECT_EQ(machine.exec_requests()[0].program, "C:\\COMMAND.COM");
    const std::vector<uint8_t> tail{12,  '/', 'C', ' ', 'e', 'c', 'h',
                                    'o', ' ', 'b', 'a', 'c', 'k', '\r'};
    EXPECT_EQ(machine.exec_requests()[0].tail, tail);
    ASSERT_EQ(machine.resize_requests().size(), 1u);
    EXPECT_EQ(machine.resize_requests()[0].segment, pc::Pc::program_segment);
    // The block keeps the image and the code segment after it, which the
    // command would overwrite otherwise.
    EXPECT_EQ(machine.resize_requests()[0].paragraphs, image_paragraphs + code_paragraphs);
    std::string row;
    for (uint8_t column = 0; column < 6; ++column) {
      row.push_back(static_cast<char>(machine.cell(1, column).character));
    }
    EXPECT_EQ(row, "Line 1");
  }
}

}  // namespace
}  // namespace tildoc
