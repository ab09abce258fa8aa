// Writes the cases of the DOS emulator cross-check into a folder: the screen
// dump's executable, and for each case the viewer's executable, its key
// script and the screen that the host core leaves after it.
//
//   tildoc_dosbox_cases DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "core/image/layout.h"
#include "dos/program.h"
#include "pc/run.h"
#include "pc/script.h"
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
  // Where the LineTable must end, for a case about the image's layout.
  size_t table_end = 0;
};

std::string Lines(int count, const char* text) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "Line " + std::to_string(i) + text + "\n";
  return lines;
}

// Numbered lines whose LineTable ends at the given segment offset: each line
// takes its text, CR LF and table entry, and the table has an end entry.
std::string LinesEndingAt(size_t table_end) {
  const std::string last = "The last line";
  const size_t room = table_end - layout::document_start - 2;
  std::string text;
  size_t used = 0;
  for (size_t line = 1;; ++line) {
    const std::string next =
        "Line " + std::to_string(line) + " of a document up to its segment's end";
    if (used + next.size() + 4 + last.size() + 4 > room) break;
    text += next + "\n";
    used += next.size() + 4;
  }
  return text + last + std::string(room - used - 4 - last.size(), '-') + "\n";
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
  std::string walls;
  for (int line = 1; line <= 120; ++line) {
    walls += "Line " + std::to_string(line) + (line % 23 == 0 && line < 70 ? " ~/D\n" : "\n");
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
      // DOS pushes below the initial stack pointer before the start-up runs:
      // it must not land on the last LineTable entries, nor on the code.
      {"full_segment", LinesEndingAt(0x10000), "A full segment", "End Up Esc", 0x10000},
      {"code_at_ff10", LinesEndingAt(0xFF0A), "Code at FF10h", "End Up Esc", 0xFF0A},
      // The page goes home at every drawing and never reads a key: the Down
      // is drained, the Esc ends it.
      {"looping", "line 1 ~/T\nline 2\n", "A loop", "Down Esc"},
      // Walls 23 lines apart push the view 69 lines at the start: no loop, so
      // the Down typed meanwhile moves the view on once the push is over.
      {"stacked_walls", walls, "Stacked walls", "Down Esc"},
  };
}

size_t TableEnd(std::span<const uint8_t> image) {
  return layout::document_start + convert::ImageWord(image, layout::document_length.offset) +
         2 * size_t{convert::ImageWord(image, layout::line_count.offset)};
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
    if (each.table_end != 0 && TableEnd(built.image) != each.table_end) {
      std::fprintf(stderr, "dosbox cases: %s has its LineTable end at %zXh, not %zXh\n", each.name,
                   TableEnd(built.image), each.table_end);
      return 1;
    }
    pc::ScriptHost driver(pc::ParseKeyScript(each.keys));
    pc::Pc machine(driver);
    machine.Load(built.image, {"COMSPEC=C:\\COMMAND.COM"});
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
