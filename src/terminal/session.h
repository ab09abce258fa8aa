// One run of tildoc view in the terminal: the emulated PC, its screen and
// keyboard on the terminal, the questions a document's commands ask, the
// watched file's reloads, and the terminal put back on every way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "terminal/viewer.h"

namespace tildoc::terminal {

struct SessionOutcome {
  int exit_code = 0;
  int signal = 0;  // the signal that ended the viewer, or 0
  // Why the document could not be written, and a watched file's standing
  // error: for standard error once the terminal is back.
  std::vector<std::string> write_failures;
  std::string watch_error;
};

// Runs the viewer on the image until the program ends; the terminal is
// restored when it returns. Throws TerminalError as RunTerminalViewer does.
SessionOutcome RunSession(std::span<const uint8_t> image,
                          const std::vector<std::string>& environment,
                          const ViewerOptions& options);

}  // namespace tildoc::terminal
