// The screen dump that the DOS emulator cross-check runs after the viewer: on
// the emulated CPU it must save exactly the PC's screen, cursor and mode.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/script.h"
#include "realmode_build.h"
#include "realmode_dosbox/dump.h"

namespace tildoc::realmode {
const Program& ScreenDumpProgram();
}

namespace tildoc {
namespace {

class RealModeScreenDump : public ::testing::TestWithParam<uint8_t> {};

TEST_P(RealModeScreenDump, SavesTheScreenTheCursorAndTheMode) {
  const uint8_t mode = GetParam();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("tildoc-dump-" + std::to_string(::getpid()) + "-" + std::to_string(mode) + ".DMP");
  ASSERT_LE(file.string().size(), layout::file_field.capacity);
  const realmode::Program& program = realmode::ScreenDumpProgram();
  const std::string document = file.string() + "\n";
  const convert::BuildResult built = test::BuildWithProgram(program, document);

  pc::ScriptHost driver({});
  pc::Pc machine(driver);
  machine.set_video_mode(mode);
  machine.Load(built.image, {});
  // Every cell different, so that a dump off by one cell shows.
  for (uint16_t cell = 0; cell < screen_dump::cells; ++cell) {
    machine.At(machine.frame_segment(), static_cast<uint16_t>(2 * cell)) =
        static_cast<uint8_t>(cell);
    machine.At(machine.frame_segment(), static_cast<uint16_t>(2 * cell + 1)) =
        static_cast<uint8_t>(cell >> 8 | 0x10);
  }
  machine.VideoSetCursor(17, 42);

  const cpu::CpuRun run = cpu::RunProgram(machine, built.exe, cpu::OptionsFor(program));
  EXPECT_EQ(run.exit_code, 0);
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> dump((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  ASSERT_EQ(dump.size(), screen_dump::size);
  for (size_t cell = 0; cell < screen_dump::cells; ++cell) {
    ASSERT_EQ(dump[2 * cell], static_cast<uint8_t>(cell)) << "cell " << cell;
    ASSERT_EQ(dump[2 * cell + 1], static_cast<uint8_t>(cell >> 8 | 0x10)) << "cell " << cell;
  }
  const size_t cursor = 2 * size_t{screen_dump::cells};
  EXPECT_EQ(dump[cursor], 17);
  EXPECT_EQ(dump[cursor + 1], 42);
  EXPECT_EQ(dump[cursor + 2], mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, RealModeScreenDump, ::testing::Values(3, 7));

}  // namespace
}  // namespace tildoc
