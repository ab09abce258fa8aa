#include "cli/screen_dump.h"

#include "cli/pages.h"
#include "convert/cp437.h"

namespace tildoc::cli {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string ScreenText(const render::TextScreen& screen) {
  std::string out;
  for (size_t row = 0; row < render::screen_rows; ++row) {
    for (size_t column = 0; column < render::screen_columns; ++column) {
      uint8_t character = screen.characters[row * render::screen_columns + column];
      AppendUtf8(out, character == 0 ? U' ' : convert::Cp437ToUnicode(character));
    }
    out.push_back('\n');
  }
  return out;
}

std::string ScreenAttributes(const render::TextScreen& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t row = 0; row < render::screen_rows; ++row) {
    for (size_t column = 0; column < render::screen_columns; ++column) {
      uint8_t attribute = screen.attributes[row * render::screen_columns + column];
      out.push_back(kHex[attribute >> 4]);
      out.push_back(kHex[attribute & 0x0F]);
    }
    out.push_back('\n');
  }
  return out;
}

std::string ScreenText(const pc::Pc& pc) { return ScreenText(CaptureScreen(pc, false)); }

std::string ScreenAttributes(const pc::Pc& pc) {
  return ScreenAttributes(CaptureScreen(pc, false));
}

}  // namespace tildoc::cli
