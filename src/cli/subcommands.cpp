#include <array>
#include <iostream>

#include "cli/commands.h"

namespace tildoc::cli {
namespace {

struct Subcommand {
  std::string_view name;
  void (*add)(CLI::App&, int&);
};

constexpr std::array subcommands {
  Subcommand{"build", AddBuildCommand}, Subcommand{"check", AddCheckCommand},
      Subcommand{"run", AddRunCommand}, Subcommand{"extract", AddExtractCommand},
      Subcommand{"info", AddInfoCommand}, Subcommand{"pages", AddPagesCommand},
      Subcommand{"render", AddRenderCommand},
#if defined(TILDOC_HAVE_TERMINAL)
      Subcommand{"view", AddViewCommand},
#endif
};

}  // namespace

void AddSubcommands(CLI::App& app, std::string_view first_argument, int& exit_code) {
  bool named = false;
  for (const Subcommand& subcommand : subcommands) {
    if (subcommand.name == first_argument) {
      subcommand.add(app, exit_code);
      named = true;
    }
  }
  if (!named && first_argument != "version") {
    for (const Subcommand& subcommand : subcommands) subcommand.add(app, exit_code);
  }
  AddVersionCommand(app, exit_code);
  if (!named && first_argument != "version") AddHelpCommand(app, exit_code);
}

int Failed(std::string_view command, const std::exception& error, int code) {
  std::cerr << "tildoc " << command << ": " << error.what() << '\n';
  return code;
}

}  // namespace tildoc::cli
