// The key table of tildoc view --help names a key for every handler of the
// viewer's key table, so that a key added there cannot be left out here.
#include "cli/view_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/image/keys.h"
#include "pc/pc_keyboard.h"

namespace tildoc {
namespace {

// The names in the key column (the first 28 characters) of the help's key
// lines: split at ", ", " or " and " ... ".
std::vector<std::string> NamedKeys() {
  std::istringstream help(cli::ViewKeyHelp());
  std::string line;
  std::vector<std::string> names;
  bool in_table = false;
  while (std::getline(help, line)) {
    if (line == "Keys:") {
      in_table = true;
      continue;
    }
    if (!in_table || line.rfind("  ", 0) != 0) {
      in_table = in_table && line.rfind("  ", 0) == 0;
      continue;
    }
    const std::string column = line.substr(2, 28);
    size_t start = 0;
    while (start < column.size()) {
      size_t end = column.size();
      size_t skip = 0;
      for (const std::string separator : {", ", " or ", " ... "}) {
        const size_t at = column.find(separator, start);
        if (at < end) {
          end = at;
          skip = separator.size();
        }
      }
      std::string name = column.substr(start, end - start);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty()) names.push_back(name);
      start = end + skip;
    }
  }
  return names;
}

bool Named(const std::vector<std::string>& names, uint8_t scan) {
  for (const std::string& name : names) {
    const std::optional<keyboard::Key> key = keyboard::KeyByName(name);
    if (key && key->scan == scan) return true;
  }
  return false;
}

TEST(ViewHelp, NamesAKeyForEveryHandlerOfTheKeyTable) {
  const std::vector<std::string> names = NamedKeys();
  ASSERT_FALSE(names.empty()) << "no key lines in tildoc view --help";
  for (const ScanTableEntry& entry : scan_table_entries) {
    EXPECT_TRUE(Named(names, entry.scan))
        << "the help names no key with scan code " << int{entry.scan} << " (handler "
        << int{entry.handler} << ")";
  }
  EXPECT_TRUE(Named(names, scan::f1) && Named(names, scan::f10)) << "the mark keys";
  EXPECT_TRUE(Named(names, scan::s)) << "S, which switches the output path";
}

}  // namespace
}  // namespace tildoc
