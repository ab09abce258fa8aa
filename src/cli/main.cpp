#include <iostream>

#include "cli/commands.h"
#include "cli/subcommand_names.h"

int main(int argc, char** argv) {
  CLI::App app{"tildoc: build and show self-displaying text documents"};
  app.require_subcommand(1);
  int exit_code = 0;
  tildoc::cli::AddSubcommands(app, argc > 1 ? argv[1] : "", exit_code);
  if (argc > 1) {
    if (const auto error = tildoc::cli::UnknownSubcommandError(app, argv[1])) {
      std::cerr << "tildoc: " << *error << '\n';
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help is a success; any mistake on the command line is exit code 2.
    return app.exit(error) == 0 ? 0 : 2;
  }
  return exit_code;
}
