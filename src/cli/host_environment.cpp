#include "cli/host_environment.h"

#include <cstdlib>

extern char** environ;

namespace tildoc::cli {

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> entries;
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = std::getenv("SHELL");
  std::string value =
      comspec != nullptr ? comspec : (shell != nullptr && *shell != 0 ? shell : "/bin/sh");
  // First, so that a long environment that is cut short still holds it.
  entries.push_back("COMSPEC=" + value);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.starts_with("COMSPEC=")) continue;
    entries.push_back(text);
  }
  return entries;
}

}  // namespace tildoc::cli
