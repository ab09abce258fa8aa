// What tildoc check costs on documents near the segment's limit that are full
// of commands: the markup read from every offset a view can start at, and
// the loop finder's headless runs from every line with a command that can
// loop. Each figure is the median of 5 runs.
//
//   build/bench/check_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "author/loop_finder.h"
#include "convert/build.h"
#include "convert/check.h"

namespace {

using namespace tildoc;

// Lines made by line(i) until the next would not fit.
template <typename Line>
std::string NearLimit(Line line) {
  std::string document;
  for (size_t i = 0;; ++i) {
    const std::string next = line(static_cast<int>(i)) + "\n";
    // Each line takes a CR and a LineTable word more in the segment.
    if (document.size() + next.size() + 3 * (i + 1) + 2 > convert::document_room) return document;
    document += next;
  }
}

double MedianSeconds(const std::string& document, size_t& warnings) {
  std::vector<double> seconds;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const convert::CheckResult result = convert::CheckDocument(
        std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()), {},
        cli::FindLoops);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    warnings = result.warnings;
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main() {
  struct Shape {
    const char* name;
    std::string document;
  };
  const std::vector<Shape> shapes{
      {"a DOS command on every line", NearLimit([](int i) {
         return i < 30 ? "intro " + std::to_string(i) : std::string("~/X{dir}");
       })},
      {"walls 30 lines apart", NearLimit([](int i) {
         return i % 31 == 0 ? std::string("wall ~/D") : i % 31 == 30 ? "back ~/U" : "room";
       })},
      {"a search for text the document lacks on every line",
       NearLimit([](int) { return std::string("~/{nowhere}"); })},
      {"a jump on every line, marks in every residue", NearLimit([](int i) {
         return std::string(static_cast<size_t>(i % 20), 'm') + "~#" + std::to_string(i % 10) +
                "~~/" + std::to_string((i + 1) % 10);
       })},
      {"lines of 1 000 bytes with marks and hidden commands", NearLimit([](int i) {
         std::string line;
         for (int k = 0; k < 40; ++k)
           line += std::string(static_cast<size_t>((i + k) % 19), 'x') + "~#" +
                   std::to_string(k % 10) + "~~/T";
         return line.substr(0, 1000);
       })},
      {"one line with a mark every 21 bytes",
       [] {
         std::string line;
         for (int k = 0; line.size() < 59000; ++k) {
           line += std::string(18, 'y') + "~#" + std::to_string(k % 10);
           if (k % 7 == 0) line += "~~/Q";
         }
         return line + "\n";
       }()},
  };
  std::printf("%-55s %8s %8s %10s\n", "document", "bytes", "seconds", "warnings");
  for (const Shape& shape : shapes) {
    size_t warnings = 0;
    const double seconds = MedianSeconds(shape.document, warnings);
    std::printf("%-55s %8zu %8.3f %10zu\n", shape.name, shape.document.size(), seconds, warnings);
  }
}
