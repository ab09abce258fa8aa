// Running the host build of the viewer core on an emulated PC.
#pragma once

#include <optional>

#include "pc/pc.h"

namespace tildoc::pc {

// Runs the viewer on pc, whose image is loaded, until the program ends (the
// exit code) or its driver ends the run (ScriptEnded: no value). Any other
// exception propagates.
std::optional<int> RunHostViewer(Pc& pc);

// The same from a Redraw at the view the segment holds (top_line,
// column_offset, the video fields a start-up set): for a document loaded
// again in place of the one shown. The leading colour applies as at start-up.
std::optional<int> ResumeHostViewer(Pc& pc);

}  // namespace tildoc::pc
