/*
 * Runs the viewer core on a PC that stays attached for the length of the call, and turns the two
 * exceptions that end a run into the return value.
 */
#include "pc/run.h"

#include "core/control/go_home.h"
#include "core/control/main_loop.h"
#include "core/control/startup.h"

namespace tildoc::pc {

std::optional<int> RunHostViewer(Pc& pc) {
  AttachedPc attached(pc);
  try {
    ViewerMain();
  } catch (const ProgramExit& exit) {
    return exit.code();
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

std::optional<int> ResumeHostViewer(Pc& pc) {
  AttachedPc attached(pc);
  try {
    // ViewerMain is bypassed here, so this must come before the loop's first redraw.
    ApplyLeadingColour();
    RunMainLoop(Next::Redraw);
  } catch (const ProgramExit& exit) {
    return exit.code();
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

}  // namespace tildoc::pc
