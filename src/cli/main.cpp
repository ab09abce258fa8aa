#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"tildoc: build and show self-displaying text documents"};
  app.require_subcommand(1);
  tildoc::cli::AddBuildCommand(app);
  tildoc::cli::AddRunCommand(app);
#if defined(TILDOC_HAVE_TERMINAL)
  tildoc::cli::AddViewCommand(app);
#endif
  CLI11_PARSE(app, argc, argv);
  return tildoc::cli::exit_code;
}
