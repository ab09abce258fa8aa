// The screen dump as a DOS program: its main routine is the viewer's entry.
#include "core/control/startup.h"
#include "realmode_dosbox/dump.h"

namespace tildoc {

void ViewerMain() { screen_dump::DumpMain(); }

}  // namespace tildoc
