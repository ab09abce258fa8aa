// The converter's text between decoding and the image's bytes: characters
// with their places in the input, and the markup an importer writes.
#pragma once

#include <cstdint>

namespace tildoc::convert {

// One character of the input at its place, lines and columns from 1; every
// line break is '\n'.
struct Unit {
  char32_t character;
  uint32_t line, column;
};

// Units from raw_unit_base on are bytes an importer writes as they are, as
// markup: never doubled by --plain, never a character of the text.
inline constexpr char32_t raw_unit_base = 0x110000;

inline constexpr Unit RawUnit(uint8_t byte, Unit at) {
  return {raw_unit_base + byte, at.line, at.column};
}

inline constexpr bool IsRawUnit(const Unit& unit) { return unit.character >= raw_unit_base; }

}  // namespace tildoc::convert
