// tildoc view: the viewer in the terminal, on the emulated PC with the real clock.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/host_environment.h"
#include "terminal/screen.h"
#include "terminal/viewer.h"

namespace tildoc::cli {

namespace {

struct ViewOptions : DocumentOptions {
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
  // The terminal's character set: glyphs in UTF-8 when it is UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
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
  terminal::ViewerOptions viewer;
  viewer.allow_commands = options.allow_commands;
  viewer.video_mode = static_cast<uint8_t>(options.mode);
  viewer.escape_delay_ms = EscapeDelay();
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
  view->add_flag("--watch", options->watch,
                 "Show the document again each time its file is saved, at the same place");
  view->callback([options, view] {
    NoteGivenOptions(*view, *options);
    exit_code = View(*options);
  });
}

}  // namespace tildoc::cli
