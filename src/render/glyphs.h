// The PC's character generator: the 8x16 glyph of every code page 437 byte,
// generated at build time from GNU Unifont.
#pragma once

#include <array>
#include <cstdint>

namespace tildoc::render {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// One byte per pixel row, the leftmost pixel in bit 7.
using Glyph = std::array<uint8_t, glyph_height>;

extern const std::array<Glyph, 256> cp437_glyphs;

}  // namespace tildoc::render
