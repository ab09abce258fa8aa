// Each subcommand of tildoc registers itself on the application.
#pragma once

#include <CLI/CLI.hpp>
#include <exception>
#include <string_view>

namespace tildoc::cli {

void AddBuildCommand(CLI::App& app, int& exit_code);
void AddCheckCommand(CLI::App& app, int& exit_code);
void AddRunCommand(CLI::App& app, int& exit_code);
void AddViewCommand(CLI::App& app, int& exit_code);
void AddVersionCommand(CLI::App& app, int& exit_code);
void AddExtractCommand(CLI::App& app, int& exit_code);
void AddInfoCommand(CLI::App& app, int& exit_code);
void AddPagesCommand(CLI::App& app, int& exit_code);
void AddRenderCommand(CLI::App& app, int& exit_code);
void AddHelpCommand(CLI::App& app, int& exit_code);

// Every subcommand, in the order of the help; only the one named when the
// first argument names one exactly, as setting up the others would take
// longer than a short run itself (help needs them all). The version flag is
// always there. The subcommand that runs sets exit_code.
void AddSubcommands(CLI::App& app, std::string_view first_argument, int& exit_code);

// How a subcommand fails: "tildoc COMMAND: what went wrong" on standard
// error; returns the exit code given.
int Failed(std::string_view command, const std::exception& error, int code);

}  // namespace tildoc::cli
