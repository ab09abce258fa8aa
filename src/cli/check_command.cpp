// tildoc check: every diagnostic of a document, in the form compilers use.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/loop_finder.h"
#include "convert/check.h"
#include "convert/image_check.h"

namespace tildoc::cli {
namespace {

struct CheckOptions {
  std::string input;
  bool cp437 = false;
  bool replace = false;
  int tabs = 8;
  TextOptions text;
  std::string format = "text";
};

int Check(const CheckOptions& options) {
  try {
    convert::BuildOptions build;
    build.cp437 = options.cp437;
    build.replace = options.replace;
    build.tabs = options.tabs;
    ApplyTextOptions(options.text, build);
    const convert::CheckResult result =
        convert::CheckDocument(convert::ReadInput(options.input), build, FindLoops);
    const std::string name = convert::InputName(options.input);
    if (options.format == "json") {
      std::cout << convert::FormatJson(name, result);
    } else {
      std::cout << convert::FormatDiagnostics(name, result.diagnostics, true);
      std::cout << convert::Summary(result) << '\n';
    }
    if (result.errors > 0) return 2;
    return result.warnings > 0 ? 1 : 0;
  } catch (const std::exception& error) {
    std::cerr << "tildoc check: " << error.what() << '\n';
    return 2;
  }
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check",
      "Report every mistake in a text document: exit 0 when clean, 1 with warnings, 2 with errors");
  check
      ->add_option("document", options->input,
                   "The text document (UTF-8 unless --encoding or --cp437); - reads standard input")
      ->required();
  check->add_flag("--cp437", options->cp437, "The document is code page 437 bytes");
  check->add_flag("--replace", options->replace,
                  "Check it as built with --replace: characters without a code page 437 form "
                  "become their plain forms");
  check->add_option("--tabs", options->tabs, "Tab stops every N columns; 0 keeps tabs")
      ->check(CLI::Range(0, convert::max_tabs))
      ->capture_default_str();
  check->add_option("--format", options->format, "text, or json for editors")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  AddTextOptions(*check, options->text);
  check->callback([options] { exit_code = Check(*options); });
}

}  // namespace tildoc::cli
