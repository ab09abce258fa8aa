// Find, continue and the anchor jump.
#pragma once

#include <stdint.h>

#include "core/image/next.h"

namespace tildoc {

Next FindText();
Next ContinueFind();
// Sets up the text in search_field and searches from the current position.
Next StartSearch();
// digit is the ASCII character "0" to "9".
Next JumpToAnchor(uint8_t digit);

// Where a line test succeeded: the segment offset just past the match (for
// an anchor, just past its digit).
struct LineScan {
  bool found;
  uint16_t position;
};

// The two tests FindFrom applies to a line. Both stop at the line's CR, or at
// the start of the next line for a line without one.
struct LineTest {
  enum class Kind : uint8_t { Match, Anchor };
  Kind kind;
  uint8_t digit;  // for Anchor
};

struct FoundLine {
  bool found;
  uint16_t line;
  uint16_t position;  // as the line test gave it
};

// Tests line start_line from byte start_position on, then the lines after it
// to the last one, then wraps to line 0 and goes up to start_line again.
// A start line outside the document makes the first pass empty.
FoundLine FindFrom(int32_t start_line, uint16_t start_position, LineTest test);
// The search text (search_length cells of search_field, case folded for A-Z)
// from position to line_end.
LineScan MatchInLine(uint16_t position, uint16_t line_end);
// An anchor mark with this digit from position to line_end.
LineScan FindAnchorInLine(uint16_t position, uint16_t line_end, uint8_t digit);

}  // namespace tildoc
