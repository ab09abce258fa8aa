// Go to a line number.
#pragma once

#include <stdint.h>

#include "core/image/layout.h"
#include "core/image/next.h"

namespace tildoc {

Next GoToLine();

struct LineNumber {
  bool accepted;
  uint16_t number;  // counted from 1, as "Row=" counts
};
// Up to three leading spaces, one or more digits, then a space or a NUL
// unless the digits fill the field. Reads the four cells and nothing after.
LineNumber ParseLineNumber(FieldArea field);

}  // namespace tildoc
