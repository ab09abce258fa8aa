// Running a document's shell command on the host. A command in a document is
// code from the document's author, so it runs only with the reader's consent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace tildoc::pc {

struct ShellCommand {
  std::string program;  // the COMSPEC value: a host shell
  std::string text;     // what follows "/C ", as host text
};

struct ShellOptions {
  // Asked before each command runs. Unset, or false: nothing runs, and the
  // execution fails as when the program cannot be found.
  std::function<bool(const ShellCommand&)> consent;
};

// The command text of a tail that starts with "/C " (count byte, text, CR),
// as the PC's bytes; none for any other tail.
std::optional<std::string> ShellCommandText(const std::vector<uint8_t>& tail);

// What the host's shell is given for an EXEC request with a "/C " tail; none
// for any other. Every way of running a document's command (tildoc run and
// tildoc view alike) takes its text from here: UTF-8, with a tab kept and
// every other control byte as the glyph the reader saw (a NUL as a space),
// so the shell gets exactly the text the screen showed.
std::optional<ShellCommand> HostShellCommand(const ExecRequest& request);

// The "NAME=value" strings of an environment block.
std::vector<std::string> EnvironmentStrings(Pc& pc, uint16_t segment);

// An exec handler for pc: runs `program -c text` for a "/C " tail (the
// HostShellCommand), in the current directory, with the program's environment
// block (the viewer's when the request gives segment 0) as its environment and
// no input. What it prints, on standard output and standard error, appears on
// the PC's screen at the cursor as DOS would print it, in code page 437.
// Returns whether the program ran; its exit status is not examined.
std::function<bool(ExecRequest&)> ShellExecHandler(Pc& pc, ShellOptions options);

}  // namespace tildoc::pc
