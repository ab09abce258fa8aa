// The environment a document's DOS program sees on the host.
#pragma once

#include <string>
#include <vector>

namespace tildoc::cli {

// The host's environment with COMSPEC first: the host's own COMSPEC, else its
// shell ($SHELL, else /bin/sh).
std::vector<std::string> HostEnvironment();

}  // namespace tildoc::cli
