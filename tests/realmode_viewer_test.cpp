// The viewer as a real DOS program on the emulated CPU: the same document and
// keys give the same screen, cursor, exit code and state as the host core.
#if defined(TILDOC_HAVE_CPU)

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

struct Outcome {
  std::optional<int> exit_code;
  std::vector<uint8_t> cells;  // character, attribute; 25 x 80
  bios::CursorPosition cursor{};
  int bells = 0;
  std::vector<uint8_t> state;  // the image's settings and fields

  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      const auto character = static_cast<char>(cells[static_cast<size_t>((row * 80 + column) * 2)]);
      text.push_back(character == 0 ? ' ' : character);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

enum class Build { Host, Cpu };

// A word of a load image, by segment offset.
uint16_t Get16(const std::vector<uint8_t>& image, uint16_t offset) {
  const size_t at = offset - layout::image_start;
  return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

Outcome Run(Build build, const convert::BuildResult& built, const std::string& keys, uint8_t mode) {
  pc::ScriptDriver driver(pc::ParseKeyScript(keys));
  pc::Pc machine(driver);
  machine.set_video_mode(mode);
  machine.Load(built.image, {"COMSPEC=C:\\COMMAND.COM"});
  Outcome outcome;
  outcome.exit_code =
      build == Build::Host ? pc::RunHostViewer(machine) : cpu::RunOnCpu(machine, built.exe);
  outcome.cells = test::ScreenCells(machine);
  outcome.cursor = machine.cursor();
  outcome.bells = machine.bells();
  // Everything of the segment that both builds keep alike: the settings and
  // flags before the viewer region, its two fixed bytes, and all the fields
  // from the write prompt to line_table_offset.
  const uint8_t* segment = machine.segment();
  outcome.state.assign(segment + layout::video_segment.offset,
                       segment + layout::viewer_region.offset);
  outcome.state.push_back(segment[layout::autoscroll_direction.offset]);
  outcome.state.push_back(segment[layout::insert_mode.offset]);
  outcome.state.insert(outcome.state.end(), segment + layout::zero_after_viewer.offset,
                       segment + layout::stack_area.offset);
  return outcome;
}

void ExpectSameOnBoth(const convert::BuildResult& built, const std::string& keys, uint8_t mode,
                      Outcome* cpu_outcome = nullptr) {
  const Outcome host = Run(Build::Host, built, keys, mode);
  const Outcome cpu = Run(Build::Cpu, built, keys, mode);
  EXPECT_EQ(cpu.exit_code, host.exit_code);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(cpu.Row(row), host.Row(row)) << "row " << row;
  EXPECT_EQ(cpu.cells, host.cells) << "the attributes differ";
  EXPECT_EQ(cpu.cursor.row, host.cursor.row);
  EXPECT_EQ(cpu.cursor.column, host.cursor.column);
  EXPECT_EQ(cpu.bells, host.bells);
  EXPECT_EQ(cpu.state, host.state) << "the image's fields differ";
  if (cpu_outcome != nullptr) *cpu_outcome = cpu;
}

TEST(RealModeViewer, ShowsTheFirstPageAsTheHostCoreDoes) {
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(40), "Real mode");
  Outcome cpu;
  ExpectSameOnBoth(built, "", 3, &cpu);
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

class RealModeViewerKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(RealModeViewerKeys, GiveTheSameScreenOnBothBuilds) {
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(60), "Keys");
  ExpectSameOnBoth(built, GetParam().keys, GetParam().mode);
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
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(5), "");
  Outcome cpu;
  ExpectSameOnBoth(built, "Esc", 3, &cpu);
  EXPECT_EQ(cpu.exit_code, 0);
  EXPECT_EQ(cpu.cursor.row, 23);
  EXPECT_EQ(cpu.cursor.column, 0);
}

TEST(RealModeViewer, RefusesAGraphicsModeThroughInterrupt20h) {
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(5), "Mode");
  Outcome cpu;
  ExpectSameOnBoth(built, "", 4, &cpu);
  EXPECT_EQ(cpu.exit_code, 0);
  EXPECT_EQ(cpu.bells, 1);
  EXPECT_EQ(cpu.Row(0), "Wrong video mode, cannot display text");
  EXPECT_EQ(cpu.Row(1), "");
}

class RealModeOlderProcessor : public ::testing::TestWithParam<cpu::Processor> {};

TEST_P(RealModeOlderProcessor, GetsTheMessageAndNothingElse) {
  const convert::BuildResult built = BuildRealViewer(test::NumberedLines(5), "Old");
  pc::ScriptDriver driver(pc::ParseKeyScript(""));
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

  pc::ScriptDriver driver(pc::ParseKeyScript("End"));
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
  pc::ScriptDriver partial_driver(pc::ParseKeyScript("End"));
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
      (layout::document_start + Get16(built.image, layout::document_length.offset) +
       2u * Get16(built.image, layout::line_count.offset) + 15) /
      16);
  const uint16_t code_paragraphs = Get16(built.image, realmode::code_paragraphs_word);
  ASSERT_GT(code_paragraphs, 0);
  for (Build build : {Build::Host, Build::Cpu}) {
    SCOPED_TRACE(build == Build::Host ? "host" : "cpu");
    pc::ScriptDriver driver(pc::ParseKeyScript("PgDn a"));
    pc::Pc machine(driver);
    int runs = 0;
    machine.exec_handler = [&runs](pc::ExecRequest&) { return ++runs > 0; };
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

#endif
