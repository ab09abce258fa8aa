#include <iostream>

#include "cli/commands.h"
#include "cli/subcommand_names.h"

int main(int argc, char** argv) {
  CLI::App app{"tildoc: build and show self-displaying text documents"};
  app.require_subcommand(1);
  tildoc::cli::AddBuildCommand(app);
  tildoc::cli::AddCheckCommand(app);
  tildoc::cli::AddRunCommand(app);
  tildoc::cli::AddExtractCommand(app);
  tildoc::cli::AddInfoCommand(app);
  tildoc::cli::AddPagesCommand(app);
  tildoc::cli::AddRenderCommand(app);
#if defined(TILDOC_HAVE_TERMINAL)
  tildoc::cli::AddViewCommand(app);
#endif
  tildoc::cli::AddVersionCommand(app);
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
  return tildoc::cli::exit_code;
}
