// UTF-8, strictly: overlong forms, surrogates and values past U+10FFFF are
// not characters. Every host tool reads UTF-8 through this one decoder, so a
// byte sequence means the same to the converter, the terminal and the shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tildoc::text {

// What the bytes at the front of a text hold.
struct Utf8Step {
  enum class Kind : uint8_t {
    Character,   // a well-formed character of `length` bytes
    Invalid,     // `length` bytes (at least one) that no character starts with
    Incomplete,  // the `length` bytes left start a character but end early
  };
  Kind kind;
  char32_t character;  // for Character only
  size_t length;
};

// Decodes one step from the front of bytes, which must not be empty. An
// invalid step is the longest start of a sequence that is still well formed
// before the byte that breaks it, so decoding resumes at that byte.
Utf8Step DecodeUtf8(std::span<const uint8_t> bytes);
Utf8Step DecodeUtf8(std::string_view bytes);

// Where a text stops being UTF-8: the offset and value of the first byte of
// the ill-formed (or unfinished) sequence.
struct Utf8Error {
  size_t offset;
  uint8_t byte;
};

// The first place that is not UTF-8; none for valid text.
std::optional<Utf8Error> FindUtf8Error(std::string_view bytes);

// Appends the UTF-8 form of a character, which must be a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t character);
std::string Utf8(char32_t character);

}  // namespace tildoc::text
