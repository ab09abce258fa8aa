// Code page 437, the PC's character set, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tildoc::text {

// The code page 437 byte for a character. ASCII (00h-7Fh) is its own byte,
// control characters included; the glyphs the PC draws for the control bytes
// (U+263A for 01h, U+2302 for 7Fh, ...) map to those bytes. No value: the
// character has no code page 437 form.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// The glyph the PC shows for a byte: 01h-1Fh and 7Fh as their pictures, FFh as
// U+00A0. 00h gives U+0000; how a NUL cell looks is the caller's choice.
char32_t Cp437ToUnicode(uint8_t byte);

// UTF-8 from the host as code page 437 bytes, for text a PC shows: each
// ill-formed sequence, and each character without a code page 437 form,
// becomes `replacement`. ASCII, control characters included, is unchanged.
std::string Cp437FromUtf8(std::string_view utf8, char replacement = '?');

}  // namespace tildoc::text
