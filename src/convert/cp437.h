// Code page 437, the PC's character set, and Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace tildoc::convert {

// The code page 437 byte for a character. ASCII (00h-7Fh) is its own byte,
// control characters included; the glyphs the PC draws for the control bytes
// (U+263A for 01h, U+2302 for 7Fh, ...) map to those bytes. No value: the
// character has no code page 437 form.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// The glyph the PC shows for a byte: 01h-1Fh and 7Fh as their pictures, FFh as
// U+00A0. 00h gives U+0000; how a NUL cell looks is the caller's choice.
char32_t Cp437ToUnicode(uint8_t byte);

}  // namespace tildoc::convert
