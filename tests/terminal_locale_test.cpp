// Whether the terminal takes UTF-8, from the locale's name in the environment.
#include <gtest/gtest.h>

#include "terminal/locale_charset.h"

namespace tildoc::terminal {
namespace {

struct LocaleCase {
  const char* all;
  const char* ctype;
  const char* lang;
  std::optional<bool> utf8;
};

TEST(LocaleName, SaysWhetherTheCharacterSetIsUtf8) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, false},  // nothing set: the C locale
      {"", "", "", false},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "de_DE.UTF8@euro", true},
      {nullptr, nullptr, "fr_FR.ISO-8859-1", false},
      {nullptr, nullptr, "ru_RU.KOI8-R", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      // LC_ALL before LC_CTYPE before LANG; an empty one does not count.
      {"C", "C.UTF-8", "C.UTF-8", false},
      {"", "C", "en_US.UTF-8", false},
      {"", "", "en_US.UTF-8", true},
      {"en_US.UTF-8", nullptr, "C", true},
      // Only the locale's data can tell.
      {nullptr, nullptr, "en_US", std::nullopt},
      {nullptr, nullptr, "de_DE@euro", std::nullopt},
      {nullptr, nullptr, "/usr/lib/locale/custom.utf8", std::nullopt},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(Utf8ByLocaleName(c.all, c.ctype, c.lang), c.utf8)
        << (c.all ? c.all : "(unset)") << " " << (c.ctype ? c.ctype : "(unset)") << " "
        << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
}  // namespace tildoc::terminal
