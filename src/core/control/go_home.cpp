/*
 * Puts the view back to the document's start and ends the program. GoHome only sets state and
 * leaves the drawing to the Redraw it returns.
 */
#include "core/control/go_home.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/markup.h"
#include "core/screen/screen.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc {

// A leading "~1F" sets the attribute to 1 * 16 + 15 = 31; without two hex digits the attribute
// stays as it was.
void ApplyLeadingColour() {
  uint16_t start = layout::document_start;
  if (ReadByte(start) != tilde) return;
  int high = HexValue(ReadByte(static_cast<uint16_t>(start + 1)));
  int low = HexValue(ReadByte(static_cast<uint16_t>(start + 2)));
  if (high >= 0 && low >= 0) Set(layout::text_attribute, static_cast<uint8_t>(high * 16 + low));
}

Next GoHome() {
  Set(layout::column_offset, 0);
  Set(layout::top_line, 0);
  ApplyLeadingColour();
  return Next::Redraw;
}

void Quit() {
  bios::ScrollDown(0, 0x17, footer_row, 0, footer_row, screen_columns - 1);
  PlaceCursor(last_text_row, 0);
  dos::Terminate(0);
}

}  // namespace tildoc
