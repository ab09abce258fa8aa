// A linked real-mode program, as the host sees it: the pieces of the data
// template that the link makes, and the code segment. Host only; the build
// generates the definitions from the linked program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tildoc::realmode {

// Bytes of the data template at their segment offset.
struct TemplatePiece {
  uint16_t offset;
  std::span<const uint8_t> bytes;
};

struct Program {
  // The start-up code at 0100h (14 bytes); the viewer region from 02ECh: the
  // main routine, then the core's constants, variables and tables, ending
  // before 0F4Dh; and the code segment's size in paragraphs, the word at
  // 1766h, last of the shell region. Every other byte of the template is the
  // converter's.
  std::span<const TemplatePiece> data_pieces;
  // The code segment, linked at offset 0, to be placed on the first paragraph
  // boundary after the LineTable.
  std::span<const uint8_t> code;
  // Data-segment offsets the program never writes: the main routine and the
  // core's constants.
  uint16_t constants_start;
  uint16_t constants_end;
};

// Where the data template holds the code segment's size in paragraphs.
inline constexpr uint16_t code_paragraphs_word = 0x1766;

// The one word of the code segment that the program writes: its entry keeps
// the program's segment there for the return from DOS EXEC.
inline constexpr uint16_t code_program_segment_word = 2;

// The word of the code segment's entry that gives the code's own size in
// paragraphs; the entry starts with a short jump over it.
inline constexpr uint16_t code_size_in_entry_word = 4;

// The viewer core linked for real mode (library tildoc_realmode_blobs).
const Program& ViewerProgram();

// A data template (bytes 0100h to 1767h) with the program's pieces laid over
// the given one.
inline std::vector<uint8_t> DataTemplate(const Program& program,
                                         std::span<const uint8_t> base_template) {
  std::vector<uint8_t> result(base_template.begin(), base_template.end());
  for (const TemplatePiece& piece : program.data_pieces) {
    if (piece.offset < 0x0100 || piece.offset - 0x0100 + piece.bytes.size() > result.size()) {
      throw std::length_error("the data template is too short for the real-mode program");
    }
    std::copy(piece.bytes.begin(), piece.bytes.end(), result.begin() + (piece.offset - 0x0100));
  }
  return result;
}

}  // namespace tildoc::realmode
