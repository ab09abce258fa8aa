// Silencing a compiler's known false report at the one line it is made for.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define TILDOC_GCC_IGNORED(warning) \
  _Pragma("GCC diagnostic push") TILDOC_GCC_PRAGMA(GCC diagnostic ignored warning)
#define TILDOC_GCC_PRAGMA(text) _Pragma(#text)
#define TILDOC_GCC_RESTORED _Pragma("GCC diagnostic pop")
#else
#define TILDOC_GCC_IGNORED(warning)
#define TILDOC_GCC_RESTORED
#endif

// GCC 12 at -O2 and above reports a false -Wrestrict in std::string's
// operator+ once it is inlined (GCC bug 105329); other compilers do not.
#define TILDOC_GCC_BUG_105329_BEGIN TILDOC_GCC_IGNORED("-Wrestrict")
#define TILDOC_GCC_BUG_105329_END TILDOC_GCC_RESTORED

// GCC at -Os reports a false -Wmaybe-uninitialized on the value of a
// std::optional read only once it holds one (GCC bug 80635).
#define TILDOC_GCC_BUG_80635_BEGIN TILDOC_GCC_IGNORED("-Wmaybe-uninitialized")
#define TILDOC_GCC_BUG_80635_END TILDOC_GCC_RESTORED
