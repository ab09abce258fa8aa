#include "cpu/cpu.h"

namespace tildoc::cpu {

std::optional<int> RunOnCpu(pc::Pc& pc, std::span<const uint8_t> exe) {
  // The host may run core code of its own while the program runs (a test's
  // command that reads the segment): the core sees this PC, as it does when
  // the host build runs.
  pc::AttachedPc attached(pc);
  return RunProgram(pc, exe, OptionsFor(realmode::ViewerProgram())).exit_code;
}

}  // namespace tildoc::cpu
