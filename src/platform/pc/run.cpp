#include "platform/pc/run.h"

#include "image/startup.h"

namespace tildoc::pc {

std::optional<int> RunHostViewer(Pc& pc) {
  SetCurrentPc(&pc);
  try {
    ViewerMain();
  } catch (const ProgramExit& exit) {
    SetCurrentPc(nullptr);
    return exit.code();
  } catch (const ScriptEnded&) {
    SetCurrentPc(nullptr);
    return std::nullopt;
  } catch (...) {
    SetCurrentPc(nullptr);
    throw;
  }
}

}  // namespace tildoc::pc
