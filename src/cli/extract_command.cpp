// tildoc extract: an executable back to the text it was built from.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "convert/image_check.h"
#include "convert/image_contents.h"

namespace tildoc::cli {
namespace {

struct ExtractOptions {
  std::string input;
  std::string output;
  std::string notice;
  bool title = false;
  bool cp437 = false;
  bool crlf = false;
  bool plain = false;
};

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

int Extract(const ExtractOptions& options) {
  try {
    if (options.title && options.output.empty()) {
      throw std::runtime_error("--title prints the title on standard output: give -o for the text");
    }
    for (const std::string* written : {&options.output, &options.notice}) {
      if (!written->empty()) convert::RefuseOutputOverInput(options.input, *written);
    }
    if (!options.output.empty() && options.output == options.notice) {
      throw std::runtime_error("--notice and -o name the same file");
    }
    std::vector<uint8_t> image;
    try {
      image = convert::ImageFromExecutable(convert::ReadFile(options.input));
    } catch (const convert::ImageError& error) {
      throw convert::ImageError(options.input + ": " + error.what());
    }
    const convert::ImageContents contents = convert::ReadImageContents(image);
    const char* line_end = options.crlf ? "\r\n" : "\n";

    std::vector<std::string> warnings = convert::ExtractionWarnings(contents.text, options.cp437);
    if (options.title && !contents.title_as_built) {
      warnings.push_back("the title row is not centred as tildoc build centres it");
    }
    if (!options.notice.empty() && !contents.banner_as_built) {
      warnings.push_back("the banner is not laid out as tildoc build lays it out");
    }

    // Everything is made before anything is written, and each file appears whole.
    const std::string text = convert::ExtractText(
        options.plain ? convert::PlainDocumentText(contents.text, warnings) : contents.text,
        options.cp437, options.crlf);
    if (!options.notice.empty()) {
      std::string notice;
      for (const auto& line : contents.notice_lines) {
        notice += convert::ExtractText(line, options.cp437, false) + line_end;
      }
      convert::WriteFileAtomically(options.notice, Bytes(notice));
    }
    if (options.output.empty()) {
      std::cout << text << std::flush;
    } else {
      convert::WriteFileAtomically(options.output, Bytes(text));
    }
    if (options.title) {
      std::cout << convert::ExtractText(contents.title, options.cp437, false) << '\n';
    }
    for (const std::string& warning : warnings) {
      std::cerr << "tildoc extract: warning: " << warning << '\n';
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tildoc extract: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace

void AddExtractCommand(CLI::App& app) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* extract = app.add_subcommand(
      "extract", "Write the text of an executable's document, ready for tildoc build again");
  extract->add_option("executable", options->input, "An executable with the image layout")
      ->required();
  extract->add_option("-o,--output", options->output,
                      "The text file to write (default: standard output)");
  extract->add_flag("--cp437", options->cp437,
                    "Write code page 437 bytes as they are, not UTF-8 with every control byte "
                    "as its glyph");
  extract->add_flag("--plain", options->plain,
                    "Write each doubled tilde as one, giving back the text of a document built "
                    "with --plain");
  extract->add_flag("--crlf", options->crlf, "Keep the CR LF line ends");
  extract->add_flag("--title", options->title, "Also print the title on standard output");
  extract->add_option("--notice", options->notice, "Also write the banner's notice lines to FILE");
  extract->callback([options] { exit_code = Extract(*options); });
}

}  // namespace tildoc::cli
