// The one-line field editor shared by the find, go-to and write prompts.
#pragma once

#include <stdint.h>

#include "core/image/layout.h"

namespace tildoc {

enum class EditResult : uint8_t { Enter, Esc };

// Edits field in place, its first cell at the cursor position of the call.
// Esc empties the field; Enter leaves what the reader typed. On return the
// cursor stands at the caret.
EditResult EditField(FieldArea field);
// Shows the field's text at the cursor position and leaves the cursor there.
void PaintField(FieldArea field);
// Empties every cell; draws nothing and leaves the spare byte alone.
void ClearField(FieldArea field);

}  // namespace tildoc
