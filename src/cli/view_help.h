// The key table that ends tildoc view --help.
#pragma once

#include <string>

namespace tildoc::cli {

std::string ViewKeyHelp();

}  // namespace tildoc::cli
