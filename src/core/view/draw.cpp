#include "core/view/draw.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/markup.h"
#include "core/screen/screen.h"
#include "core/view/commands.h"

namespace tildoc {

namespace {

// The visible lines end with the document's last line, line_count - 2.
bool IsDocumentLine(int32_t line) { return line >= 0 && line + 1 < Get(layout::line_count); }

// Draws a line after skipping column_offset raw bytes; a line that ends within
// the skip leaves its row as it is.
Next DrawLineWithSkip(int32_t line) {
  uint16_t position = LineStart(static_cast<uint16_t>(line));
  int32_t skip = GetSigned(layout::column_offset);
  for (int32_t i = 0; i < skip; ++i) {
    uint8_t byte = ReadByte(position);
    if (byte == carriage_return || byte == line_feed) return Next::GoOn;
    ++position;
  }
  return DrawLine(position);
}

// Markup met while drawing acts on the screen and the segment's state. The
// cursor goes where the walk is, but only when something can see it: a
// character's store, a command (which may draw a frame row or wait for a key),
// the walk's end. Within a line only a colour code changes the text
// attribute, so the line keeps its own copy, shifted into a cell's place.
struct SegmentLine {
  uint16_t row;
  uint16_t attribute_cell;
  uint16_t column = 0;
  void Place(uint16_t at, uint16_t) { column = at; }
  void Show(uint8_t character, uint16_t) {
    if (Get(layout::output_hidden) == 0) {
      PutCellAt(static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                static_cast<uint16_t>(attribute_cell | character));
    }
  }
  void Colour(uint8_t attribute) {
    Set(layout::text_attribute, attribute);
    attribute_cell = static_cast<uint16_t>(attribute << 8);
  }
  void Anchor() {}
  void Text(Escape) {}
  Next Command(uint16_t& position) {
    PlaceCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    return RunEmbeddedCommand(position);
  }
};

}  // namespace

Next DrawLine(uint16_t position) {
  if (Get(layout::quit_request) != 0) return Next::GoOn;
  SegmentLine line{Get(layout::draw_row), static_cast<uint16_t>(Get(layout::text_attribute) << 8)};
  Next after = WalkLine(SegmentBytes{}, position, uint16_t{screen_columns}, line);
  if (after == Next::GoOn) {
    PlaceCursor(static_cast<uint8_t>(line.row), static_cast<uint8_t>(line.column));
  }
  return after;
}

Next DrawPage() {
  Set(layout::draw_row, first_text_row);
  int32_t line = GetSigned(layout::top_line);
  for (uint8_t i = 0; i < window_rows; ++i) {
    if (!IsDocumentLine(line)) break;
    Next after = DrawLineWithSkip(line);
    if (after != Next::GoOn) return after;
    Set(layout::draw_row, static_cast<uint16_t>(Get(layout::draw_row) + 1));
    ++line;
  }
  return Next::GoOn;
}

Next StepBack() {
  SetSigned(layout::top_line, GetSigned(layout::top_line) - 1);
  ScrollWindowDown();
  Set(layout::draw_row, first_text_row);
  int32_t line = GetSigned(layout::top_line);
  return IsDocumentLine(line) ? DrawLineWithSkip(line) : Next::GoOn;
}

Next StepForward() {
  int32_t count = Get(layout::line_count);
  int32_t top = GetSigned(layout::top_line);
  if (count <= window_rows || top >= LastTopLine(count)) return Next::GoOn;
  SetSigned(layout::top_line, top + 1);
  ScrollWindowUp();
  Set(layout::draw_row, last_text_row);
  return DrawLineWithSkip(top + 1 + window_rows - 1);
}

void ClampTop() {
  int32_t count = Get(layout::line_count);
  int32_t top = GetSigned(layout::top_line);
  if (top < 0 || count <= window_rows) {
    SetSigned(layout::top_line, 0);
  } else if (top > LastTopLine(count)) {
    SetSigned(layout::top_line, LastTopLine(count));
  }
}

Next Redraw() {
  ClearTextWindow();
  Next after = DrawPage();
  if (after != Next::GoOn) return after;
  RefreshStatus();
  return Next::MainLoop;
}

}  // namespace tildoc
