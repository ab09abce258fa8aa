// tildoc extract: an executable back to the text it was built from.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "convert/image_check.h"
#include "convert/image_contents.h"
#include "convert/viewer_identity.h"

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
    // No -o, or "-": the text goes to standard output, which then has no
    // room for the title.
    const bool text_to_file = !options.output.empty() && options.output != convert::standard_stream;
    if (options.title && !text_to_file) {
      throw std::runtime_error("--title prints the title on standard output: give -o for the text");
    }
    if (options.notice == convert::standard_stream) {
      throw std::runtime_error("--notice writes a file: standard output carries the text");
    }
    std::vector<std::string> outputs;
    if (text_to_file) outputs.push_back(options.output);
    if (!options.notice.empty()) outputs.push_back(options.notice);
    convert::RefuseOutputsOverInputs(std::vector<std::string>{options.input}, outputs);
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
    if (const auto changed = convert::ChangedViewerFields(image); !changed.empty()) {
      std::string names;
      for (std::string_view name : changed)
        names += (names.empty() ? "" : ", ") + std::string(name);
      warnings.push_back("the template differs from tildoc's viewer in " + names +
                         "; a rebuild has tildoc's own");
    }

    // Everything is made before anything is written, and the files appear
    // whole, all of them or none.
    const std::string text = convert::ExtractText(
        options.plain ? convert::PlainDocumentText(contents.text, warnings) : contents.text,
        options.cp437, options.crlf);
    std::string notice;
    for (const auto& line : contents.notice_lines) {
      notice += convert::ExtractText(line, options.cp437, false) + line_end;
    }
    std::vector<convert::OutputFile> files;
    if (text_to_file) files.push_back({options.output, Bytes(text)});
    if (!options.notice.empty()) files.push_back({options.notice, Bytes(notice)});
    convert::WriteFilesAtomically(files);
    if (!text_to_file) std::cout << text << std::flush;
    if (options.title) {
      std::cout << convert::ExtractText(contents.title, options.cp437, false) << '\n';
    }
    for (const std::string& warning : warnings) {
      std::cerr << "tildoc extract: warning: " << warning << '\n';
    }
    return 0;
  } catch (const std::exception& error) {
    return Failed("extract", error, 1);
  }
}

}  // namespace

void AddExtractCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* extract = app.add_subcommand(
      "extract", "Write the text of an executable's document, ready for tildoc build again");
  extract->add_option("executable", options->input, "An executable with the image layout")
      ->required();
  extract->add_option("-o,--output", options->output,
                      "The text file to write (default, or -: standard output)");
  extract->add_flag("--cp437", options->cp437,
                    "Write code page 437 bytes as they are, not UTF-8 with every control byte "
                    "as its glyph");
  extract->add_flag("--plain", options->plain,
                    "Write each doubled tilde as one, giving back the text of a document built "
                    "with --plain");
  extract->add_flag("--crlf", options->crlf, "Keep the CR LF line ends");
  extract->add_flag("--title", options->title, "Also print the title on standard output");
  extract->add_option("--notice", options->notice, "Also write the banner's notice lines to FILE");
  extract->callback([options, &exit_code] { exit_code = Extract(*options); });
}

}  // namespace tildoc::cli
