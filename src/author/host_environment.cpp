#include "author/host_environment.h"

#include <cstdlib>

#include "pc/shell_exec.h"

extern char** environ;

namespace tildoc::cli {

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> entries;
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = std::getenv("SHELL");
  std::string value =
      comspec != nullptr ? comspec : (shell != nullptr && *shell != 0 ? shell : "/bin/sh");
  // First, so that a long environment that is cut short still holds it.
  entries.push_back("COMSPEC=" + value);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.starts_with("COMSPEC=")) continue;
    entries.push_back(text);
  }
  return entries;
}

void Prepare(pc::Pc& machine, std::span<const uint8_t> image, const PcSetup& setup,
             std::function<bool(pc::Pc&, pc::ExecRequest&)>& execute) {
  machine.set_video_mode(setup.video_mode);
  machine.Load(image, HostEnvironment());
  // A document's shell commands are its author's code: without the reader's
  // consent the request is only recorded and fails.
  if (setup.allow_commands) {
    pc::ShellOptions shell;
    shell.consent = [](const pc::ShellCommand&) { return true; };
    execute = [run = pc::ShellExecHandler(machine, shell)](pc::Pc&, pc::ExecRequest& request) {
      return run(request);
    };
  }
}

}  // namespace tildoc::cli
