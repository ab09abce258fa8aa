// tildoc help [SUBCOMMAND]: the help of tildoc --help or tildoc SUBCOMMAND --help.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/subcommand_names.h"

namespace tildoc::cli {

void AddHelpCommand(CLI::App& app, int& exit_code) {
  auto name = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Print the help of tildoc, or of one subcommand");
  help->add_option("subcommand", *name, "The subcommand whose help to print");
  help->callback([&app, name, &exit_code] {
    // The application's own help would be this subcommand's, as it ran.
    if (name->empty()) {
      std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
      return;
    }
    for (const CLI::App* command : app.get_subcommands({})) {
      if (command->check_name(*name)) {
        std::cout << command->help(app.get_name());
        return;
      }
    }
    std::cerr << "tildoc help: " << UnknownSubcommandError(app, *name).value_or("?") << '\n';
    exit_code = 2;
  });
}

}  // namespace tildoc::cli
