// The host programs behind DOS's EXEC and the printer devices: the shell
// that runs a document's command, and the print spooler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tildoc::terminal {

// Code page 437 bytes as the host reads text: UTF-8, or the ASCII stand-ins
// where the locale is not UTF-8. Tab stays a tab; other control bytes, which
// the host's programs would take as commands, become their glyphs.
std::string HostText(std::string_view cp437, bool utf8);

// A document sent to a printer, as the host's spooler takes text: UTF-8 with
// LF line ends; tabs and form feeds kept.
std::string PrintableText(std::span<const uint8_t> data);

// A program's path from PATH, if it is there.
std::optional<std::string> FindProgram(std::string_view name);

// The print spooler's command: lp, else lpr, from PATH. None without one.
std::optional<std::vector<std::string>> FindPrintSpooler();

// Hands the text to the spooler, its output discarded; whether it took it.
bool SendToSpooler(const std::vector<std::string>& command, std::string_view text);

// Starts the shell with "-c command" on the terminal, the signals it should
// get set back to their defaults. Returns the child's process id, or -1.
int StartShell(const std::string& shell, const std::string& command);

// Whether a program path names something the host can run.
bool IsExecutable(const std::string& path);

}  // namespace tildoc::terminal
