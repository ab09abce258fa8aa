#include "terminal/glyphs.h"

#include <array>
#include <string_view>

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

char AsciiGlyph(uint8_t character) { return ascii_like[character]; }

}  // namespace tildoc::terminal
