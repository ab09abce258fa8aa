// tildoc view: the viewer in the terminal, on the emulated PC with the real clock.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

struct ViewOptions {
  DocumentOptions document;
  PcOptions pc;
  bool strict = false;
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

// A file name as a shell takes it back.
std::string QuotedForShell(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:@%", c) != nullptr;
  });
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Once the viewer has ended: what was shown in place of what the document
// holds, and where to see each of them.
std::string ReplacedMessage(size_t count, const std::string& file) {
  const std::string check =
      file == convert::standard_stream ? "tildoc check" : "tildoc check " + QuotedForShell(file);
  return "tildoc view: replaced " + std::to_string(count) +
         (count == 1 ? " character" : " characters") + " that code page 437 lacks (" + check +
         " lists them)";
}

int View(const ViewOptions& options) {
  // A document piped in is read to its end first; the keys then come from
  // the controlling terminal, as a pager takes them.
  const bool piped = options.document.file == convert::standard_stream;
  if (piped && isatty(STDIN_FILENO)) {
    std::cerr << "tildoc view: standard input is a terminal, not a document "
                 "(give a file, or pipe one in with -)\n";
    return 2;
  }
  if (piped && options.watch) {
    std::cerr << "tildoc view: --watch needs a file to watch, not standard input\n";
    return 2;
  }
  if ((!piped && !isatty(STDIN_FILENO)) || !isatty(STDOUT_FILENO)) {
    std::cerr << "tildoc view: standard input and output must be a terminal "
                 "(tildoc run shows a document without one)\n";
    return 2;
  }
  // How many characters the document shown last had replaced.
  auto replaced = std::make_shared<size_t>(0);
  std::vector<uint8_t> image;
  try {
    image = LoadImageToRead(options.document, options.strict, replaced.get(), options.watch);
  } catch (const std::exception& error) {
    return Failed("view", error, 2);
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
  viewer.allow_commands = options.pc.allow_commands;
  viewer.video_mode = static_cast<uint8_t>(options.pc.mode);
  viewer.escape_delay_ms = EscapeDelay();
  viewer.pager_keys = options.pager_keys;
  viewer.restore_screen = options.restore_screen;
  if (options.watch) {
    viewer.watch_path = options.document.file;
    viewer.reload = [options, replaced] {
      return LoadImageToRead(options.document, options.strict, replaced.get(), true);
    };
  }
  int status = 0;
  try {
    status = terminal::RunTerminalViewer(image, HostEnvironment(), viewer);
  } catch (const std::exception& error) {
    return Failed("view", error, 2);
  }
  if (*replaced > 0) std::cerr << ReplacedMessage(*replaced, options.document.file) << '\n';
  return status;
}

}  // namespace

void AddViewCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<ViewOptions>();
  CLI::App* view = app.add_subcommand("view", "Show a document in this terminal, as a PC shows it");
  AddDocumentOptions(*view, options->document, DocumentUse::Show);
  AddPcOptions(*view, options->pc);
  view->add_flag("--strict", options->strict,
                 "Refuse a text with characters that code page 437 cannot show, as tildoc build "
                 "does, instead of showing them as their plain forms or '?'");
  view->add_flag(
      "--pager-keys", options->pager_keys,
      "Also take q, /, n, Space, b, g, G, j and k as the pagers do (see the keys below)");
  view->add_flag("--restore-screen", options->restore_screen,
                 "At the end, leave the terminal as it was before, not the document's last screen");
  view->footer(ViewKeyHelp());
  view->add_flag("--watch", options->watch,
                 "Show the document again each time its file is saved, at the same place");
  view->callback([options, view, &exit_code] {
    NoteGivenOptions(*view, options->document);
    exit_code = View(*options);
  });
}

}  // namespace tildoc::cli
