// The output path, the title and footer rows, and the text window.
#pragma once

#include <stdint.h>

namespace tildoc {

void PlaceCursor(uint8_t row, uint8_t column);
void PutCell(uint8_t character, uint8_t attribute);
void DrawHeader();
void DrawFooter();
void RefreshStatus();
void ClearTextWindow();
void ScrollWindowUp();
void ScrollWindowDown();

}  // namespace tildoc
