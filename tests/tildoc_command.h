// Runs the tildoc program as a user calls it, for tests of its subcommands.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace tildoc::test {

// What the program wrote and its exit code. Standard error is in out too,
// unless the run kept it apart in err.
struct CommandResult {
  std::string out;
  std::string err;
  int status = -1;
};

enum class Errors : uint8_t { InOut, Apart };

inline std::string ReadAll(FILE* file) {
  std::string text;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), file)) > 0) text.append(buffer.data(), n);
  return text;
}

// arguments are shell words.
inline CommandResult Tildoc(const std::string& arguments, Errors errors = Errors::InOut) {
  CommandResult result;
  char err_file[] = "/tmp/tildoc-stderr-XXXXXX";
  if (errors == Errors::Apart) {
    const int fd = ::mkstemp(err_file);
    if (fd < 0) return result;
    ::close(fd);
  }
  const std::string command = std::string(TILDOC_BINARY) + " " + arguments +
                              (errors == Errors::Apart ? std::string(" 2>") + err_file : " 2>&1");
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    result.out = ReadAll(pipe);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (errors == Errors::Apart) {
    if (FILE* err = fopen(err_file, "r")) {
      result.err = ReadAll(err);
      fclose(err);
    }
    ::unlink(err_file);
  }
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace tildoc::test
