/*
 * Finds and runs host programs, and turns document bytes into the text they read. A spooler
 * command comes from a search of PATH; the print text then goes down a pipe to a forked child, and
 * the call blocks until that child ends. The shell is only started: its process id goes back to
 * the caller, who has to wait for it. Both children reset their signals before exec.
 */
#include "terminal/host_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "terminal/glyphs.h"
#include "text/host_text.h"

namespace tildoc::terminal {
namespace {

// Ignored signals and the blocked mask survive exec, so without this a child would start deaf to
// whatever this process ignores or blocks.
void DefaultSignals() {
  for (int signal_number :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGTSTP, SIGCHLD}) {
    ::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // No wait status is negative, so -1 can only mean that waiting failed.
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

std::string HostText(std::string_view cp437, bool utf8) {
  if (utf8) return text::HostText(cp437, text::HostUse::Text).value();
  std::string out;
  // Tab is kept apart because its glyph would be 'o'; an Esc byte (1Bh) comes out as '<'.
  for (char c : cp437) out += c == '\t' ? c : AsciiGlyph(static_cast<uint8_t>(c));
  return out;
}

std::string PrintableText(std::span<const uint8_t> data) {
  return text::HostText(data, text::HostUse::Print).value();
}

bool IsExecutable(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" has size 5, and the second round starts at 5
  // and tries the current directory.
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate =
        start == end ? std::string(".") : directories.substr(start, end - start);
    candidate.append("/").append(name);
    if (IsExecutable(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> FindPrintSpooler() {
  for (const char* name : {"lp", "lpr"}) {
    if (std::optional<std::string> program = FindProgram(name)) {
      return std::vector<std::string>{*program};
    }
  }
  return std::nullopt;
}

bool SendToSpooler(const std::vector<std::string>& command, std::string_view text) {
  if (command.empty()) return false;
  int to_child[2];
  // Close-on-exec drops the spooler's own copy of the write end, which would keep it from ever
  // seeing end of input; the dup2 copy on stdin stays open.
  if (pipe2(to_child, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(to_child[0]);
    close(to_child[1]);
    return false;
  }
  if (pid == 0) {
    DefaultSignals();
    dup2(to_child[0], STDIN_FILENO);
    // The spooler's chatter ("request id is ...") would land in the viewer's screen.
    const int nothing = open("/dev/null", O_WRONLY);
    if (nothing >= 0) {
      dup2(nothing, STDOUT_FILENO);
      dup2(nothing, STDERR_FILENO);
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    // Skips the parent's exit handlers and unflushed stdio buffers, which fork copied.
    _exit(127);
  }
  close(to_child[0]);
  // A spooler that exits early closes the pipe; that is a failed print, not
  // a reason to die of SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  bool written = true;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(to_child[1], text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Must come before the wait: the spooler reads until end of input, so both sides would wait
  // forever.
  close(to_child[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  const int status = WaitFor(pid);
  return written && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int StartShell(const std::string& shell, const std::string& command) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  DefaultSignals();
  execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace tildoc::terminal
