#include "terminal/viewer.h"

#include <csignal>
#include <iostream>

#include "terminal/session.h"

namespace tildoc::terminal {

int RunTerminalViewer(std::span<const uint8_t> image, const std::vector<std::string>& environment,
                      const ViewerOptions& options) {
  const SessionOutcome outcome = RunSession(image, environment, options);
  // The program itself only says that a write failed; why, once the terminal
  // is back.
  for (const std::string& failure : outcome.write_failures) {
    std::cerr << "tildoc view: " << failure << '\n';
  }
  if (!outcome.watch_error.empty()) std::cerr << "tildoc view: " << outcome.watch_error << '\n';
  if (outcome.signal != 0) {
    // End as the signal would have ended us, now that the terminal is back.
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
  }
  return outcome.exit_code;
}

}  // namespace tildoc::terminal
