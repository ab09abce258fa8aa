#include "platform/pc/run.h"

#include "image/startup.h"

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

}  // namespace tildoc::pc
