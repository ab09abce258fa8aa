// Whole files read as the tests compare them: bytes in a string.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tildoc::test {

// Empty when the file cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file of the source tree, by its path from the top.
inline std::string SourceText(const std::string& path) {
  return FileText(std::filesystem::path(TILDOC_SOURCE_DIR) / path);
}

}  // namespace tildoc::test
