// The probe as a DOS program: its main routine is the viewer's entry.
#include "core/control/startup.h"
#include "realmode_probe/probe.h"

namespace tildoc {

void ViewerMain() { probe::ProbeMain(); }

}  // namespace tildoc
