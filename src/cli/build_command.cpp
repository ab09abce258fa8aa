// tildoc build: a text document becomes an MS-DOS executable that shows it.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/document_options.h"
#include "cli/html_page.h"
#include "cli/loop_finder.h"
#include "convert/build.h"
#include "convert/check.h"
#include "convert/image_check.h"

namespace tildoc::cli {
namespace {

struct BuildCommandOptions {
  std::string input;
  std::string output;
  std::string title;
  bool title_given = false;
  std::string notice;
  bool cp437 = false;
  bool replace = false;
  bool strict = false;
  bool quiet = false;
  bool html = false;
  int tabs = 8;
  TextOptions text;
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
    convert::BuildOptions build;
    build.cp437 = options.cp437;
    build.replace = options.replace;
    build.tabs = options.tabs;
    ApplyTextOptions(options.text, build);
    build.title = options.title_given ? options.title : DefaultTitle(options.input, build.cp437);
    if (!options.notice.empty())
      build.notice_lines = NoticeLines(convert::ReadFile(options.notice));

    convert::RefuseOutputOverInput(options.input, options.output);
    if (!options.notice.empty()) convert::RefuseOutputOverInput(options.notice, options.output);
    const std::vector<uint8_t> text = convert::ReadInput(options.input);
    if (options.html && convert::IsExecutableFile(text)) {
      // An executable already built: its image as it is.
      return WritePage(options, convert::ImageFromExecutableFile(options.input, text));
    }
    // The checks of tildoc check: errors stop the build, warnings are shown
    // (and with --strict stop it too); notes are left to tildoc check.
    const convert::CheckResult check = convert::CheckDocument(text, build, FindLoops);
    for (const convert::Diagnostic& diagnostic : check.diagnostics) {
      if (diagnostic.severity == convert::Severity::Note) continue;
      std::cerr << convert::FormatDiagnostic(convert::InputName(options.input), diagnostic) << '\n';
    }
    if (auto replaced = convert::ReplacementSummary(check); replaced && !options.quiet) {
      std::cerr << "tildoc build: note: " << *replaced << '\n';
    }
    if (check.errors > 0 || (options.strict && check.warnings > 0)) {
      std::cerr << "tildoc build: " << convert::InputName(options.input) << ": "
                << convert::Summary(check) << "; nothing written\n";
      return 1;
    }
    convert::BuildResult result;
    try {
      result = convert::BuildExecutable(text, build);
    } catch (const convert::ConvertError& error) {
      throw convert::ConvertError(convert::InputName(options.input) + ": " + error.what());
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
    std::cerr << "tildoc build: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace

void AddBuildCommand(CLI::App& app) {
  auto options = std::make_shared<BuildCommandOptions>();
  CLI::App* build = app.add_subcommand(
      "build", "Turn a text document into an MS-DOS executable that shows it full-screen");
  build
      ->add_option("document", options->input,
                   "The text document (UTF-8 unless --cp437); - reads standard input")
      ->required();
  build
      ->add_option("-o,--output", options->output,
                   "The executable (with --html, the page) to write, replaced only once it is "
                   "complete (a symbolic link is followed, a device or FIFO written in place); - "
                   "writes standard output")
      ->required();
  CLI::Option* title = build->add_option(
      "--title", options->title,
      "Title row, at most 80 columns, centred (default: the document's file name)");
  build->add_option("--notice", options->notice,
                    "Text file whose lines go into the banner seen when the program is listed "
                    "with TYPE; lines that do not fit are left out with a warning");
  build->add_flag("--cp437", options->cp437,
                  "The document, title and notice are code page 437 bytes, taken as they are");
  build->add_flag("--replace", options->replace,
                  "Write characters without a code page 437 form as their closest plain form "
                  "(curly quotes as straight ones, dashes as -, ... as ...)");
  build->add_flag("--html", options->html,
                  "Write one self-contained web page that shows the document as a PC does, "
                  "in place of the executable; the document may also be an executable");
  build->add_flag("--strict", options->strict, "Treat warnings as errors: nothing is written");
  build->add_flag("-q,--quiet", options->quiet, "Do not print the \"wrote\" line");
  build->add_option("--tabs", options->tabs, "Expand tabs to stops every N columns; 0 keeps them")
      ->check(CLI::Range(0, convert::max_tabs))
      ->capture_default_str();
  AddTextOptions(*build, options->text);
  build->callback([options, title] {
    options->title_given = title->count() > 0;
    exit_code = Build(*options);
  });
}

}  // namespace tildoc::cli
