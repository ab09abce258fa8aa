// Instructions a search without a match takes on the DOS program, per byte of
// the document, on the emulated CPU: for prose, and for a text whose lines
// are long partial matches of the search text (a run of A for a search of
// many A and a B). Counted, not timed, so the figure is the same everywhere.
//
//   build/bench/search_instructions
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/build.h"
#include "dos/program.h"
#include "dos_instructions.h"

namespace {

using namespace tildoc;

using bench::Instructions;

convert::BuildResult Build(const std::string& document) {
  convert::BuildOptions options;
  options.title = "Benchmark";
  const realmode::Program& program = realmode::ViewerProgram();
  const std::vector<uint8_t> data = realmode::DataTemplate(program, convert::BaseTemplate());
  return convert::BuildExecutable(
      std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()), options,
      {data, program.code});
}

// The search's own instructions: the run with it, less the prompt typed and
// cancelled, whose redraw the search's ends with too.
void Measure(const char* name, const std::string& document, const std::string& text) {
  const convert::BuildResult built = Build(document);
  const std::string typed = "F \"" + text + "\"";
  const uint64_t search = Instructions(built, typed + " Enter");
  const uint64_t none = Instructions(built, typed + " Esc");
  std::printf("%-16s %6zu bytes, %3zu-byte text: %8.2f instructions a byte\n", name,
              document.size(), text.size(),
              static_cast<double>(search - none) / static_cast<double>(document.size()));
}

}  // namespace

int main() {
  std::string prose;
  std::string runs;
  for (int i = 1; prose.size() < 56000; ++i) {
    prose += "Line " + std::to_string(i) + " of a document that fills most of the row\n";
  }
  while (runs.size() < 56000) runs += std::string(2000, 'A') + "\n";
  const std::string long_text = std::string(61, 'A') + "B";
  Measure("prose", prose, "zebra");
  Measure("prose, long", prose, long_text);
  Measure("partial matches", runs, long_text);
  Measure("partial, short", runs, "AAB");
  return 0;
}
