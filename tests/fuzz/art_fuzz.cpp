// Art of any format laid out and written as a document: what the viewer then
// shows, after paging and scrolling either way, must be the grid's cells.
//
// Input: a format byte (its value modulo 4: ANSI, PCBoard, binary, XBin; bit
// 2: iCE colours), a width byte (0 is 80), a byte choosing the keys, then
// the art.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/art.h"
#include "convert/build.h"
#include "core/image/layout.h"
#include "harness.h"

using namespace tildoc;

namespace {

bool BlankOnBlack(uint8_t character, uint8_t attribute) {
  return (character == ' ' || character == 0x00 || character == 0xFF) && (attribute & 0x70) == 0;
}

const char* const key_scripts[] = {"", "PgDn", "Down Down", "PgDn Up", "End", "End Up PgUp Down"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  constexpr convert::ArtFormat formats[] = {convert::ArtFormat::Ansi, convert::ArtFormat::PcBoard,
                                            convert::ArtFormat::Binary, convert::ArtFormat::XBin};
  convert::ArtSettings settings;
  settings.format = formats[data[0] % 4];
  settings.ice = (data[0] & 4) != 0;
  settings.width = data[1] == 0 ? 80 : data[1];
  const std::string keys = key_scripts[data[2] % std::size(key_scripts)];
  std::vector<convert::Diagnostic> diagnostics;
  convert::ArtGrid grid;
  try {
    grid = convert::LayOutArt({data + 3, size - 3}, settings, diagnostics);
  } catch (const convert::ConvertError&) {
    return 0;
  }
  if (diagnostics.size() > 22) fuzz::Fail("more warnings than the cap lets through");
  for (const convert::Diagnostic& diagnostic : diagnostics) {
    for (char c : diagnostic.message) {
      if (static_cast<uint8_t>(c) < 0x20) fuzz::Fail("a warning carries a control character");
    }
  }
  for (const auto& row : grid.rows) {
    if (static_cast<int>(row.size()) != grid.width) fuzz::Fail("a row is not as wide as the art");
  }

  const std::vector<uint8_t> document = convert::ArtDocument(grid);
  // The laid-out art is in the image's form already, as the converter takes
  // it: its backspace and form-feed glyphs are no man page's.
  convert::BuildOptions options;
  options.cp437 = true;
  options.tabs = 0;
  options.prepared = true;
  convert::BuildResult built;
  try {
    built = convert::BuildExecutable(document, options);
  } catch (const convert::ConvertError&) {
    return 0;  // too big for the segment
  }
  const test::RunResult run = fuzz::RunViewer(fuzz::Viewer::Host, built.image, built.exe, keys, 3);
  const int top = static_cast<int16_t>(run.Word(layout::top_line.offset));
  for (int row = 0; row < window_rows; ++row) {
    const auto line = static_cast<size_t>(top + row);
    for (int column = 0; column < screen_columns; ++column) {
      uint8_t character = ' ', attribute = 0x07;
      if (line < grid.rows.size() && column < grid.width) {
        const convert::ArtCell& cell = grid.rows[line][static_cast<size_t>(column)];
        character = cell.character == '\r' ? 0x0E : cell.character == '\n' ? 0x08 : cell.character;
        attribute = cell.attribute;
      }
      const uint8_t shown = run.Character(first_text_row + row, column);
      const uint8_t shown_attribute = run.Attribute(first_text_row + row, column);
      const bool same =
          (BlankOnBlack(character, attribute) && BlankOnBlack(shown, shown_attribute)) ||
          (character == shown && attribute == shown_attribute);
      if (!same) {
        fuzz::Fail("after \"" + keys + "\" the cell of art line " + std::to_string(line) +
                   ", column " + std::to_string(column) + " shows " + std::to_string(shown) + "/" +
                   std::to_string(shown_attribute) + " instead of " + std::to_string(character) +
                   "/" + std::to_string(attribute));
      }
    }
  }
  return 0;
}
