// tildoc build: a text document becomes an MS-DOS executable that shows it.
#include <filesystem>
#include <iostream>
#include <memory>

#include "author/html_page.h"
#include "author/loop_finder.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "convert/build.h"
#include "convert/check.h"
#include "convert/image_check.h"

namespace tildoc::cli {
namespace {

struct BuildCommandOptions {
  DocumentOptions document;
  std::string output;
  std::string notice;
  bool strict = false;
  bool quiet = false;
  bool html = false;
};

// The notice file's lines without their line ends; a last line without one
// counts as well.
std::vector<std::string> NoticeLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t byte : bytes) {
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(byte));
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The web page of an image, in place of the executable.
int WritePage(const BuildCommandOptions& options, std::span<const uint8_t> image) {
#if defined(TILDOC_HAVE_WEB)
  const std::string page = HtmlPage(image);
  convert::WriteOutput(options.output, std::vector<uint8_t>(page.begin(), page.end()));
  if (!options.quiet) {
    std::cerr << "wrote "
              << (options.output == "-" ? std::string("standard output") : options.output) << ": "
              << convert::GroupedNumber(page.size()) << " bytes, a web page\n";
  }
  return 0;
#else
  (void)image;
  std::cerr << "tildoc build: " << options.output
            << ": this tildoc was built without the web viewer (--html)\n";
  return 1;
#endif
}

int Build(const BuildCommandOptions& options) {
  try {
    const std::string& input = options.document.file;
    convert::BuildOptions build = TextOptions(options.document);
    if (!options.notice.empty())
      build.notice_lines = NoticeLines(convert::ReadFile(options.notice));

    std::vector<std::string> inputs{input};
    if (!options.notice.empty()) inputs.push_back(options.notice);
    convert::RefuseOutputsOverInputs(inputs, std::vector<std::string>{options.output});
    const std::vector<uint8_t> text = convert::ReadInput(input);
    if (options.html && convert::IsExecutableFile(text)) {
      // An executable already built: its document in this viewer's image.
      return WritePage(options,
                       convert::ViewedImage(convert::ImageFromExecutableFile(input, text)));
    }
    // The checks of tildoc check: errors stop the build, warnings are shown
    // (and with --strict stop it too); notes are left to tildoc check.
    const convert::CheckResult check = convert::CheckDocument(text, build, FindLoops, input);
    for (const convert::Diagnostic& diagnostic : check.diagnostics) {
      if (diagnostic.severity == convert::Severity::Note) continue;
      std::cerr << convert::FormatDiagnostic(convert::InputName(input), diagnostic) << '\n';
    }
    if (check.errors > 0 || (options.strict && check.warnings > 0)) {
      std::cerr << "tildoc build: " << convert::InputName(input) << ": " << convert::Summary(check)
                << "; nothing written\n";
      return 1;
    }
    convert::BuildResult result;
    try {
      result = convert::BuildExecutable(text, build);
    } catch (const convert::ConvertError& error) {
      throw convert::ConvertError(convert::InputName(input) + ": " + error.what());
    }
    // A page needs no name DOS can start.
    if (auto problem = convert::DosProgramNameProblem(options.output); problem && !options.html) {
      result.warnings.push_back(*problem);
    }
    for (const std::string& warning : result.warnings) {
      std::cerr << "tildoc build: warning: " << warning << '\n';
    }
    if (options.strict && !result.warnings.empty()) {
      std::cerr << "tildoc build: --strict: nothing written\n";
      return 1;
    }
    if (options.html) return WritePage(options, result.image);
    convert::WriteOutput(options.output, result.exe);
    if (!options.quiet) {
      std::cerr << "wrote "
                << (options.output == "-" ? std::string("standard output") : options.output) << ": "
                << convert::GroupedNumber(check.bytes_used) << " of "
                << convert::GroupedNumber(convert::document_room) << " bytes used, " << check.lines
                << (check.lines == 1 ? " line" : " lines") << '\n';
    }
    return 0;
  } catch (const std::exception& error) {
    return Failed("build", error, 1);
  }
}

}  // namespace

void AddBuildCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<BuildCommandOptions>();
  CLI::App* build = app.add_subcommand(
      "build", "Turn a text document into an MS-DOS executable that shows it full-screen");
  AddDocumentOptions(*build, options->document, DocumentUse::Build);
  build
      ->add_option("-o,--output", options->output,
                   "The executable (with --html, the page) to write, replaced only once it is "
                   "complete (a symbolic link is followed, a device or FIFO written in place); - "
                   "writes standard output")
      ->required();
  build->add_option("--notice", options->notice,
                    "Text file whose lines go into the banner seen when the program is listed "
                    "with TYPE; lines that do not fit are left out with a warning");
  build->add_flag("--html", options->html,
                  "Write one self-contained web page that shows the document as a PC does, "
                  "in place of the executable; the document may also be an executable");
  build->add_flag("--strict", options->strict, "Treat warnings as errors: nothing is written");
  build->add_flag("-q,--quiet", options->quiet, "Do not print the \"wrote\" line");
  build->callback([options, build, &exit_code] {
    NoteGivenOptions(*build, options->document);
    exit_code = Build(*options);
  });
}

}  // namespace tildoc::cli
