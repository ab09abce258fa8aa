// Start-up.
#pragma once

namespace tildoc {

// The main routine: checks the video mode, shows the first page and runs the
// main loop until the program ends. It does not return.
[[noreturn]] void ViewerMain();

}  // namespace tildoc
