/*
 * Turns the screen's cells into two grids of text, one of glyphs and one of attributes. The
 * overloads that take a PC capture its screen without the cursor and hand it to those that take a
 * screen.
 */
#include "author/screen_dump.h"

#include "author/pages.h"
#include "text/binary.h"
#include "text/host_text.h"
#include "text/utf8.h"

namespace tildoc::cli {

std::string ScreenText(const render::TextScreen& screen) {
  std::string out;
  for (size_t row = 0; row < render::text_rows; ++row) {
    for (size_t column = 0; column < render::text_columns; ++column) {
      // Cells lie row by row, so row 2, column 5 is index 165.
      text::AppendUtf8(out,
                       text::ScreenGlyph(screen.characters[row * render::text_columns + column]));
    }
    out.push_back('\n');
  }
  return out;
}

std::string ScreenAttributes(const render::TextScreen& screen) {
  std::string out;
  for (size_t row = 0; row < render::text_rows; ++row) {
    for (size_t column = 0; column < render::text_columns; ++column) {
      // No gap between cells: column 10 starts at digit 20 of its line.
      text::AppendHexDigits(out, screen.attributes[row * render::text_columns + column], 2);
    }
    out.push_back('\n');
  }
  return out;
}

std::string ScreenText(const pc::Pc& pc) { return ScreenText(CaptureScreen(pc, false)); }

std::string ScreenAttributes(const pc::Pc& pc) {
  return ScreenAttributes(CaptureScreen(pc, false));
}

}  // namespace tildoc::cli
