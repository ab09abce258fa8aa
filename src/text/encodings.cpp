#include "text/encodings.h"

#include <errno.h>
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "text/utf8.h"

namespace tildoc::text {
namespace {

std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

bool IsAsciiLetter(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

bool IsCp437Name(std::string_view encoding) {
  const std::string name = Folded(encoding);
  return name == "cp437" || name == "ibm437" || name == "437" || name == "cspc8codepage437";
}

bool IsUtf8Name(std::string_view encoding) {
  const std::string name = Folded(encoding);
  return name == "utf8";
}

Utf8Conversion ConvertToUtf8(std::span<const uint8_t> text, const std::string& encoding) {
  iconv_t converter = iconv_open("UTF-8", encoding.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::invalid_argument("the system's iconv knows no encoding '" + encoding +
                                "' (iconv -l lists the names it knows)");
  }
  Utf8Conversion result;
  // Most texts grow by less than half, and the loop makes room for the rest.
  result.utf8.resize(text.size() + text.size() / 2 + 16);
  // iconv's interface takes non-const input, which it never writes.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t in_left = text.size();
  size_t written = 0;
  for (;;) {
    char* out = reinterpret_cast<char*>(result.utf8.data() + written);
    size_t out_left = result.utf8.size() - written;
    const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    written = result.utf8.size() - out_left;
    if (done != static_cast<size_t>(-1)) {
      // Flush what a stateful encoding still holds.
      out = reinterpret_cast<char*>(result.utf8.data() + written);
      out_left = result.utf8.size() - written;
      if (iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1)) {
        written = result.utf8.size() - out_left;
      }
      break;
    }
    if (errno == E2BIG) {
      result.utf8.resize(result.utf8.size() * 2);
      continue;
    }
    break;  // EILSEQ or EINVAL: a byte that starts no character, or a cut one
  }
  iconv_close(converter);
  result.utf8.resize(written);
  result.failed_at = text.size() - in_left;
  return result;
}

namespace {

std::optional<std::string> TransliterateIn(const char* locale_name, const std::string& utf8) {
  locale_t locale = newlocale(LC_CTYPE_MASK, locale_name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
  // iconv reads its transliteration rules from the thread's locale.
  const locale_t previous = uselocale(locale);
  std::optional<std::string> result;
  iconv_t converter = iconv_open("CP437//TRANSLIT", "UTF-8");
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char buffer[32];
    char* out = buffer;
    size_t out_left = sizeof buffer;
    if (iconv(converter, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
        in_left == 0) {
      result = std::string(buffer, static_cast<size_t>(out - buffer));
    }
    iconv_close(converter);
  }
  uselocale(previous);
  freelocale(locale);
  if (!result || result->empty() || result->find('?') != std::string::npos) return std::nullopt;
  for (char c : *result) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<std::string> TransliterateToCp437(char32_t character) {
  if (character < 0x80 || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000)) {
    return std::nullopt;
  }
  std::string utf8;
  AppendUtf8(utf8, character);
  for (const char* locale : {"C.UTF-8", "C"}) {
    if (std::optional<std::string> form = TransliterateIn(locale, utf8)) return form;
  }
  return std::nullopt;
}

std::optional<std::string> Utf16WithoutByteOrderMark(std::span<const uint8_t> text) {
  constexpr size_t fewest_pairs = 2;
  const size_t pairs = text.size() / 2;
  if (pairs < fewest_pairs) return std::nullopt;
  size_t low_first = 0, high_first = 0;  // pairs of a Latin letter and a NUL
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    if (text[i] != 0 && text[i + 1] == 0) ++low_first;
    if (text[i] == 0 && text[i + 1] != 0) ++high_first;
  }
  // Nine pairs in ten leave room for characters beyond Latin-1.
  if (low_first * 10 >= pairs * 9) return "utf-16le";
  if (high_first * 10 >= pairs * 9) return "utf-16be";
  return std::nullopt;
}

EightBitGuess GuessEightBit(std::span<const uint8_t> text) {
  size_t box = 0, latin = 0, cp437 = 0;
  bool outside_cp1252 = false;  // a byte that Windows-1252 leaves undefined
  auto at = [&](size_t i) -> uint8_t { return i < text.size() ? text[i] : 0; };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    if (byte < 0x80) continue;
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
      outside_cp1252 = true;
    }
    // Inside a word: an ASCII letter or another 8-bit byte next to it.
    const uint8_t before = i > 0 ? text[i - 1] : 0;
    const uint8_t after = at(i + 1);
    const bool in_word = IsAsciiLetter(before) || IsAsciiLetter(after) ||
                         (before >= 0x80 && i >= 2 && IsAsciiLetter(text[i - 2])) ||
                         (after >= 0x80 && IsAsciiLetter(at(i + 2)));
    if (byte >= 0xB0 && byte <= 0xDF && !in_word) {
      ++box;
    } else if (in_word && byte >= 0xC0 && byte != 0xD7 && byte != 0xF7) {
      ++latin;
    } else if (in_word && byte <= 0xA5) {
      ++cp437;
    }
  }
  if (box == 0 && latin == 0 && cp437 == 0) return EightBitGuess::None;
  if (box > latin && box >= cp437) return EightBitGuess::Cp437Box;
  if (cp437 > latin) return EightBitGuess::Cp437;
  return outside_cp1252 ? EightBitGuess::Latin1 : EightBitGuess::Cp1252;
}

std::string EncodingHint(EightBitGuess guess) {
  switch (guess) {
    case EightBitGuess::Cp1252:
      return "it reads as Windows-1252 (Latin-1): build with --encoding cp1252";
    case EightBitGuess::Latin1:
      return "it reads as Latin-1: build with --encoding latin1";
    case EightBitGuess::Cp437Box:
      return "it holds code page 437 box drawing: build with --cp437";
    case EightBitGuess::Cp437:
      return "it reads as code page 437: build with --cp437";
    case EightBitGuess::None:
      break;
  }
  return {};
}

}  // namespace tildoc::text
