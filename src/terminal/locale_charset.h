// Whether the terminal takes UTF-8, as the locale of the environment says.
#pragma once

#include <optional>
#include <string_view>

namespace tildoc::terminal {

// From the name of the locale that applies to characters (LC_ALL, else
// LC_CTYPE, else LANG; each null or empty when unset): yes or no where the
// name says its character set or is the C locale, nothing where only the
// locale's own data can tell.
std::optional<bool> Utf8ByLocaleName(const char* all, const char* ctype, const char* lang);

// The same for this process's environment; the locale's data is loaded
// only where its name leaves the answer open, as loading it takes longer
// than drawing a screen.
bool LocaleIsUtf8();

}  // namespace tildoc::terminal
