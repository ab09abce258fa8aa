// What the terminal shows for each byte of the frame buffer: the code page
// 437 glyph as Unicode, or an ASCII stand-in where the locale cannot show
// Unicode. Never a control character, so no byte of a document can reach the
// terminal as a command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tildoc::terminal {

// The glyph of a cell's character; NUL and FFh show as a space.
char32_t CellGlyph(uint8_t character);

// A printable ASCII character that looks like the glyph, for terminals that
// cannot show Unicode.
char AsciiGlyph(uint8_t character);

// The code page 437 byte whose glyph is this character, for characters typed
// on the terminal; none for characters code page 437 lacks.
std::optional<uint8_t> Cp437FromUnicode(char32_t character);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace tildoc::terminal
