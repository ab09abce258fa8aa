// The real BIOS and DOS services, and the emulated CPU that runs them: the
// service probe runs once on the host against the emulated PC's services and
// once as a real DOS program on the emulated CPU, and the PC must have seen
// the same from both.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "file_text.h"
#include "pc/script.h"
#include "realmode_build.h"
#include "realmode_probe/probe.h"
#include "scenario.h"
#include "temporary_directory.h"

namespace tildoc::realmode {
const Program& ProbeProgram();
}

namespace tildoc {
namespace {

convert::BuildResult BuildProbe(const std::string& document) {
  return test::BuildWithProgram(realmode::ProbeProgram(), document);
}

// Everything the emulated PC saw of one run, and the file it wrote.
struct Seen {
  test::RunResult screen;
  std::string file;
};

class Probe {
 public:
  explicit Probe(std::string keys, uint8_t mode = 3)
      : driver_(pc::ParseKeyScript(keys)), machine_(driver_) {
    machine_.set_video_mode(mode);
    driver_.execute = [](pc::Pc&, pc::ExecRequest&) { return true; };
  }
  pc::Pc& machine() { return machine_; }

  void Load(const convert::BuildResult& built) {
    machine_.Load(built.image, {"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"});
  }

  Seen Capture(std::optional<int> exit_code, const std::string& file) {
    return {test::Capture(machine_, exit_code), test::FileText(file)};
  }

 private:
  pc::ScriptHost driver_;
  pc::Pc machine_;
};

Seen RunProbeOnHost(const convert::BuildResult& built, const std::string& keys,
                    const std::string& file, uint8_t mode = 3) {
  Probe probe(keys, mode);
  probe.Load(built);
  std::optional<int> exit_code;
  try {
    pc::AttachedPc attached(probe.machine());
    probe::ProbeMain();
  } catch (const pc::ProgramExit& exit) {
    exit_code = exit.code();
  } catch (const pc::ScriptEnded&) {
  }
  return probe.Capture(exit_code, file);
}

Seen RunProbeOnCpu(const convert::BuildResult& built, const std::string& keys,
                   const std::string& file, uint8_t mode = 3) {
  Probe probe(keys, mode);
  probe.Load(built);
  cpu::CpuRun run =
      cpu::RunProgram(probe.machine(), built.exe, cpu::OptionsFor(realmode::ProbeProgram()));
  return probe.Capture(run.exit_code, file);
}

class RealModeServices : public test::WithTemporaryDirectory {
 protected:
  void SetUp() override {
    WithTemporaryDirectory::SetUp();
    file_ = Path("OUT.TXT");
    // The probe takes the name into file_field.
    ASSERT_LE(file_.size(), layout::file_field.capacity);
  }

  std::string Document() const { return "A probe\n" + file_ + "\nthird line\n"; }

  std::string file_;
};

void ExpectSame(const Seen& host, const Seen& cpu) {
  EXPECT_EQ(test::Differences(host.screen, cpu.screen), "");
  EXPECT_EQ(cpu.file, host.file);
}

TEST_F(RealModeServices, EveryServiceGivesTheSameOnTheCpuAsOnTheHost) {
  const convert::BuildResult built = BuildProbe(Document());
  const std::string keys = "T Ctrl-S F10";
  const Seen host = RunProbeOnHost(built, keys, file_);
  std::filesystem::remove(file_);
  const Seen cpu = RunProbeOnCpu(built, keys, file_);
  ExpectSame(host, cpu);

  // What the probe saw, as the emulated PC gives it.
  EXPECT_EQ(cpu.screen.exit_code, probe::exit_code);
  EXPECT_EQ(cpu.screen.Row(2), "M03");
  EXPECT_EQ(cpu.screen.Row(3), "      C0305");
  EXPECT_EQ(cpu.screen.Row(4), "          *****     #  C0414");
  EXPECT_EQ(cpu.screen.Attribute(4, 10), 0x4E);
  EXPECT_EQ(cpu.screen.Attribute(4, 14), 0x4E);
  EXPECT_EQ(cpu.screen.Attribute(4, 20), 0x5A);
  // Row six moved up into row five; the part of row 6 that moved down is
  // blank in the fill attribute.
  EXPECT_EQ(cpu.screen.Row(5), "row six");
  EXPECT_EQ(cpu.screen.Attribute(6, 2), 0x2F);
  EXPECT_EQ(cpu.screen.Attribute(21, 75), 0x3F);
  EXPECT_EQ(cpu.screen.Row(10).substr(0, 22), "K1454 1454 1F13 4400 T");
  EXPECT_EQ(cpu.screen.Row(10).substr(30), " P0100");
  EXPECT_EQ(cpu.screen.Row(12).substr(3, 1), "A");
  EXPECT_EQ(cpu.screen.Attribute(12, 3), 0x2F);
  EXPECT_EQ(cpu.screen.Row(14), "Press any key to continue.......");
  // The document written whole, then its first three bytes overwritten with
  // those of the scan table.
  const std::string text(built.image.begin() + (layout::document_start - layout::image_start),
                         built.image.begin() + (layout::document_start - layout::image_start) +
                             static_cast<long>(Document().size() + 3));
  char written[8];
  std::snprintf(written, sizeof written, "%04zX", text.size());
  // Reopened after the close, the file gets the lowest free handle again.
  EXPECT_EQ(cpu.screen.Row(16), std::string(" F0005+") + written + " O00050003 N---");
  EXPECT_EQ(cpu.file, "\x4B\x4D\x47" + text.substr(3));
  EXPECT_EQ(cpu.screen.Row(17), " R+- X0011+ back 0004 E");
  ASSERT_EQ(cpu.screen.exec_requests.size(), 1u);
  EXPECT_EQ(cpu.screen.exec_requests[0].program, "C:\\COMMAND.COM");
  EXPECT_EQ(cpu.screen.exec_requests[0].tail_segment, pc::Pc::program_segment);
  EXPECT_EQ(cpu.screen.exec_requests[0].tail_offset, layout::command_tail.offset);
  ASSERT_EQ(cpu.screen.resize_requests.size(), 2u);
  EXPECT_EQ(cpu.screen.resize_requests[0].paragraphs, 0x2000);
}

TEST_F(RealModeServices, ModeSevenUsesTheMonochromeFrameBuffer) {
  const convert::BuildResult built = BuildProbe(Document());
  const Seen host = RunProbeOnHost(built, "a b", file_, 7);
  std::filesystem::remove(file_);
  const Seen cpu = RunProbeOnCpu(built, "a b", file_, 7);
  ExpectSame(host, cpu);
  EXPECT_EQ(cpu.screen.Row(2), "M07");
  EXPECT_EQ(cpu.screen.Row(12).substr(3, 1), "A");
}

TEST_F(RealModeServices, AScriptThatEndsStopsTheRunOnTheCpu) {
  const convert::BuildResult built = BuildProbe(Document());
  const Seen host = RunProbeOnHost(built, "T", file_);
  const Seen cpu = RunProbeOnCpu(built, "T", file_);
  ExpectSame(host, cpu);
  EXPECT_FALSE(cpu.screen.exit_code.has_value());
  EXPECT_EQ(cpu.screen.Row(10), "K1454 1454");
}

// Mistakes a program can make, each stopped with a message that names it.
struct Mistake {
  uint8_t action;
  const char* message;
};

void PrintTo(const Mistake& c, std::ostream* out) { *out << c.message; }

class RealModeMistakes : public RealModeServices, public ::testing::WithParamInterface<Mistake> {};

TEST_P(RealModeMistakes, StopTheRunWithAFault) {
  const Mistake mistake = GetParam();
  const convert::BuildResult built =
      BuildProbe(std::string(1, static_cast<char>(mistake.action)) + " probe\n" + file_ + "\n");
  try {
    RunProbeOnCpu(built, "", file_);
    FAIL() << "the run ended without a fault";
  } catch (const cpu::CpuFault& fault) {
    EXPECT_NE(std::string(fault.what()).find(mistake.message), std::string::npos) << fault.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Each, RealModeMistakes,
                         ::testing::Values(Mistake{probe::write_document,
                                                   "into the document and its LineTable"},
                                           Mistake{probe::write_code, "into the code"},
                                           Mistake{probe::read_far, "outside the program's block"},
                                           Mistake{probe::shrink_block, "a fetch"},
                                           Mistake{probe::bad_interrupt, "interrupt 13h"}));

}  // namespace
}  // namespace tildoc
