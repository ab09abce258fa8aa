// Writes the cases of the DOS emulator cross-check into a folder: the screen
// dump's executable, and for each case the viewer's executable, its key
// script and the screen that the host core leaves after it.
//
//   tildoc_dosbox_cases DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "platform/pc/run.h"
#include "platform/pc/script.h"
#include "platform/realmode/program.h"
#include "realmode_build.h"
#include "realmode_dosbox/dump.h"

namespace tildoc::realmode {
const Program& ScreenDumpProgram();
}

namespace tildoc {
namespace {

struct Case {
  const char* name;
  std::string document;
  const char* title;
  const char* keys;  // ends with Esc, so that the dump runs next
};

std::string Lines(int count, const char* text) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "Line " + std::to_string(i) + text + "\n";
  return lines;
}

std::vector<Case> Cases() {
  const std::string plain = Lines(60, " of the cross-check");
  std::string anchored = Lines(30, "");
  anchored += "The third anchor~#3 is on this line.\n" + Lines(30, " after the anchor");
  // Text and LineTable fill the segment nearly to its end, so the code lies
  // beyond it in the program's memory block.
  std::string long_document;
  for (size_t line = 1; long_document.size() + 2 * line < convert::document_room - 400; ++line) {
    long_document += "Line " + std::to_string(line) + " of a document that fills the segment\r\n";
  }
  const std::string colours =
      "~1EA document in yellow on blue\n~4Eyellow on red~~ with a tilde, ~{brace~70\n" +
      Lines(10, " in black on grey");
  return {
      {"first_page", plain, "The first page", "Esc"},
      {"page_down", plain, "Page down", "PgDn PgDn Esc"},
      {"end", plain, "The end", "End Esc"},
      {"find", plain, "A find", "F \"line 42\" Enter Esc"},
      {"anchor", anchored, "An anchor", "F3 Esc"},
      {"colours", colours, "Colours", "Down Esc"},
      {"direct_path", plain, "The direct path", "S PgDn Right Esc"},
      {"long_document", long_document, "A long document", "End Up Esc"},
  };
}

void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The screen as the dump saves it.
std::vector<uint8_t> Dump(pc::Pc& machine) {
  std::vector<uint8_t> dump = test::ScreenCells(machine);
  dump.push_back(machine.cursor().row);
  dump.push_back(machine.cursor().column);
  dump.push_back(machine.video_mode());
  return dump;
}

int Main(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  Write(dir / "DUMP.EXE",
        test::BuildWithProgram(realmode::ScreenDumpProgram(), "SCREEN.DMP\n").exe);
  for (const Case& each : Cases()) {
    convert::BuildOptions options;
    options.title = each.title;
    const convert::BuildResult built =
        test::BuildWithProgram(realmode::ViewerProgram(), each.document, options);
    pc::ScriptDriver driver(pc::ParseKeyScript(each.keys));
    pc::Pc machine(driver);
    // The host core needs no more than the segment's part of the image.
    const size_t in_segment = std::min<size_t>(built.image.size(), 0x10000 - 0x100);
    machine.Load(std::span(built.image).first(in_segment), {"COMSPEC=C:\\COMMAND.COM"});
    if (pc::RunHostViewer(machine) != 0) {
      std::fprintf(stderr, "dosbox cases: %s does not end with exit code 0 on the host\n",
                   each.name);
      return 1;
    }
    const std::filesystem::path case_dir = dir / each.name;
    std::filesystem::create_directories(case_dir);
    Write(case_dir / "DOC.EXE", built.exe);
    const std::string keys = each.keys;
    Write(case_dir / "keys.txt",
          std::span(reinterpret_cast<const uint8_t*>(keys.data()), keys.size()));
    const std::vector<uint8_t> expected = Dump(machine);
    if (expected.size() != screen_dump::size) return 1;
    Write(case_dir / "expected.dmp", expected);
  }
  return 0;
}

}  // namespace
}  // namespace tildoc

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tildoc_dosbox_cases DIR\n");
    return 2;
  }
  try {
    return tildoc::Main(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dosbox cases: %s\n", error.what());
    return 1;
  }
}
