// Text in other encodings: conversion to UTF-8 through the system's iconv,
// and the guesses that tell an author which encoding a text is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tildoc::text {

// The text converted as far as it could be: failed_at is the offset of the
// first input byte that is no character of the encoding (or starts one that
// the text cuts off), or the input's size when all of it converted.
struct Utf8Conversion {
  std::vector<uint8_t> utf8;
  size_t failed_at = 0;
};

// Converts text in the named encoding (any name the system's iconv knows) to
// UTF-8. Throws std::invalid_argument for a name iconv does not know.
Utf8Conversion ConvertToUtf8(std::span<const uint8_t> text, const std::string& encoding);

// Whether a name means code page 437, which is taken byte for byte, or UTF-8,
// which needs no conversion.
bool IsCp437Name(std::string_view encoding);
bool IsUtf8Name(std::string_view encoding);

// "utf-16le" or "utf-16be" for a text without a byte-order mark in which
// every other byte is NUL, as UTF-16 is for Latin letters.
std::optional<std::string> Utf16WithoutByteOrderMark(std::span<const uint8_t> text);

// What the bytes above 7Fh of a text that is not UTF-8 look like.
enum class EightBitGuess : uint8_t {
  None,      // no such byte, or nothing they look like
  Cp1252,    // letters of Windows-1252 inside words
  Latin1,    // the same, with bytes Windows-1252 lacks (ISO 8859-1)
  Cp437Box,  // code page 437 box drawing, shades and blocks
  Cp437,     // letters of code page 437 inside words
};
EightBitGuess GuessEightBit(std::span<const uint8_t> text);

// "it reads as Windows-1252 (Latin-1): build with --encoding cp1252"; empty
// for None.
std::string EncodingHint(EightBitGuess guess);

// What the system's iconv writes for a character in code page 437 when it
// transliterates (U+27E8 as "<", U+21D2 as "=>"), in the C.UTF-8 locale's
// rules and then the C locale's, so that the result is the same wherever
// tildoc runs. None when iconv knows no form but "?", or gives control bytes.
std::optional<std::string> TransliterateToCp437(char32_t character);

}  // namespace tildoc::text
