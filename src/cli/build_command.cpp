// tildoc build: a text document becomes an MS-DOS executable that shows it.
#include <algorithm>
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
#include "convert/split.h"

namespace tildoc::cli {
namespace {

struct BuildCommandOptions {
  DocumentOptions document;
  std::string output;
  std::string notice;
  bool strict = false;
  bool quiet = false;
  bool html = false;
  bool split = false;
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

// A text too big for one executable as several, each written only once all
// are made; a failure leaves none of them.
int BuildParts(const BuildCommandOptions& options, const convert::BuildOptions& build,
               std::span<const uint8_t> text) {
  if (options.output == "-") {
    throw std::runtime_error("--split writes several files: give -o a file name");
  }
  const std::vector<uint8_t> document =
      convert::EncodeDocument(text, build, [](const convert::Diagnostic&) {}).bytes;
  const std::string base_name = options.output.substr(options.output.find_last_of('/') + 1);
  const std::vector<convert::PartLines> lines = convert::SplitLines(
      document, convert::document_room, convert::ContinuationRoom(base_name.size() + 2));
  std::vector<std::string> names;
  for (size_t n = 1; n <= lines.size(); ++n) names.push_back(convert::PartName(options.output, n));
  std::vector<std::string> inputs{options.document.file};
  if (!options.notice.empty()) inputs.push_back(options.notice);
  convert::RefuseOutputsOverInputs(inputs, names);
  const std::vector<std::vector<uint8_t>> parts = convert::SplitDocument(
      document, lines, std::vector<std::string>(names.begin() + 1, names.end()));

  convert::BuildOptions prepared = build;
  prepared.prepared = true;
  std::vector<std::vector<uint8_t>> files;
  std::vector<std::string> warnings;
  for (size_t n = 0; n < parts.size(); ++n) {
    convert::BuildResult result;
    try {
      result = convert::BuildExecutable(parts[n], prepared);
    } catch (const convert::ConvertError& error) {
      throw convert::ConvertError(names[n] + ": " + error.what());
    }
    if (n == 0) warnings = result.warnings;
#if defined(TILDOC_HAVE_WEB)
    if (options.html) {
      const std::string page = HtmlPage(result.image);
      files.emplace_back(page.begin(), page.end());
      continue;
    }
#else
    if (options.html) {
      throw std::runtime_error(options.output +
                               ": this tildoc was built without the web viewer (--html)");
    }
#endif
    if (auto problem = convert::DosProgramNameProblem(names[n])) warnings.push_back(*problem);
    files.push_back(std::move(result.exe));
  }
  for (const std::string& warning : warnings) {
    std::cerr << "tildoc build: warning: " << warning << '\n';
  }
  if (options.strict && !warnings.empty()) {
    std::cerr << "tildoc build: --strict: nothing written\n";
    return 1;
  }
  std::vector<convert::OutputFile> outputs;
  outputs.reserve(files.size());
  for (size_t n = 0; n < files.size(); ++n) outputs.push_back({names[n], files[n]});
  convert::WriteFilesAtomically(outputs);
  if (!options.quiet) {
    for (size_t n = 0; n < parts.size(); ++n) {
      const size_t part_lines = lines[n].end - lines[n].first;
      std::cerr << "wrote " << names[n] << ": part " << n + 1 << " of " << parts.size() << ", "
                << convert::GroupedNumber(parts[n].size() +
                                          2 * (static_cast<size_t>(std::count(
                                                   parts[n].begin(), parts[n].end(), '\n')) +
                                               1))
                << " of " << convert::GroupedNumber(convert::document_room) << " bytes used, "
                << part_lines << (part_lines == 1 ? " line" : " lines") << " of the text\n";
    }
  }
  return 0;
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
    convert::CheckResult check = convert::CheckDocument(text, build, FindLoops, input);
    if (options.split && check.parts > 1) {
      // Too big for one executable is what --split is for.
      std::erase_if(check.diagnostics,
                    [](const convert::Diagnostic& d) { return d.name == "too-big"; });
      --check.errors;
    }
    std::cerr << convert::FormatDiagnostics(convert::InputName(input), check.diagnostics, false);
    if (!options.quiet) {
      // What the converter changed in the text as a whole is said once.
      for (const convert::Diagnostic& diagnostic : check.diagnostics) {
        if (diagnostic.name == "overstrike" || diagnostic.name == "wrapped" ||
            diagnostic.name == "form-feed") {
          std::cerr << convert::FormatDiagnostic(convert::InputName(input), diagnostic) << '\n';
        }
      }
      if (auto replaced = convert::ReplacementSummary(check)) {
        std::cerr << "tildoc build: note: " << *replaced << '\n';
      }
    }
    if (check.errors > 0 || (options.strict && check.warnings > 0)) {
      std::cerr << "tildoc build: " << convert::InputName(input) << ": " << convert::Summary(check)
                << "; nothing written\n";
      return 1;
    }
    if (options.split && check.parts > 1) return BuildParts(options, build, text);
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
  build->add_flag("--split", options->split,
                  "A document too big for one executable becomes several: MANUAL.EXE, "
                  "MANUAL2.EXE ..., each with the title and a last line naming the next");
  build->add_flag("--strict", options->strict, "Treat warnings as errors: nothing is written");
  build->add_flag("-q,--quiet", options->quiet, "Do not print the \"wrote\" line");
  build->callback([options, build, &exit_code] {
    NoteGivenOptions(*build, options->document);
    exit_code = Build(*options);
  });
}

}  // namespace tildoc::cli
