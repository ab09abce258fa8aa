// Instructions per full Redraw of the DOS program on the emulated CPU, through
// the BIOS and through the direct path (its retrace waits included), and per
// document byte of a find that matches nothing. Counted, not timed, so the
// figures are the same on every machine.
//
//   build/bench/redraw_instructions
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/build.h"
#include "dos/program.h"
#include "dos_instructions.h"

namespace {

using namespace tildoc;

using bench::Instructions;

}  // namespace

int main() {
  std::string document;
  for (int i = 1; i <= 300; ++i) {
    document += "Line " + std::to_string(i) + " of a document that fills most of the row\n";
  }
  convert::BuildOptions options;
  options.title = "Benchmark";
  const realmode::Program& program = realmode::ViewerProgram();
  const std::vector<uint8_t> data = realmode::DataTemplate(program, convert::BaseTemplate());
  const convert::BuildResult built = convert::BuildExecutable(
      std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()), options,
      {data, program.code});
  const std::string ten_pages = "PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn";
  const uint64_t bios = (Instructions(built, ten_pages) - Instructions(built, "")) / 10;
  const uint64_t direct = (Instructions(built, "S " + ten_pages) - Instructions(built, "S")) / 10;
  // A near-limit document of prose.
  std::string prose;
  const std::string sentence =
      "Now is the time for all good men to come to the aid of the party.\n";
  // Each line grows by its CR and takes a LineTable word.
  for (size_t lines = 1; prose.size() + 3 * (lines + 2) + sentence.size() < convert::document_room;
       ++lines) {
    prose += sentence;
  }
  const convert::BuildResult long_built = convert::BuildExecutable(
      std::span(reinterpret_cast<const uint8_t*>(prose.data()), prose.size()), options,
      {data, program.code});
  const auto per_byte = [&](const std::string& text) {
    const uint64_t searched = Instructions(long_built, "F \"" + text + "\" Enter");
    const uint64_t cancelled = Instructions(long_built, "F \"" + text + "\" Esc");
    return static_cast<double>(searched - cancelled) / static_cast<double>(prose.size());
  };
  std::printf("code segment: %zu bytes\n", realmode::ViewerProgram().code.size());
  std::printf("instructions per Redraw, BIOS path: %llu\n", static_cast<unsigned long long>(bios));
  std::printf("instructions per Redraw, direct path: %llu\n",
              static_cast<unsigned long long>(direct));
  // "T" begins 8 of the line's 66 bytes in either case, "Q" none.
  std::printf("instructions per document byte, a find with no match of \"Tiny\": %.2f\n",
              per_byte("Tiny"));
  std::printf("instructions per document byte, a find with no match of \"Quiz\": %.2f\n",
              per_byte("Quiz"));
  // Each key from the second page of the 300 lines, on the BIOS path: what
  // it costs more than the two pages before it.
  const uint64_t start = Instructions(built, "PgDn");
  struct KeyCost {
    const char* name;
    const char* keys;
  };
  const KeyCost keys[] = {
      {"Down", "PgDn Down"},       {"Up", "PgDn Up"},         {"PgUp", "PgDn PgUp"},
      {"Right", "PgDn Right"},     {"End", "PgDn End"},       {"Home", "PgDn Home"},
      {"F1 (no mark)", "PgDn F1"}, {"C (no text)", "PgDn C"}, {"N 40 Enter", "PgDn N \"40\" Enter"},
      {"T Esc", "PgDn T Esc"},
  };
  for (const KeyCost& key : keys) {
    std::printf("instructions for %s: %llu\n", key.name,
                static_cast<unsigned long long>(Instructions(built, key.keys) - start));
  }
  return 0;
}
