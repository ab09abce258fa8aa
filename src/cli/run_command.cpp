// tildoc run: the viewer headless on the virtual clock, driven by a key script.
#include <iostream>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/host_environment.h"
#include "cli/screen_dump.h"
#include "platform/pc/run.h"
#include "platform/pc/script.h"
#include "platform/pc/shell_exec.h"

namespace tildoc::cli {

namespace {

struct RunOptions {
  DocumentOptions document;
  std::string keys;
  bool attrs = false;
  bool cursor = false;
};

int Run(const RunOptions& options) {
  try {
    std::vector<uint8_t> image = LoadImage(options.document);
    pc::ScriptHost host(pc::ParseKeyScript(options.keys));
    pc::Pc machine(host);
    machine.set_video_mode(static_cast<uint8_t>(options.document.mode));
    machine.Load(image, HostEnvironment());
    // A document's shell commands are its author's code: without the reader's
    // consent the request is only recorded and fails.
    if (options.document.allow_commands) {
      pc::ShellOptions shell;
      shell.consent = [](const pc::ShellCommand&) { return true; };
      host.execute = [run = pc::ShellExecHandler(machine, shell)](
                         pc::Pc&, pc::ExecRequest& request) { return run(request); };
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
  AddDocumentOptions(*run, options->document);
  run->add_option("--keys", options->keys,
                  "Key script: key names (Esc Enter Down PgDn F1 Alt-S Ctrl-S Kp7 ...), "
                  "\"text\", wait:N (ticks), key:AA:SS");
  run->add_flag("--attrs", options->attrs, "Also print every cell's attribute in hexadecimal");
  run->add_flag("--cursor", options->cursor, "Also print the cursor's row and column");
  run->callback([options, run] {
    NoteGivenOptions(*run, options->document);
    exit_code = Run(*options);
  });
}

}  // namespace tildoc::cli
