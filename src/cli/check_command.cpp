// tildoc check: every diagnostic of a document, in the form compilers use.
#include <iostream>
#include <memory>

#include "author/loop_finder.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "convert/check.h"
#include "convert/image_check.h"

namespace tildoc::cli {
namespace {

struct CheckOptions {
  DocumentOptions document;
  std::string format = "text";
};

int Check(const CheckOptions& options) {
  try {
    const convert::CheckResult result =
        convert::CheckDocument(convert::ReadInput(options.document.file),
                               TextOptions(options.document), FindLoops, options.document.file);
    const std::string name = convert::InputName(options.document.file);
    if (options.format == "json") {
      std::cout << convert::FormatJson(name, result);
    } else {
      std::cout << convert::FormatDiagnostics(name, result.diagnostics, true);
      std::cout << convert::Summary(result) << '\n';
    }
    if (result.errors > 0) return 2;
    return result.warnings > 0 ? 1 : 0;
  } catch (const std::exception& error) {
    return Failed("check", error, 2);
  }
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check",
      "Report every mistake in a text document: exit 0 when clean, 1 with warnings, 2 with errors");
  AddDocumentOptions(*check, options->document, DocumentUse::Check);
  check->add_option("--format", options->format, "text, or json for editors")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  check->callback([options, &exit_code] { exit_code = Check(*options); });
}

}  // namespace tildoc::cli
