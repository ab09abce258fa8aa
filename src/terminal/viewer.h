// tildoc view: the viewer on the emulated PC, shown in the Unix terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tildoc::terminal {

struct ViewerOptions {
  // Run the document's shell commands without asking first.
  bool allow_commands = false;
  // The video mode the emulated PC reports.
  uint8_t video_mode = 3;
  // How long a lone Esc waits for the rest of a key's sequence.
  int escape_delay_ms = 50;
  // Take the pagers' keys too (q, /, n, Space, b, g, G, j, k) while the
  // viewer waits for a command.
  bool pager_keys = false;
  // At the end, give the terminal back as it was instead of leaving the
  // document's last screen in it.
  bool restore_screen = false;
  // When set, each save of this file shows the document again: reload()
  // builds it anew, and the view keeps its place where the new document
  // allows. A build that fails (reload throws std::exception with a one-line
  // message) shows its message on the footer row until the next good save,
  // and the last good document stays.
  std::string watch_path;
  std::function<std::vector<uint8_t>()> reload;
};

// Shows a load image (the bytes from segment offset 0100h on) on the terminal
// until the program ends, and returns the process's exit code: the
// program's. A signal that ends the viewer ends the process by that signal,
// after the terminal is restored. Throws TerminalError, with the terminal
// untouched, when standard input and output are not a usable terminal.
int RunTerminalViewer(std::span<const uint8_t> image, const std::vector<std::string>& environment,
                      const ViewerOptions& options);

}  // namespace tildoc::terminal
