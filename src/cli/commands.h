// Each subcommand of tildoc registers itself on the application.
#pragma once

#include <CLI/CLI.hpp>
#include <string_view>

namespace tildoc::cli {

// The subcommand that ran sets the process's exit code here.
inline int exit_code = 0;

void AddBuildCommand(CLI::App& app);
void AddCheckCommand(CLI::App& app);
void AddRunCommand(CLI::App& app);
void AddViewCommand(CLI::App& app);
void AddVersionCommand(CLI::App& app);
void AddExtractCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddPagesCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);
void AddHelpCommand(CLI::App& app);

// Every subcommand, in the order of the help; only the one named when the
// first argument names one exactly, as setting up the others would take
// longer than a short run itself (help needs them all). The version flag is
// always there.
void AddSubcommands(CLI::App& app, std::string_view first_argument);

}  // namespace tildoc::cli
