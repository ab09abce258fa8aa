// Pictures of the PC's text screen as ANSI art, the form the art scene
// draws and trades: colour sequences, code page 437 bytes, and a SAUCE
// record at the end that gives the title and the size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/picture.h"

namespace tildoc::render {

struct AnsiArtInfo {
  std::string_view title;  // code page 437; the record holds 35 bytes of it
  std::string_view date;   // "YYYYMMDD", or empty
};

// The picture as an ANSI art file of 80 columns: rows that fill all 80
// columns run on into the next as a terminal wraps them, shorter ones end
// with CR LF; trailing blanks on black are left out. Bytes that a terminal
// would act on (tab, line ends, 1Ah, ESC) are written as look-alike glyphs.
std::vector<uint8_t> EncodeAnsiArt(const TextPicture& picture, const AnsiArtInfo& info);

}  // namespace tildoc::render
