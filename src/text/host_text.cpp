#include "text/host_text.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace tildoc::text {

std::optional<char32_t> HostCharacter(uint8_t byte, HostUse use) {
  const bool control = byte < 0x20 || byte == 0x7F;
  switch (use) {
    case HostUse::Screen:
      if (byte == 0x00 || byte == 0xFF) return U' ';
      break;
    case HostUse::Text:
      if (byte == '\t') return U'\t';
      if (byte == 0x00) return U' ';
      break;
    case HostUse::Print:
      if (byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f') return byte;
      if (byte == 0x00) return U' ';
      break;
    case HostUse::FileName:
      if (control) return std::nullopt;
      break;
  }
  return Cp437ToUnicode(byte);
}

char32_t ScreenGlyph(uint8_t byte) { return *HostCharacter(byte, HostUse::Screen); }

std::optional<std::string> HostText(std::span<const uint8_t> cp437, HostUse use) {
  std::string out;
  out.reserve(cp437.size());
  for (size_t i = 0; i < cp437.size(); ++i) {
    if (use == HostUse::Print && cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n')
      continue;  // the LF that follows ends the host's line
    const std::optional<char32_t> character = HostCharacter(cp437[i], use);
    if (!character) return std::nullopt;
    AppendUtf8(out, *character);
  }
  return out;
}

std::optional<std::string> HostText(std::string_view cp437, HostUse use) {
  return HostText(std::span(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size()), use);
}

}  // namespace tildoc::text
