// A string for the JSON that tildoc check and tildoc info write, and that a web
// page carries in its script.
#pragma once

#include <string>
#include <string_view>

#include "text/binary.h"

namespace tildoc::text {

namespace json_detail {

inline std::string Quoted(std::string_view text, bool in_script) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || (in_script && (c == '<' || c == '>' || c == '&' || byte == 0x7F))) {
      out += "\\u";
      AppendHexDigits(out, byte, 4);
    } else if (in_script && byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // U+2028 and U+2029 end a line in older script parsers.
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace json_detail

// The UTF-8 text in quotes, with the quote, the backslash and the control
// characters escaped: nothing in it can end the string or the line early.
inline std::string JsonString(std::string_view text) { return json_detail::Quoted(text, false); }

// The same, safe inside an HTML script element too: no "</script>", no
// markup characters, no DEL and no line or paragraph separator in it.
inline std::string ScriptJsonString(std::string_view text) {
  return json_detail::Quoted(text, true);
}

// A JSON object written member by member: its keys and strings quoted as
// above (in_script: as ScriptJsonString), other values (numbers, arrays the
// caller has written) as given.
class JsonObject {
 public:
  explicit JsonObject(bool in_script = false) : in_script_(in_script) {}
  JsonObject& String(std::string_view key, std::string_view value) {
    return Value(key, json_detail::Quoted(value, in_script_));
  }
  JsonObject& Value(std::string_view key, std::string_view value) {
    out_ += out_.size() == 1 ? "" : ",";
    out_ += json_detail::Quoted(key, in_script_);
    out_ += ':';
    out_ += value;
    return *this;
  }
  std::string Text() const { return out_ + "}"; }

 private:
  bool in_script_;
  std::string out_ = "{";
};

}  // namespace tildoc::text
