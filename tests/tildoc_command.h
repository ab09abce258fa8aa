// Runs the tildoc program as a user calls it, for tests of its subcommands.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace tildoc::test {

// What the program wrote (standard output and error together) and its exit code.
struct CommandResult {
  std::string out;
  int status = -1;
};

inline CommandResult Tildoc(const std::string& arguments) {
  const std::string command = std::string(TILDOC_BINARY) + " " + arguments + " 2>&1";
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace tildoc::test
