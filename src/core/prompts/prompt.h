// The find and go-to prompts, written over the footer row.
#pragma once

#include "core/image/layout.h"

namespace tildoc {

// Teletypes the prompt text from row 24, column 0 up to its NUL. Its leading
// CR returns to column 0 and the text keeps the attributes the row has.
void ShowPromptOverFooter(Area prompt);

}  // namespace tildoc
