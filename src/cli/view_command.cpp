// tildoc view: the viewer in the terminal, on the emulated PC with the real clock.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "author/host_environment.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/view_help.h"
#include "convert/image_check.h"
#include "terminal/display.h"
#include "terminal/viewer.h"

namespace tildoc::cli {

namespace {

struct ViewOptions : DocumentOptions {
  bool pager_keys = false;
  bool restore_screen = false;
  bool watch = false;
};

// ESCDELAY, in milliseconds, as curses programs read it.
int EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == 0) return 50;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != 0 || value < 0 || value > 10000) return 50;
  return static_cast<int>(value);
}

int View(const ViewOptions& options) {
  // A document piped in is read to its end first; the keys then come from
  // the controlling terminal, as a pager takes them.
  const bool piped = options.file == convert::standard_stream;
  if (piped && isatty(STDIN_FILENO)) {
    std::cerr << "tildoc view: standard input is a terminal, not a document "
                 "(give a file, or pipe one in with -)\n";
    return 2;
  }
  if ((!piped && !isatty(STDIN_FILENO)) || !isatty(STDOUT_FILENO)) {
    std::cerr << "tildoc view: standard input and output must be a terminal "
                 "(tildoc run shows a document without one)\n";
    return 2;
  }
  std::vector<uint8_t> image;
  try {
    image = LoadImage(options);
  } catch (const std::exception& error) {
    std::cerr << "tildoc view: " << error.what() << '\n';
    return 2;
  }
  if (piped) {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || !isatty(terminal) || dup2(terminal, STDIN_FILENO) < 0) {
      std::cerr << "tildoc view: no terminal to read keys from (/dev/tty: " << std::strerror(errno)
                << ")\n";
      return 2;
    }
    close(terminal);
  }
  terminal::ViewerOptions viewer;
  viewer.allow_commands = options.allow_commands;
  viewer.video_mode = static_cast<uint8_t>(options.mode);
  viewer.escape_delay_ms = EscapeDelay();
  viewer.pager_keys = options.pager_keys;
  viewer.restore_screen = options.restore_screen;
  if (options.watch) {
    viewer.watch_path = options.file;
    viewer.reload = [options] { return LoadImage(options); };
  }
  try {
    return terminal::RunTerminalViewer(image, HostEnvironment(), viewer);
  } catch (const std::exception& error) {
    std::cerr << "tildoc view: " << error.what() << '\n';
    return 2;
  }
}

}  // namespace

void AddViewCommand(CLI::App& app) {
  auto options = std::make_shared<ViewOptions>();
  CLI::App* view = app.add_subcommand("view", "Show a document in this terminal, as a PC shows it");
  AddDocumentOptions(*view, *options);
  view->add_flag(
      "--pager-keys", options->pager_keys,
      "Also take q, /, n, Space, b, g, G, j and k as the pagers do (see the keys below)");
  view->add_flag("--restore-screen", options->restore_screen,
                 "At the end, leave the terminal as it was before, not the document's last screen");
  view->footer(ViewKeyHelp());
  view->add_flag("--watch", options->watch,
                 "Show the document again each time its file is saved, at the same place");
  view->callback([options, view] {
    NoteGivenOptions(*view, *options);
    exit_code = View(*options);
  });
}

}  // namespace tildoc::cli
