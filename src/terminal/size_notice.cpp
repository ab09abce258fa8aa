#include "terminal/size_notice.h"

#include <algorithm>

#include "terminal/display.h"
#include "terminal/host_programs.h"

namespace tildoc::terminal {
namespace {

std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> SizeNotice(int rows, int columns, bool have_resize) {
  std::vector<std::string> sentences = {"This document needs a terminal",
                                        "of at least " + std::to_string(text_columns) +
                                            " columns and " + std::to_string(text_rows) + " rows.",
                                        "This one has " + Count(columns, "column", "columns") +
                                            " and " + Count(rows, "row", "rows") + "."};
  std::string larger;
  if (columns < text_columns)
    larger = Count(text_columns - columns, "column", "columns") + " wider";
  if (rows < text_rows) {
    if (!larger.empty()) larger += " and ";
    larger += Count(text_rows - rows, "row", "rows") + " taller";
  }
  sentences.push_back("Make it " + larger + " to see the document.");
  if (have_resize) {
    // resize keeps what is large enough already.
    sentences.push_back("In an xterm, leave with Esc and run: resize -s " +
                        std::to_string(std::max(rows, text_rows)) + " " +
                        std::to_string(std::max(columns, text_columns)));
  }
  return sentences;
}

bool HaveResizeProgram() { return FindProgram("resize").has_value(); }

}  // namespace tildoc::terminal
