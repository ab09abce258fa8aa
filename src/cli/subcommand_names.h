// A first argument that names no subcommand: what to tell the user.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tildoc::cli {

// The edit distance between two words, a swap of two neighbours counting as
// one edit; letters compare without case.
size_t EditDistance(std::string_view a, std::string_view b);
// The name most like a mistyped one, when one is close enough to be meant.
std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names);
// The error line for an argument where a subcommand belongs, or nothing when
// the argument is an option or a subcommand.
std::optional<std::string> UnknownSubcommandError(const CLI::App& app, std::string_view argument);

}  // namespace tildoc::cli
