// tildoc --version and tildoc version.
#include <iostream>

#include "cli/commands.h"
#include "cli/version.h"

namespace tildoc::cli {

// Printing the version always succeeds: the exit code stays 0.
void AddVersionCommand(CLI::App& app, int& /*exit_code*/) {
  app.set_version_flag(
      "--version", [] { return "tildoc " + version::Text(); }, "Print the version and exit");
  CLI::App* command = app.add_subcommand("version", "Print the version");
  command->callback([] { std::cout << "tildoc " << version::Text() << '\n'; });
}

}  // namespace tildoc::cli
