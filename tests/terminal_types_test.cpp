// tildoc view on terminal types that are not xterm: run in a
// pseudo-terminal, reading every byte the viewer writes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "temporary_directory.h"

namespace tildoc {
namespace {

struct Outcome {
  std::string output;
  int status = -1;
};

// Runs `tildoc view doc.txt` on an 80x25 pseudo-terminal of this type; sends
// Esc once the footer is drawn (or after a second) and collects the output.
Outcome ViewOn(const char* type) {
  Outcome outcome;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", type, 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(TILDOC_BINARY, TILDOC_BINARY, "view", "doc.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return outcome;
  const auto start = std::chrono::steady_clock::now();
  bool sent = false;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      outcome.output.append(buffer, static_cast<size_t>(count));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!sent && (outcome.output.find("Row=0001") != std::string::npos ||
                  elapsed > std::chrono::seconds(1))) {
      if (write(master, "\x1b", 1) == 1) sent = true;
    }
    if (elapsed > std::chrono::seconds(5)) {
      kill(child, SIGKILL);
      break;
    }
  }
  waitpid(child, &outcome.status, 0);
  close(master);
  return outcome;
}

class TerminalTypes : public test::InTemporaryDirectory {
 protected:
  void SetUp() override {
    InTemporaryDirectory::SetUp();
    FILE* file = std::fopen("doc.txt", "w");
    ASSERT_NE(file, nullptr);
    for (int line = 1; line <= 40; ++line) std::fprintf(file, "line %d of the document\n", line);
    std::fclose(file);
  }
};

TEST_F(TerminalTypes, PaddingNeverReachesTheScreen) {
  // vt100's cursor addressing ends in $<5>, its reset in $<2>.
  const Outcome outcome = ViewOn("vt100");
  ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.output;
  EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << outcome.output;
  EXPECT_NE(outcome.output.find("line 2 of the document"), std::string::npos);
  EXPECT_EQ(outcome.output.find("$<"), std::string::npos) << "padding written as text";
}

TEST_F(TerminalTypes, ATerminalThatCannotPlaceTheCursorIsRefused) {
  for (const char* type : {"dumb", "no-such-terminal-type"}) {
    const Outcome outcome = ViewOn(type);
    ASSERT_TRUE(WIFEXITED(outcome.status)) << type;
    EXPECT_NE(WEXITSTATUS(outcome.status), 0) << type;
    EXPECT_NE(outcome.output.find(std::string("cannot use the terminal type '") + type + "'"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("line 1 of the document"), std::string::npos) << type;
  }
}

}  // namespace
}  // namespace tildoc
