#include "cli/document_options.h"

#include <filesystem>

#include "convert/image_check.h"
#include "text/encodings.h"

namespace tildoc::cli {

namespace {

// --ansi and --art-format.
void AddArtOptions(CLI::App& command, ArtOptions& options) {
  command.add_flag(
      "--ansi", options.ansi,
      "The text is ANSI art (or PCBoard, .BIN, XBin by its name): lay it out as drawn");
  command
      .add_option("--art-format", options.format,
                  "With --ansi: the art's format, whatever the name (ans, pcb, bin, xb)")
      ->check(CLI::IsMember({"ans", "pcb", "bin", "xb"}, CLI::ignore_case));
}

// The art format a text of this path is read as, or None.
convert::ArtFormat ChosenArtFormat(const std::string& path, const ArtOptions& options) {
  if (!options.ansi && options.format.empty()) return convert::ArtFormat::None;
  if (!options.format.empty()) {
    if (auto format = convert::ArtFormatNamed(options.format)) return *format;
  }
  return convert::ArtFormatOfName(path);
}

void AddReadingOptions(CLI::App& command, ReadingOptions& options) {
  command.add_flag("--plain", options.plain,
                   "Take the text as it is: no markup, every tilde shows as a tilde");
  command.add_option("--encoding", options.encoding,
                     "The text's encoding (latin1, cp1252, cp850, utf-16, any name iconv knows; "
                     "default UTF-8); --cp437 is --encoding cp437");
  command
      .add_option("--overstrike", options.overstrike,
                  "Backspace overstrikes of a man page: colour (bold bright white, underline "
                  "light cyan) or strip (removed as col -b does)")
      ->check(CLI::IsMember({"colour", "strip"}))
      ->capture_default_str();
  // A flag, so that it never takes the file name after it for its width:
  // --wrap (counted as 1) is 80 columns, the screen's width, and --wrap=N
  // any other.
  command.add_flag("--wrap", options.wrap,
                   "Wrap long lines of prose at word boundaries at 80 shown columns (--wrap=N: "
                   "at N, 20 to 1000); lines laid out by hand are kept");
  command
      .add_option("--form-feed", options.form_feed,
                  "keep (a form feed shows as its glyph) or page (the text after it starts at "
                  "the top of a page)")
      ->check(CLI::IsMember({"keep", "page"}))
      ->capture_default_str();
}

// Sets what the options say into a build's options, after its cp437; throws
// std::runtime_error for options that contradict each other.
void ApplyReadingOptions(const ReadingOptions& options, convert::BuildOptions& build) {
  build.plain = options.plain;
  build.wrap = options.wrap == 1 ? 80 : options.wrap;
  if (build.wrap != 0 && (build.wrap < 20 || build.wrap > 1000)) {
    throw std::runtime_error("--wrap=" + std::to_string(options.wrap) +
                             ": wrap at 20 to 1000 columns");
  }
  build.form_feed = options.form_feed == "page" ? convert::FormFeed::Page : convert::FormFeed::Keep;
  build.overstrike =
      options.overstrike == "strip" ? convert::Overstrike::Strip : convert::Overstrike::Colour;
  if (!options.encoding.empty()) {
    const bool cp437 = text::IsCp437Name(options.encoding);
    if (build.cp437 && !cp437 && !text::IsUtf8Name(options.encoding)) {
      throw std::runtime_error("--cp437 and --encoding " + options.encoding +
                               " name two encodings: give one");
    }
    build.cp437 = build.cp437 || cp437;
    build.encoding = options.encoding;
  }
}

}  // namespace

void AddDocumentOptions(CLI::App& command, DocumentOptions& options, DocumentUse use) {
  const char* file_help =
      use == DocumentUse::Show
          ? "A document built by tildoc build, or a text file; - reads "
            "standard input"
          : "The text document (UTF-8 unless --encoding or --cp437); - reads standard input";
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
                   "(curly quotes as straight ones, dashes as -, ... as ...), else as its "
                   "compatibility decomposition, iconv's transliteration or ?");
  if (use != DocumentUse::Check) {
    command.add_option("--title", options.title,
                       "Title row of a text file, at most 80 columns, centred (default: the "
                       "file's name)");
  }
  AddArtOptions(command, options.art);
  AddReadingOptions(command, options.reading);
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
  build.cp437 = options.cp437;
  build.tabs = options.tabs;
  build.replace = options.replace;
  build.art = ChosenArtFormat(options.file, options.art);
  build.art_title = !options.title_given;
  ApplyReadingOptions(options.reading, build);
  build.title = options.title_given ? options.title : DefaultTitle(options.file, build.cp437);
  return build;
}

std::vector<uint8_t> LoadImage(const DocumentOptions& options) {
  return convert::LoadDocument(options.file, TextOptions(options));
}

std::vector<uint8_t> LoadImageToRead(const DocumentOptions& options, bool strict, size_t* replaced,
                                     bool regular_only) {
  convert::BuildOptions build = TextOptions(options);
  // --replace ends in "?" for what has no plain form.
  if (!strict) build.replace = true;
  size_t count = 0;
  build.notes = [&count](const convert::Diagnostic& note) {
    if (note.name.rfind("replaced", 0) == 0) ++count;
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
