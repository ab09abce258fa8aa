// Which tildoc this is: the project's version and, when it was built from a
// git checkout, the commit.
#pragma once

#include <string>

namespace tildoc::version {

// The project's version, as CMake's project() gives it: "0.1.0".
extern const char* const project;
// The commit the program was built from, with "-modified" when the checkout
// had uncommitted changes; empty when built outside a checkout.
extern const char* const commit;

// "0.1.0" or "0.1.0 (git 1a2b3c4d5e6f)".
inline std::string Text() {
  std::string text = project;
  if (*commit != 0) text += std::string(" (git ") + commit + ")";
  return text;
}

}  // namespace tildoc::version
