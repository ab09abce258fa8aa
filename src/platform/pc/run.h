// Running the host build of the viewer core on an emulated PC.
#pragma once

#include <optional>

#include "platform/pc/pc.h"

namespace tildoc::pc {

// Runs the viewer on pc, whose image is loaded, until the program ends (the
// exit code) or its driver ends the run (ScriptEnded: no value). Any other
// exception propagates.
std::optional<int> RunHostViewer(Pc& pc);

}  // namespace tildoc::pc
