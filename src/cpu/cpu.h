// The real DOS program on an emulated x86 CPU in real mode, against the emulated
// PC: its interrupts and port reads are answered by the Pc's services, as the
// host core's calls are. Host only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dos/program.h"
#include "pc/pc.h"

namespace tildoc::cpu {

// The program did what a DOS program of this image must not: touched memory
// outside its block, the frame buffer and page 0; wrote into its document, its
// LineTable, its code or its constant texts; raised a CPU exception; called an
// interrupt or service the emulated PC does not give; or ran past the time
// limit. The message says what and where (CS:IP).
class CpuFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CpuOptions {
  // More data-segment offsets [first, end) that the program must not write,
  // beyond those every image has (start-up code, banner, messages, prompts,
  // the scan table, the document's fields, the document and the LineTable).
  std::vector<std::pair<uint16_t, uint16_t>> read_only;
  // A run that takes longer than this on the wall clock is stopped as a fault.
  std::chrono::milliseconds time_limit{60'000};
  // Counts the instructions executed (slower).
  bool count_instructions = false;
};

// The options for a program built by the real-mode link: its constants are
// read-only too.
CpuOptions OptionsFor(const realmode::Program& program);

struct CpuRun {
  std::optional<int> exit_code;  // none when the key script ended the run
  uint64_t instructions = 0;     // when counted
  // The lowest segment offset the program's stack was written at (FFFFh when
  // it was not): how deep it went below the initial stack pointer.
  uint16_t lowest_stack = 0xFFFF;
};

// Runs the MZ executable exe as DOS would start it: at the Pc's program
// segment, whose PSP, environment block and whole load image Pc::Load has set
// up (std::logic_error if the code there is not the executable's), with CS:IP
// and SS:SP from the header and the memory block it asks for. Ends when the
// program ends (its exit code) or the Pc's host ends the run (ScriptEnded:
// no exit code). Throws CpuFault for what the program must not do; other
// exceptions of the Pc propagate.
CpuRun RunProgram(pc::Pc& pc, std::span<const uint8_t> exe, const CpuOptions& options);

// The viewer's executable on the emulated CPU, as RunHostViewer runs the host
// core: the exit code, or none when the key script ended the run.
std::optional<int> RunOnCpu(pc::Pc& pc, std::span<const uint8_t> exe);

}  // namespace tildoc::cpu
