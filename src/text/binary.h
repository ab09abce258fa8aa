// Binary data as the host reads and writes it: little-endian words of byte
// buffers (an MZ header, a load image, the PC's memory) and the hexadecimal
// numbers its messages name offsets and bytes with. Host only; the core reads
// its own segment through core/image/segment.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tildoc::text {

// The word at bytes[index] and bytes[index + 1], low byte first. The caller
// keeps index + 1 inside the buffer.
constexpr uint16_t WordAt(std::span<const uint8_t> bytes, size_t index) {
  return static_cast<uint16_t>(bytes[index] | bytes[index + 1] << 8);
}

constexpr void SetWordAt(std::span<uint8_t> bytes, size_t index, uint16_t value) {
  bytes[index] = static_cast<uint8_t>(value);
  bytes[index + 1] = static_cast<uint8_t>(value >> 8);
}

// Upper-case hexadecimal digits of value, at least digits of them (leading
// zeros), more when the value needs them.
inline void AppendHexDigits(std::string& out, uint64_t value, int digits) {
  constexpr char digit[] = "0123456789ABCDEF";
  int count = 1;
  while (count < 16 && value >> (4 * count) != 0) ++count;
  if (digits > count) count = digits;
  for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) {
    out.push_back(shift < 64 ? digit[value >> shift & 0xF] : '0');
  }
}

inline std::string HexDigits(uint64_t value, int digits) {
  std::string text;
  AppendHexDigits(text, value, digits);
  return text;
}

// A number as the messages write it, with its "h": 1A2Bh.
inline std::string Hex(uint64_t value, int digits = 4) { return HexDigits(value, digits) + 'h'; }

}  // namespace tildoc::text
