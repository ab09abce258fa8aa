// tildoc run: the viewer headless on the virtual clock, driven by a key script.
#include <filesystem>
#include <iostream>

#include "cli/commands.h"
#include "cli/host_environment.h"
#include "cli/screen_dump.h"
#include "convert/cp437.h"
#include "convert/image_check.h"
#include "platform/pc/run.h"
#include "platform/pc/script.h"
#include "platform/pc/shell_exec.h"

namespace tildoc::cli {

namespace {

struct RunOptions {
  std::string file;
  std::string keys;
  bool attrs = false;
  bool cursor = false;
  int mode = 3;
  std::string title;
  bool title_given = false;
  bool cp437 = false;
  int tabs = 8;
  bool allow_commands = false;
};

int Run(const RunOptions& options) {
  try {
    convert::BuildOptions build;
    // A text file shows its own name in the title row unless given a title.
    build.title = options.title_given ? options.title
                                      : std::filesystem::path(options.file).filename().string();
    build.cp437 = options.cp437;
    build.tabs = options.tabs;
    std::vector<uint8_t> image = convert::LoadDocument(options.file, build);
    pc::ScriptDriver driver(pc::ParseKeyScript(options.keys));
    pc::Pc machine(driver);
    machine.set_video_mode(static_cast<uint8_t>(options.mode));
    machine.Load(image, HostEnvironment());
    // A document's shell commands are its author's code: without the reader's
    // consent the request is only recorded and fails.
    if (options.allow_commands) {
      pc::ShellOptions shell;
      shell.consent = [](const pc::ShellCommand&) { return true; };
      shell.to_unicode = convert::Cp437ToUnicode;
      shell.from_unicode = convert::UnicodeToCp437;
      machine.exec_handler = pc::ShellExecHandler(machine, shell);
    }
    std::optional<int> exit_code = pc::RunHostViewer(machine);
    std::cout << ScreenText(machine);
    if (options.attrs) std::cout << '\n' << ScreenAttributes(machine);
    if (options.cursor) {
      std::cout << "cursor " << int{machine.cursor().row} << ' ' << int{machine.cursor().column}
                << '\n';
    }
    return exit_code.value_or(0);
  } catch (const std::exception& error) {
    std::cerr << "tildoc run: " << error.what() << '\n';
    return 2;
  }
}

}  // namespace

void AddRunCommand(CLI::App& app) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* run = app.add_subcommand(
      "run", "Run the viewer headless with a key script and print the final screen");
  run->add_option("file", options->file, "A document built by tildoc build, or a text file")
      ->required();
  run->add_option("--keys", options->keys,
                  "Key script: key names (Esc Enter Down PgDn F1 Alt-S Ctrl-S Kp7 ...), "
                  "\"text\", wait:N (ticks), key:AA:SS");
  run->add_flag("--attrs", options->attrs, "Also print every cell's attribute in hexadecimal");
  run->add_flag("--cursor", options->cursor, "Also print the cursor's row and column");
  run->add_option("--mode", options->mode, "Video mode the PC reports")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  run->add_option("--title", options->title, "Title for a text file (default: its name)");
  run->add_flag("--cp437", options->cp437, "A text file is in code page 437, not UTF-8");
  run->add_option("--tabs", options->tabs, "Tab stops of a text file (0 keeps tabs)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  run->add_flag("--allow-commands", options->allow_commands,
                "Let the document's X commands run shell commands on this machine");
  run->callback([options, run] {
    options->title_given = run->count("--title") > 0;
    exit_code = Run(*options);
  });
}

}  // namespace tildoc::cli
