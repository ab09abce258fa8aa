// The instructions the DOS program executes on the emulated CPU for a built
// document and a key script: counted, not timed, so the same on any machine.
#pragma once

#include <cstdint>
#include <string>

#include "convert/build.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/script.h"

namespace tildoc::bench {

inline uint64_t Instructions(const convert::BuildResult& built, const std::string& keys) {
  pc::ScriptHost driver(pc::ParseKeyScript(keys));
  pc::Pc machine(driver);
  machine.Load(built.image, {});
  cpu::CpuOptions options = cpu::OptionsFor(realmode::ViewerProgram());
  options.count_instructions = true;
  return cpu::RunProgram(machine, built.exe, options).instructions;
}

}  // namespace tildoc::bench
