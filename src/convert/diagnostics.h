// What the checker says about a document: diagnostics at places of the text,
// in the form compilers and editors use.
#pragma once

#include <cstddef>
#include <string>

namespace tildoc::convert {

enum class Severity { Error, Warning, Note };

struct Diagnostic {
  size_t line = 1;    // from 1
  size_t column = 1;  // from 1, in characters of the text as written
  Severity severity = Severity::Error;
  std::string message;  // UTF-8, no control characters
  std::string name;     // what kind of diagnostic, for filters and editors
};

const char* SeverityName(Severity severity);

}  // namespace tildoc::convert
