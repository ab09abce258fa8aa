// What the terminal shows for each byte of the frame buffer: the code page
// 437 glyph as Unicode, or an ASCII stand-in where the locale cannot show
// Unicode. Never a control character, so no byte of a document can reach the
// terminal as a command.
#pragma once

#include <cstdint>

#include "text/host_text.h"
#include "text/utf8.h"

namespace tildoc::terminal {

// The glyph of a cell's character; NUL and FFh show as a space.
inline char32_t CellGlyph(uint8_t character) { return text::ScreenGlyph(character); }

// A printable ASCII character that looks like the glyph, for terminals that
// cannot show Unicode.
char AsciiGlyph(uint8_t character);

using text::AppendUtf8;

}  // namespace tildoc::terminal
