// What the real-mode tests and the DOS emulator's cases share: documents
// built into executables that carry a given real-mode program, and the screen
// of an emulated PC as the screen dump saves it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "convert/build.h"
#include "convert/image_template.h"
#include "dos/program.h"
#include "pc/pc.h"

namespace tildoc::test {

inline convert::BuildResult BuildWithProgram(const realmode::Program& program,
                                             std::string_view document,
                                             const convert::BuildOptions& options = {}) {
  const std::vector<uint8_t> data = realmode::DataTemplate(program, convert::BaseTemplate());
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(document.data()),
                                      document.size());
  return convert::BuildExecutable(text, options, {data, program.code});
}

// The 25 x 80 cells of the PC's screen, character then attribute.
inline std::vector<uint8_t> ScreenCells(const pc::Pc& machine) {
  std::vector<uint8_t> cells;
  for (uint8_t row = 0; row < 25; ++row) {
    for (uint8_t column = 0; column < 80; ++column) {
      cells.push_back(machine.cell(row, column).character);
      cells.push_back(machine.cell(row, column).attribute);
    }
  }
  return cells;
}

}  // namespace tildoc::test
