#include "cli/subcommand_names.h"

#include <algorithm>
#include <cctype>

namespace tildoc::cli {
namespace {

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the optimal-string-alignment table suffice.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
          Folded(a[i - 2]) == Folded(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
  std::optional<std::string> best;
  size_t best_distance = 0;
  for (const std::string& name : names) {
    const size_t distance = EditDistance(typed, name);
    // One slip in a short name, two in a longer one; more is another word.
    const size_t allowed = name.size() <= 4 ? 1 : 2;
    if (distance > allowed || distance >= name.size()) continue;
    if (!best || distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::string> UnknownSubcommandError(const CLI::App& app, std::string_view argument) {
  if (argument.empty() || argument.front() == '-') return std::nullopt;
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(std::string(argument))) return std::nullopt;
    names.push_back(command->get_name());
  }
  std::string message = "unknown subcommand '" + std::string(argument) + "'";
  if (std::optional<std::string> meant = ClosestName(argument, names)) {
    message += "; did you mean '" + *meant + "'?";
  } else {
    message += " (see tildoc --help)";
  }
  return message;
}

}  // namespace tildoc::cli
