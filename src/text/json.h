// A string for the JSON that tildoc check and tildoc info write.
#pragma once

#include <string>
#include <string_view>

#include "text/binary.h"

namespace tildoc::text {

// The UTF-8 text in quotes, with the quote, the backslash and the control
// characters escaped: nothing in it can end the string or the line early.
inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u";
      AppendHexDigits(out, static_cast<unsigned char>(c), 4);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace tildoc::text
