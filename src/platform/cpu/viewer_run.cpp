#include "platform/cpu/cpu.h"

namespace tildoc::cpu {

std::optional<int> RunOnCpu(pc::Pc& pc, std::span<const uint8_t> exe) {
  // The PC's own hooks (a program that a command runs, a printer) may ask
  // for the running PC, as they do under the host core.
  pc::SetCurrentPc(&pc);
  try {
    std::optional<int> exit_code =
        RunProgram(pc, exe, OptionsFor(realmode::ViewerProgram())).exit_code;
    pc::SetCurrentPc(nullptr);
    return exit_code;
  } catch (...) {
    pc::SetCurrentPc(nullptr);
    throw;
  }
}

}  // namespace tildoc::cpu
