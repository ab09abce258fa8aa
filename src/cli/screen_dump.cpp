#include "cli/screen_dump.h"

#include "text/host_text.h"
#include "text/utf8.h"

namespace tildoc::cli {

std::string ScreenText(const pc::Pc& pc) {
  std::string out;
  for (uint8_t row = 0; row < 25; ++row) {
    for (uint8_t column = 0; column < 80; ++column) {
      text::AppendUtf8(out, text::ScreenGlyph(pc.cell(row, column).character));
    }
    out.push_back('\n');
  }
  return out;
}

std::string ScreenAttributes(const pc::Pc& pc) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t row = 0; row < 25; ++row) {
    for (uint8_t column = 0; column < 80; ++column) {
      uint8_t attribute = pc.cell(row, column).attribute;
      out.push_back(kHex[attribute >> 4]);
      out.push_back(kHex[attribute & 0x0F]);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace tildoc::cli
