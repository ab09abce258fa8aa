#include "platform/cpu/cpu.h"

namespace tildoc::cpu {

std::optional<int> RunOnCpu(pc::Pc& pc, std::span<const uint8_t> exe) {
  return RunProgram(pc, exe, OptionsFor(realmode::ViewerProgram())).exit_code;
}

}  // namespace tildoc::cpu
