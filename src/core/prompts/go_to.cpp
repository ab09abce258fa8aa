#include "core/prompts/go_to.h"

#include "core/image/segment.h"
#include "core/prompts/field.h"
#include "core/prompts/prompt.h"
#include "core/services/bios.h"

namespace tildoc {

namespace {

constexpr uint8_t line_field_column = 19;  // just after "Enter line number:"
constexpr uint8_t number_cells = 4;
static_assert(layout::line_field.capacity == number_cells);

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

LineNumber ParseLineNumber(FieldArea field) {
  constexpr LineNumber rejected{false, 0};
  uint16_t cells = field.cells();
  uint8_t i = 0;
  // At most three leading spaces: a fourth, or a NUL after them, is no digit.
  while (i < number_cells - 1 && ReadByte(cells) == ' ') {
    ++i;
    ++cells;
  }
  if (!IsDigit(ReadByte(cells))) return rejected;
  uint16_t number = 0;
  while (i < number_cells && IsDigit(ReadByte(cells))) {
    number = static_cast<uint16_t>(number * 10 + (ReadByte(cells) - '0'));
    ++i;
    ++cells;
  }
  // One cell after the digits ends the number; the cells after it are not read.
  if (i < number_cells) {
    uint8_t after = ReadByte(cells);
    if (after != ' ' && after != 0) return rejected;
  }
  return {true, number};
}

Next GoToLine() {
  ShowPromptOverFooter(layout::goto_prompt);
  bios::SetCursor(footer_row, line_field_column);
  if (EditField(layout::line_field) == EditResult::Esc) return Next::Redraw;
  if (ReadByte(layout::line_field.cells()) == 0) return Next::Redraw;
  LineNumber line = ParseLineNumber(layout::line_field);
  // line_count itself is accepted: the view then starts one past the last line.
  if (!line.accepted || line.number > Get(layout::line_count)) return Next::Redraw;
  // column_offset stays, and no ClampTop: a line near the end leaves empty rows.
  Set(layout::top_line, line.number == 0 ? 0 : static_cast<uint16_t>(line.number - 1));
  return Next::Redraw;
}

}  // namespace tildoc
