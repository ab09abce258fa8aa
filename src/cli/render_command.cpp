// tildoc render: a PNG picture of the final screen, or of every page.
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

int Render(const RenderOptions& options) {
  try {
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
    for (const auto& [path, bytes] : files) convert::WriteFileAtomically(path, bytes);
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
                   "The PNG to write; with --pages OUT-001.png, OUT-002.png, ...")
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
