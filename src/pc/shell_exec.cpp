#include "pc/shell_exec.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/image/layout.h"
#include "text/cp437.h"
#include "text/host_text.h"

namespace tildoc::pc {

namespace {

constexpr size_t switch_length = 3;  // "/C "
// An environment block is at most 32 KiB.
constexpr uint32_t environment_limit = 0x8000;
// Only the end of a long output can stay on the screen; this much is kept.
constexpr size_t kept_output = 0x10000;
constexpr uint8_t tab_stop = 8;

// Runs the command with its output collected; false when it could not start.
bool Spawn(const ShellCommand& command, const std::vector<std::string>& environment,
           std::string& output) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);

  std::string program = command.program;
  std::string option = "-c";
  std::string command_text = command.text;
  std::vector<char*> arguments{program.data(), option.data(), command_text.data(), nullptr};
  std::vector<std::string> strings = environment;
  std::vector<char*> variables;
  for (std::string& entry : strings) variables.push_back(entry.data());
  variables.push_back(nullptr);

  pid_t child = 0;
  int error = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments.data(),
                             variables.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (error != 0) {
    ::close(pipe_ends[0]);
    return false;
  }
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(buffer, static_cast<size_t>(count));
    if (output.size() > 2 * kept_output) output.erase(0, output.size() - kept_output);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// As DOS prints to the console: the host's bare LF starts a new line, tabs go
// to the next stop of eight, and the BIOS teletype does the rest.
void Show(Pc& pc, const std::string& output) {
  for (char c : output) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == '\n') {
      pc.VideoTeletype('\r');
      pc.VideoTeletype('\n');
    } else if (byte == '\t') {
      do {
        pc.VideoTeletype(' ');
      } while (pc.cursor().column % tab_stop != 0);
    } else {
      pc.VideoTeletype(byte);
    }
  }
}

}  // namespace

std::optional<std::string> ShellCommandText(const std::vector<uint8_t>& tail) {
  if (tail.empty()) return std::nullopt;
  size_t count = tail[0];
  if (count < switch_length || tail.size() < 1 + count) return std::nullopt;
  if (tail[1] != '/' || (tail[2] != 'C' && tail[2] != 'c') || tail[3] != ' ') return std::nullopt;
  return std::string(tail.begin() + 1 + switch_length, tail.begin() + 1 + static_cast<long>(count));
}

std::optional<ShellCommand> HostShellCommand(const ExecRequest& request) {
  std::optional<std::string> cp437 = ShellCommandText(request.tail);
  if (!cp437 || request.program.empty()) return std::nullopt;
  return ShellCommand{request.program, text::HostText(*cp437, text::HostUse::Text).value()};
}

std::vector<std::string> EnvironmentStrings(Pc& pc, uint16_t segment) {
  std::vector<std::string> strings;
  uint32_t at = 0;
  while (at < environment_limit && pc.At(segment, static_cast<uint16_t>(at)) != 0) {
    std::string entry;
    while (at < environment_limit) {
      uint8_t byte = pc.At(segment, static_cast<uint16_t>(at++));
      if (byte == 0) break;
      entry.push_back(static_cast<char>(byte));
    }
    strings.push_back(std::move(entry));
  }
  return strings;
}

std::function<bool(ExecRequest&)> ShellExecHandler(Pc& pc, ShellOptions options) {
  return [&pc, options](ExecRequest& request) {
    std::optional<ShellCommand> command = HostShellCommand(request);
    if (!command || !options.consent || !options.consent(*command)) return false;
    uint16_t environment = request.environment_segment != 0
                               ? request.environment_segment
                               : pc.SegmentWord(layout::psp_environment_segment.offset);
    std::string output;
    if (!Spawn(*command, EnvironmentStrings(pc, environment), output)) return false;
    Show(pc, text::Cp437FromUtf8(output));
    return true;
  };
}

}  // namespace tildoc::pc
