#include "pc/text_video.h"

namespace tildoc::pc {

void TextScreen::WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  uint32_t cell_index = static_cast<uint32_t>(cursor.row) * text_columns + cursor.column;
  for (uint32_t i = 0; i < count && cell_index + i < text_rows * text_columns; ++i) {
    uint8_t* cell = cells + (cell_index + i) * 2;
    cell[0] = character;
    cell[1] = attribute;
  }
}

void TextScreen::NewLine() {
  if (cursor.row + 1 < text_rows) {
    ++cursor.row;
    return;
  }
  // The new bottom row takes the attribute of the cell at the cursor.
  uint8_t attribute = Cell(cursor.row, cursor.column)[1];
  Scroll(true, 1, attribute, 0, 0, text_rows - 1, text_columns - 1);
}

bool TextScreen::Teletype(uint8_t character) {
  switch (character) {
    case 0x0D:
      cursor.column = 0;
      return false;
    case 0x0A:
      NewLine();
      return false;
    case 0x07:
      return true;
    case 0x08:
      if (cursor.column > 0) --cursor.column;
      return false;
    default:
      break;
  }
  Cell(cursor.row, cursor.column)[0] = character;
  if (++cursor.column >= text_columns) {
    cursor.column = 0;
    NewLine();
  }
  return false;
}

void TextScreen::Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                        uint8_t bottom, uint8_t right) {
  if (bottom > text_rows - 1) bottom = text_rows - 1;
  if (right > text_columns - 1) right = text_columns - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int source = up ? row + lines : row - lines;
    for (int column = left; column <= right; ++column) {
      uint8_t* target = Cell(row, column);
      if (source >= top && source <= bottom) {
        const uint8_t* from = Cell(source, column);
        target[0] = from[0];
        target[1] = from[1];
      } else {
        target[0] = ' ';
        target[1] = attribute;
      }
    }
  }
}

}  // namespace tildoc::pc
