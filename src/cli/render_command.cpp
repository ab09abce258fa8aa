// tildoc render: a PNG picture (or ANSI art) of the final screen, of every
// page, or of the whole document.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "author/pages.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "convert/image_check.h"
#include "convert/image_contents.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "pc/run.h"
#include "pc/script.h"
#include "render/ansi_art.h"
#include "text/binary.h"

namespace tildoc::cli {
namespace {

struct RenderOptions {
  DocumentOptions document;
  PcOptions pc;
  std::string keys;
  std::string output;
  bool pages = false;
  bool all = false;
  bool cursor = false;
  int scale = 1;
  std::string format;  // png or ans; empty: by the output's extension
};

bool AnsiWanted(const RenderOptions& options) {
  if (!options.format.empty()) return options.format == "ans";
  const std::string extension = std::filesystem::path(options.output).extension().string();
  return extension == ".ans" || extension == ".ANS";
}

// Every line of the document as the pages show it, one text row each, from
// the first page that shows the line: the document as one tall picture.
render::TextPicture WholeDocument(std::span<const uint8_t> image, const std::vector<Page>& pages) {
  const size_t line_count = text::WordAt(image, convert::ImageIndex(layout::line_count.offset));
  const int lines = std::max<int>(static_cast<int>(line_count) - 1, 1);
  render::TextPicture picture;
  picture.rows = lines;
  picture.characters.assign(static_cast<size_t>(lines) * render::text_columns, ' ');
  picture.attributes.assign(static_cast<size_t>(lines) * render::text_columns, 0x07);
  std::vector<bool> drawn(static_cast<size_t>(lines), false);
  for (const Page& page : pages) {
    picture.monochrome = page.screen.monochrome;
    if (page.column_offset != 0) continue;
    for (int row = 0; row < window_rows; ++row) {
      const int line = page.top_line + row;
      if (line < 0 || line >= lines || drawn[static_cast<size_t>(line)]) continue;
      drawn[static_cast<size_t>(line)] = true;
      const size_t from = static_cast<size_t>(first_text_row + row) * render::text_columns;
      const size_t to = static_cast<size_t>(line) * render::text_columns;
      std::copy_n(page.screen.characters.begin() + static_cast<ptrdiff_t>(from),
                  render::text_columns, picture.characters.begin() + static_cast<ptrdiff_t>(to));
      std::copy_n(page.screen.attributes.begin() + static_cast<ptrdiff_t>(from),
                  render::text_columns, picture.attributes.begin() + static_cast<ptrdiff_t>(to));
    }
  }
  return picture;
}

// Today as the record's date.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  char date[16] = "";
  if (gmtime_r(&now, &parts) == nullptr ||
      std::strftime(date, sizeof date, "%Y%m%d", &parts) == 0) {
    return {};  // the record then has no date
  }
  return date;
}

// OUT.png becomes OUT-001.png, OUT-002.png, ...
std::string PagePath(const std::string& output, size_t number, bool ansi) {
  std::filesystem::path path(output);
  const std::string extension =
      path.has_extension() ? path.extension().string() : (ansi ? ".ans" : ".png");
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%03zu", number);
  path.replace_extension();
  return path.string() + suffix + extension;
}

// The pages of an earlier run with more pages than this one: the regular
// files beside OUT whose names PagePath gives for a number past the last,
// except the document being read.
std::vector<std::string> StalePages(const std::string& output, size_t pages, bool ansi,
                                    const std::string& input) {
  const std::filesystem::path first(PagePath(output, 1, ansi));
  const std::filesystem::path directory =
      first.has_parent_path() ? first.parent_path() : std::filesystem::path(".");
  const std::string name = first.filename().string();
  const size_t digits_at = name.rfind("-001");
  const std::string before = name.substr(0, digits_at + 1);
  const std::string after = name.substr(digits_at + 4);
  std::vector<std::pair<size_t, std::string>> stale;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string found = entry.path().filename().string();
    if (!found.starts_with(before) || !found.ends_with(after) ||
        found.size() < before.size() + after.size() + 3) {
      continue;
    }
    const std::string digits =
        found.substr(before.size(), found.size() - before.size() - after.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const size_t number = std::stoul(digits);
    std::error_code kind;
    if (number <= pages || !entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
    const std::string path = PagePath(output, number, ansi);
    if (std::filesystem::path(path).filename() != found) continue;
    if (input != convert::standard_stream && std::filesystem::equivalent(path, input, kind)) {
      continue;
    }
    stale.emplace_back(number, path);
  }
  std::sort(stale.begin(), stale.end());
  std::vector<std::string> paths;
  for (auto& [number, path] : stale) paths.push_back(std::move(path));
  return paths;
}

// Removes the stale pages and says which, on one line.
void RemoveStalePages(const std::vector<std::string>& stale) {
  if (stale.empty()) return;
  constexpr size_t most_named = 5;
  std::string names;
  size_t removed = 0;
  for (const std::string& path : stale) {
    std::error_code error;
    if (!std::filesystem::remove(path, error)) continue;
    if (removed < most_named) names += (removed == 0 ? "" : ", ") + path;
    ++removed;
  }
  if (removed == 0) return;
  if (removed > most_named) names += " and " + std::to_string(removed - most_named) + " more";
  std::cerr << "tildoc render: removed " << removed << (removed == 1 ? " page" : " pages")
            << " of an earlier run that this one did not draw: " << names << '\n';
}

int Render(const RenderOptions& options) {
  try {
    if (options.pages && options.output == convert::standard_stream) {
      throw std::runtime_error("--pages writes a file a page: -o names them, not standard output");
    }
    const std::vector<uint8_t> image = LoadImage(options.document);
    PcSetup setup;
    setup.video_mode = static_cast<uint8_t>(options.pc.mode);
    setup.allow_commands = options.pc.allow_commands;
    setup.with_cursor = options.cursor;
    const std::vector<pc::ScriptedKey> keys = pc::ParseKeyScript(options.keys);

    const bool ansi = AnsiWanted(options);
    const std::vector<uint8_t> title = convert::ReadImageContents(image).title;
    const std::string date = Today();
    auto encode = [&](const render::TextPicture& picture) {
      if (!ansi) return render::EncodePng(picture, options.scale);
      return render::EncodeAnsiArt(
          picture,
          {std::string_view(reinterpret_cast<const char*>(title.data()), title.size()), date});
    };

    // Every picture is made before the first is written.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (options.all) {
      files.emplace_back(options.output,
                         encode(WholeDocument(image, CollectPages(image, keys, setup))));
    } else if (options.pages) {
      const std::vector<Page> pages = CollectPages(image, keys, setup);
      for (size_t i = 0; i < pages.size(); ++i) {
        files.emplace_back(PagePath(options.output, i + 1, ansi),
                           encode(render::PictureOf(pages[i].screen)));
      }
    } else {
      pc::ScriptHost host(keys);
      pc::Pc machine(host);
      Prepare(machine, image, setup, host.execute);
      pc::RunHostViewer(machine);
      files.emplace_back(options.output,
                         encode(render::PictureOf(CaptureScreen(machine, options.cursor))));
    }
    std::vector<std::string> outputs;
    outputs.reserve(files.size());
    for (const auto& file : files) outputs.push_back(file.first);
    convert::RefuseOutputsOverInputs(std::vector<std::string>{options.document.file}, outputs);
    if (options.output == convert::standard_stream) {
      convert::WriteOutput(options.output, files.front().second);
      return 0;
    }
    const std::vector<std::string> stale =
        options.pages ? StalePages(options.output, files.size(), ansi, options.document.file)
                      : std::vector<std::string>{};
    std::vector<convert::OutputFile> written;
    written.reserve(files.size());
    for (const auto& [path, bytes] : files) written.push_back({path, bytes});
    convert::WriteFilesAtomically(written);
    RemoveStalePages(stale);
    return 0;
  } catch (const std::exception& error) {
    return Failed("render", error, 2);
  }
}

}  // namespace

void AddRenderCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render",
      "Draw the final screen (or every page, or the whole document) as a PNG picture or ANSI art");
  AddDocumentOptions(*render, options->document, DocumentUse::Show);
  AddPcOptions(*render, options->pc);
  render->add_option("--keys", options->keys, "Key script, as for tildoc run");
  render
      ->add_option("-o,--output", options->output,
                   "The PNG to write (- for standard output); with --pages OUT-001.png, "
                   "OUT-002.png, ... and no others")
      ->required();
  CLI::Option* pages = render->add_flag(
      "--pages", options->pages, "One picture per page a reader sees paging through with PgDn");
  render
      ->add_flag("--all", options->all,
                 "The whole document as one tall picture: every line as the pages show it, "
                 "without the title and footer rows")
      ->excludes(pages);
  render
      ->add_option("--format", options->format,
                   "png, or ans for ANSI art with a SAUCE record (default: by the output's "
                   "extension, .ans or else png)")
      ->check(CLI::IsMember({"png", "ans"}));
  render->add_flag("--cursor", options->cursor, "Draw the cursor");
  render->add_option("--scale", options->scale, "Pixels per pixel of the 640x400 picture")
      ->check(CLI::Range(1, render::most_scale))
      ->capture_default_str();
  render->callback([options, render, &exit_code] {
    NoteGivenOptions(*render, options->document);
    exit_code = Render(*options);
  });
}

}  // namespace tildoc::cli
