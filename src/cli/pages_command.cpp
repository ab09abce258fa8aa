// tildoc pages: every page a reader sees paging through a document, as text.
#include <iostream>
#include <memory>
#include <sstream>

#include "author/pages.h"
#include "author/screen_dump.h"
#include "cli/commands.h"
#include "cli/document_options.h"

namespace tildoc::cli {
namespace {

struct PagesOptions {
  DocumentOptions document;
  PcOptions pc;
  std::string keys;
  bool attrs = false;
};

int Pages(const PagesOptions& options) {
  try {
    const std::vector<uint8_t> image = LoadImage(options.document);
    PcSetup setup;
    setup.video_mode = static_cast<uint8_t>(options.pc.mode);
    setup.allow_commands = options.pc.allow_commands;
    const std::vector<Page> pages = CollectPages(image, pc::ParseKeyScript(options.keys), setup);
    std::ostringstream out;
    for (size_t i = 0; i < pages.size(); ++i) {
      out << "--- " << PageName(i + 1, pages[i]) << " ---\n" << ScreenText(pages[i].screen);
      if (options.attrs) out << '\n' << ScreenAttributes(pages[i].screen);
    }
    std::cout << out.str();
    return 0;
  } catch (const std::exception& error) {
    return Failed("pages", error, 2);
  }
}

}  // namespace

void AddPagesCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<PagesOptions>();
  CLI::App* pages = app.add_subcommand(
      "pages", "Print every page a reader sees paging through the document with PgDn");
  AddDocumentOptions(*pages, options->document, DocumentUse::Show);
  AddPcOptions(*pages, options->pc);
  pages->add_option("--keys", options->keys,
                    "Key script to run before the first page, as for tildoc run");
  pages->add_flag("--attrs", options->attrs, "Also print every cell's attribute in hexadecimal");
  pages->callback([options, pages, &exit_code] {
    NoteGivenOptions(*pages, options->document);
    exit_code = Pages(*options);
  });
}

}  // namespace tildoc::cli
