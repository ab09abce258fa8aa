// tildoc render: a PNG picture of the final screen, or of every page.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "author/pages.h"
#include "cli/commands.h"
#include "cli/document_options.h"
#include "convert/image_check.h"
#include "pc/run.h"
#include "pc/script.h"

namespace tildoc::cli {
namespace {

struct RenderOptions {
  DocumentOptions document;
  PcOptions pc;
  std::string keys;
  std::string output;
  bool pages = false;
  bool cursor = false;
  int scale = 1;
};

// OUT.png becomes OUT-001.png, OUT-002.png, ...
std::string PagePath(const std::string& output, size_t number) {
  std::filesystem::path path(output);
  const std::string extension = path.has_extension() ? path.extension().string() : ".png";
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%03zu", number);
  path.replace_extension();
  return path.string() + suffix + extension;
}

// The pages of an earlier run with more pages than this one: the regular
// files beside OUT whose names PagePath gives for a number past the last,
// except the document being read.
std::vector<std::string> StalePages(const std::string& output, size_t pages,
                                    const std::string& input) {
  const std::filesystem::path first(PagePath(output, 1));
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
    const std::string path = PagePath(output, number);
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

    // Every picture is made before the first is written.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (options.pages) {
      const std::vector<Page> pages = CollectPages(image, keys, setup);
      for (size_t i = 0; i < pages.size(); ++i) {
        files.emplace_back(PagePath(options.output, i + 1),
                           render::EncodePng(pages[i].screen, options.scale));
      }
    } else {
      pc::ScriptHost host(keys);
      pc::Pc machine(host);
      Prepare(machine, image, setup, host.execute);
      pc::RunHostViewer(machine);
      files.emplace_back(options.output,
                         render::EncodePng(CaptureScreen(machine, options.cursor), options.scale));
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
        options.pages ? StalePages(options.output, files.size(), options.document.file)
                      : std::vector<std::string>{};
    std::vector<convert::OutputFile> written;
    written.reserve(files.size());
    for (const auto& [path, bytes] : files) written.push_back({path, bytes});
    convert::WriteFilesAtomically(written);
    RemoveStalePages(stale);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tildoc render: " << error.what() << '\n';
    return 2;
  }
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render", "Draw the final screen (or every page) as a 640x400 PNG picture");
  AddDocumentOptions(*render, options->document, DocumentUse::Show);
  AddPcOptions(*render, options->pc);
  render->add_option("--keys", options->keys, "Key script, as for tildoc run");
  render
      ->add_option("-o,--output", options->output,
                   "The PNG to write (- for standard output); with --pages OUT-001.png, "
                   "OUT-002.png, ... and no others")
      ->required();
  render->add_flag("--pages", options->pages,
                   "One picture per page a reader sees paging through with PgDn");
  render->add_flag("--cursor", options->cursor, "Draw the cursor");
  render->add_option("--scale", options->scale, "Pixels per pixel of the 640x400 picture")
      ->check(CLI::Range(1, render::most_scale))
      ->capture_default_str();
  render->callback([options, render] {
    NoteGivenOptions(*render, options->document);
    exit_code = Render(*options);
  });
}

}  // namespace tildoc::cli
