#include "cli/document_options.h"

#include <filesystem>

#include "convert/image_check.h"

namespace tildoc::cli {

void AddDocumentOptions(CLI::App& command, DocumentOptions& options, DocumentUse use) {
  const char* file_help = use == DocumentUse::Show
                              ? "A document built by tildoc build, or a text file; - reads "
                                "standard input"
                              : "The text document (UTF-8 unless --cp437); - reads standard input";
  command.add_option("document", options.file, file_help)->required();
  command.add_flag("--cp437", options.cp437,
                   "A text file is code page 437 bytes, taken as they are, not UTF-8");
  command
      .add_option("--tabs", options.tabs,
                  "Expand a text's tabs to stops every N columns; 0 keeps them")
      ->check(CLI::Range(0, convert::max_tabs))
      ->capture_default_str();
  command.add_flag("--replace", options.replace,
                   "Write characters without a code page 437 form as their closest plain form "
                   "(curly quotes as straight ones, dashes as -, ... as ...)");
  if (use != DocumentUse::Check) {
    command.add_option("--title", options.title,
                       "Title row of a text file, at most 80 columns, centred (default: the "
                       "file's name)");
  }
  AddArtOptions(command, options.art);
}

void AddArtOptions(CLI::App& command, ArtOptions& options) {
  command.add_flag(
      "--ansi", options.ansi,
      "The text is ANSI art (or PCBoard, .BIN, XBin by its name): lay it out as drawn");
  command
      .add_option("--art-format", options.format,
                  "With --ansi: the art's format, whatever the name (ans, pcb, bin, xb)")
      ->check(CLI::IsMember({"ans", "pcb", "bin", "xb"}, CLI::ignore_case));
}

convert::ArtFormat ChosenArtFormat(const std::string& path, const ArtOptions& options) {
  if (!options.ansi && options.format.empty()) return convert::ArtFormat::None;
  if (!options.format.empty()) {
    if (auto format = convert::ArtFormatNamed(options.format)) return *format;
  }
  return convert::ArtFormatOfName(path);
}

std::string DefaultTitle(const std::string& path, bool cp437) {
  // Without a title, the row shows which file this is; standard input has
  // no name to show.
  if (path == convert::standard_stream) return {};
  return convert::DefaultTitle(std::filesystem::path(path).filename().string(), cp437);
}

void NoteGivenOptions(const CLI::App& command, DocumentOptions& options) {
  options.title_given = command.count("--title") > 0;
}

convert::BuildOptions TextOptions(const DocumentOptions& options) {
  convert::BuildOptions build;
  build.title = options.title_given ? options.title : DefaultTitle(options.file, options.cp437);
  build.cp437 = options.cp437;
  build.tabs = options.tabs;
  build.replace = options.replace;
  build.art = ChosenArtFormat(options.file, options.art);
  build.art_title = !options.title_given;
  return build;
}

std::vector<uint8_t> LoadImage(const DocumentOptions& options) {
  return convert::LoadDocument(options.file, TextOptions(options));
}

std::vector<uint8_t> LoadImageToRead(const DocumentOptions& options, bool strict, size_t* replaced,
                                     bool regular_only) {
  convert::BuildOptions build = TextOptions(options);
  if (!strict) {
    build.replace = true;
    build.question_marks = true;
  }
  size_t count = 0;
  build.notes = [&count](const convert::Diagnostic& note) {
    if (note.name == "replaced") ++count;
  };
  std::vector<uint8_t> image = convert::LoadDocument(options.file, build, regular_only);
  if (replaced != nullptr) *replaced = count;
  return image;
}

void AddPcOptions(CLI::App& command, PcOptions& options) {
  command.add_flag("--allow-commands", options.allow_commands,
                   "Let the document's shell commands run without asking first");
  command.add_option("--mode", options.mode, "Video mode the PC reports (7: monochrome)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
}

}  // namespace tildoc::cli
