// The output path, the title and footer rows, and the text window.
#pragma once

#include <stdint.h>

namespace tildoc {

void PlaceCursor(uint8_t row, uint8_t column);
// A cell is its attribute in the high byte and its character in the low one;
// the cursor is left on it.
void PutCellAt(uint8_t row, uint8_t column, uint16_t cell);
void DrawHeader();
void DrawFooter();
void RefreshStatus();
void ClearTextWindow();
void ScrollWindowUp();
void ScrollWindowDown();

}  // namespace tildoc
