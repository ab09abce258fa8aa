// tildoc run: the viewer headless on the virtual clock, driven by a key script.
#include <algorithm>
#include <iostream>

#include "author/host_environment.h"
#include "author/screen_dump.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "convert/check.h"
#include "pc/run.h"
#include "pc/script.h"
#include "pc/shell_exec.h"

namespace tildoc::cli {

namespace {

struct RunOptions {
  DocumentOptions document;
  PcOptions pc;
  std::string keys;
  bool attrs = false;
  bool cursor = false;
};

// Each command the document asked to run, named once with how often, so
// that its author sees what --allow-commands would let run.
void ReportRefusedCommands(const pc::Pc& machine) {
  std::vector<std::pair<std::string, int>> refused;
  for (const pc::ExecRequest& request : machine.exec_requests()) {
    if (request.ran) continue;
    const std::optional<std::string> text = pc::ShellCommandText(request.tail);
    if (!text) continue;
    auto seen = std::find_if(refused.begin(), refused.end(),
                             [&](const auto& entry) { return entry.first == *text; });
    if (seen == refused.end()) {
      refused.emplace_back(*text, 1);
    } else {
      ++seen->second;
    }
  }
  for (const auto& [text, times] : refused) {
    std::cerr << "tildoc run: refused the document's command '"
              << convert::PrintableText(
                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                     text.size())
              << "'" << (times > 1 ? " (" + std::to_string(times) + " times)" : "")
              << "; --allow-commands lets it run\n";
  }
}

int Run(const RunOptions& options) {
  try {
    std::vector<uint8_t> image = LoadImage(options.document);
    pc::ScriptHost host(pc::ParseKeyScript(options.keys));
    pc::Pc machine(host);
    PcSetup setup;
    setup.video_mode = static_cast<uint8_t>(options.pc.mode);
    setup.allow_commands = options.pc.allow_commands;
    Prepare(machine, image, setup, host.execute);
    std::optional<int> exit_code = pc::RunHostViewer(machine);
    if (!options.pc.allow_commands) ReportRefusedCommands(machine);
    std::cout << ScreenText(machine);
    if (options.attrs) std::cout << '\n' << ScreenAttributes(machine);
    if (options.cursor) {
      std::cout << "cursor " << int{machine.cursor().row} << ' ' << int{machine.cursor().column}
                << '\n';
    }
    return exit_code.value_or(0);
  } catch (const std::exception& error) {
    return Failed("run", error, 2);
  }
}

}  // namespace

void AddRunCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* run = app.add_subcommand(
      "run", "Run the viewer headless with a key script and print the final screen");
  AddDocumentOptions(*run, options->document, DocumentUse::Show);
  AddPcOptions(*run, options->pc);
  run->add_option("--keys", options->keys,
                  "Key script: key names (Esc Enter Down PgDn F1 Alt-S Ctrl-S Kp7 ...), "
                  "\"text\", wait:N (ticks), key:AA:SS");
  run->add_flag("--attrs", options->attrs, "Also print every cell's attribute in hexadecimal");
  run->add_flag("--cursor", options->cursor, "Also print the cursor's row and column");
  run->callback([options, run, &exit_code] {
    NoteGivenOptions(*run, options->document);
    exit_code = Run(*options);
  });
}

}  // namespace tildoc::cli
