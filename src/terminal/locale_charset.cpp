#include "terminal/locale_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tildoc::terminal {

std::optional<bool> Utf8ByLocaleName(const char* all, const char* ctype, const char* lang) {
  const char* chosen = nullptr;
  for (const char* name : {all, ctype, lang}) {
    if (name != nullptr && *name != '\0') {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) return false;  // the C locale
  const std::string_view name(chosen);
  if (name == "C" || name == "POSIX") return false;
  // A path names a locale's files, whose character set only they know.
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  // language[_territory][.codeset][@modifier]
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  // Compared as the C library normalizes it: letters and digits, in lower case.
  std::string normal;
  for (char c : codeset) {
    if (c >= 'A' && c <= 'Z') normal += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normal += c;
  }
  return normal == "utf8";
}

bool LocaleIsUtf8() {
  if (const std::optional<bool> by_name =
          Utf8ByLocaleName(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) {
    return *by_name;
  }
  // A locale that is not installed leaves the C locale, which is not UTF-8.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace tildoc::terminal
