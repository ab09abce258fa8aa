#include "terminal/glyphs.h"

#include <array>
#include <string_view>

#include "convert/cp437.h"

namespace tildoc::terminal {
namespace {

// ASCII look-alikes: accented letters lose their accents, lines become
// + - | =, shades and blocks #, arrows < > ^ v.
constexpr std::string_view ascii_control = " oo*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view ascii_high =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80h
    "aiounNao?--24!<>"                  // A0h
    "###|++++++|+++++"                  // B0h
    "++++-++++++++=++"                  // C0h
    "+++++++++++#####"                  // D0h
    "aBGpSsutFTOd8fen"                  // E0h
    "=+><||/~o..vn2# ";                 // F0h
static_assert(ascii_control.size() == 0x20 && ascii_high.size() == 0x80);

constexpr std::array<char, 256> ascii_like = [] {
  std::array<char, 256> table{};
  for (size_t i = 0; i < 0x20; ++i) table[i] = ascii_control[i];
  for (size_t i = 0x20; i < 0x7F; ++i) table[i] = static_cast<char>(i);
  table[0x7F] = '^';
  for (size_t i = 0x80; i < 0x100; ++i) table[i] = ascii_high[i - 0x80];
  return table;
}();

}  // namespace

char32_t CellGlyph(uint8_t character) {
  if (character == 0x00 || character == 0xFF) return U' ';
  return convert::Cp437ToUnicode(character);
}

char AsciiGlyph(uint8_t character) { return ascii_like[character]; }

std::optional<uint8_t> Cp437FromUnicode(char32_t character) {
  // Only what a terminal can type: control characters are keys, not text.
  if (character < 0x20 || character == 0x7F) return std::nullopt;
  return convert::UnicodeToCp437(character);
}

void AppendUtf8(std::string& out, char32_t character) {
  const uint32_t c = character;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tildoc::terminal
