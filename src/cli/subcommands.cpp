#include <array>

#include "cli/commands.h"

namespace tildoc::cli {
namespace {

struct Subcommand {
  std::string_view name;
  void (*add)(CLI::App&);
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

void AddSubcommands(CLI::App& app, std::string_view first_argument) {
  bool named = false;
  for (const Subcommand& subcommand : subcommands) {
    if (subcommand.name == first_argument) {
      subcommand.add(app);
      named = true;
    }
  }
  if (!named && first_argument != "version") {
    for (const Subcommand& subcommand : subcommands) subcommand.add(app);
  }
  AddVersionCommand(app);
  if (!named && first_argument != "version") AddHelpCommand(app);
}

}  // namespace tildoc::cli
