// The tilde markup shared by drawing, the leading colour and the anchor scan.
#pragma once

#include <stdint.h>

namespace tildoc {

inline constexpr uint8_t kTilde = 0x7E;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLineFeed = 0x0A;

// A hexadecimal digit's value, or -1: only 0-9, A-F and a-f are digits.
inline int HexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

}  // namespace tildoc
