// A linked real-mode program, as the host sees it: the pieces of the data
// template that the link makes, and the code segment. Host only; the build
// generates the definitions from the linked program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/image/layout.h"

namespace tildoc::realmode {

// Bytes of the data template at their segment offset.
struct TemplatePiece {
  uint16_t offset;
  std::span<const uint8_t> bytes;
};

struct Program {
  // The start-up code (layout::startup_code); the viewer region from the main
  // routine: it, then the core's constants, variables and tables, ending
  // before the region's fixed items; and the code segment's size in
  // paragraphs (layout::code_paragraphs). Every other byte of the template
  // is the converter's.
  std::span<const TemplatePiece> data_pieces;
  // The code segment, linked at offset 0, to be placed on the first paragraph
  // boundary after the LineTable.
  std::span<const uint8_t> code;
  // Data-segment offsets the program never writes: the main routine and the
  // core's constants.
  uint16_t constants_start;
  uint16_t constants_end;
};

// The one word of the code segment that the program writes: its entry keeps
// the program's segment there for the return from DOS EXEC.
inline constexpr uint16_t code_program_segment_word = 2;

// The word of the code segment's entry that gives the code's own size in
// paragraphs; the entry starts with a short jump over it.
inline constexpr uint16_t code_size_in_entry_word = 4;

// The viewer core linked for real mode (library tildoc_realmode_blobs).
const Program& ViewerProgram();

// A data template (from layout::image_start up to the document) with the
// program's pieces laid over the given one.
inline std::vector<uint8_t> DataTemplate(const Program& program,
                                         std::span<const uint8_t> base_template) {
  std::vector<uint8_t> result(base_template.begin(), base_template.end());
  for (const TemplatePiece& piece : program.data_pieces) {
    if (piece.offset < layout::image_start ||
        piece.offset - layout::image_start + piece.bytes.size() > result.size()) {
      throw std::length_error("the data template is too short for the real-mode program");
    }
    std::copy(piece.bytes.begin(), piece.bytes.end(),
              result.begin() + (piece.offset - layout::image_start));
  }
  return result;
}

}  // namespace tildoc::realmode
