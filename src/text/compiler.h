// Silencing a compiler's known false report at the one line it is made for.
#pragma once

// GCC 12 at -O2 and above reports a false -Wrestrict in std::string's
// operator+ once it is inlined (GCC bug 105329); other compilers do not.
#if defined(__GNUC__) && !defined(__clang__)
#define TILDOC_GCC_BUG_105329_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define TILDOC_GCC_BUG_105329_END _Pragma("GCC diagnostic pop")
#else
#define TILDOC_GCC_BUG_105329_BEGIN
#define TILDOC_GCC_BUG_105329_END
#endif
