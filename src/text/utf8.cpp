#include "text/utf8.h"

namespace tildoc::text {

Utf8Step DecodeUtf8(std::span<const uint8_t> bytes) {
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Step::Kind::Character, lead, 1};
  size_t length = 0;
  char32_t value = 0;
  // The range of the byte after the lead: narrower after E0h, EDh, F0h and
  // F4h, which rules out overlong forms, surrogates and values past U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Step::Kind::Invalid, 0, 1};
  }
  for (size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return {Utf8Step::Kind::Incomplete, 0, k};
    const uint8_t next = bytes[k];
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
      return {Utf8Step::Kind::Invalid, 0, k};
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  return {Utf8Step::Kind::Character, value, length};
}

Utf8Step DecodeUtf8(std::string_view bytes) {
  return DecodeUtf8(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<Utf8Error> FindUtf8Error(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const Utf8Step step = DecodeUtf8(bytes.substr(at));
    if (step.kind != Utf8Step::Kind::Character) {
      return Utf8Error{at, static_cast<uint8_t>(bytes[at])};
    }
    at += step.length;
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t character) {
  const uint32_t c = character;
  auto put = [&out](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string Utf8(char32_t character) {
  std::string out;
  AppendUtf8(out, character);
  return out;
}

}  // namespace tildoc::text
