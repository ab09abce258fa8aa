// A viewer without code, for tests of the converter's layout: its main
// routine and shell escape return at once, and it has no code segment, so
// the loader refuses what is built with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/image_template.h"
#include "core/image/layout.h"
#include "text/binary.h"

namespace tildoc::test {

inline std::vector<uint8_t> PlaceholderTemplate() {
  constexpr uint8_t ret = 0xC3;
  std::vector<uint8_t> data = convert::BaseTemplate();
  data[convert::ImageIndex(layout::main_routine)] = ret;
  data[convert::ImageIndex(layout::shell_region.offset)] = ret;
  return data;
}

inline convert::ViewerCode PlaceholderViewer() {
  static const std::vector<uint8_t> data = PlaceholderTemplate();
  return {data, {}};
}

// A code segment of a given size (6 bytes or more) that begins as a viewer's
// entry does: a short jump over the program's segment and the code's own
// size in paragraphs; the rest is FAR RETs.
inline std::vector<uint8_t> CodeWithEntry(size_t size) {
  std::vector<uint8_t> code(size, 0xCB);
  const size_t paragraphs = (size + 15) / 16;
  code[0] = 0xEB;
  code[1] = 4;
  code[2] = code[3] = 0;
  text::SetWordAt(code, 4, static_cast<uint16_t>(paragraphs));
  return code;
}

}  // namespace tildoc::test
