// tildoc view: the viewer in the terminal, on the emulated PC with the real clock.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/host_environment.h"
#include "convert/image_check.h"
#include "terminal/screen.h"
#include "terminal/viewer.h"

namespace tildoc::cli {

namespace {

struct ViewOptions {
  std::string file;
  bool allow_commands = false;
  int mode = 3;
  std::string title;
  bool title_given = false;
  bool cp437 = false;
  int tabs = 8;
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
    convert::BuildOptions build;
    // As tildoc run shows it: a text file's name is its title unless given one.
    build.title = options.title_given ? options.title
                                      : std::filesystem::path(options.file).filename().string();
    build.cp437 = options.cp437;
    build.tabs = options.tabs;
    image = convert::LoadDocument(options.file, build);
  } catch (const std::exception& error) {
    std::cerr << "tildoc view: " << error.what() << '\n';
    return 2;
  }
  terminal::ViewerOptions viewer;
  viewer.allow_commands = options.allow_commands;
  viewer.video_mode = static_cast<uint8_t>(options.mode);
  viewer.escape_delay_ms = EscapeDelay();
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
  view->add_option("file", options->file, "A document built by tildoc build, or a text file")
      ->required();
  view->add_flag("--allow-commands", options->allow_commands,
                 "Run the document's shell commands without asking first");
  view->add_option("--mode", options->mode, "Video mode the PC reports (7: monochrome)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  view->add_option("--title", options->title, "Title for a text file (default: its name)");
  view->add_flag("--cp437", options->cp437, "A text file is in code page 437, not UTF-8");
  view->add_option("--tabs", options->tabs, "Tab stops of a text file (0 keeps tabs)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  view->callback([options, view] {
    options->title_given = view->count("--title") > 0;
    exit_code = View(*options);
  });
}

}  // namespace tildoc::cli
