#include "view/draw.h"

#include "image/layout.h"
#include "image/segment.h"
#include "screen/screen.h"
#include "view/commands.h"
#include "view/markup.h"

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

// Markup met while drawing acts on the screen and the segment's state.
struct SegmentLine {
  uint8_t row;
  // A command may have drawn a frame row: every column places the cursor.
  void Place(uint8_t column, uint16_t) { PlaceCursor(row, column); }
  void Show(uint8_t character, uint8_t) {
    if (Get(layout::output_hidden) == 0) PutCell(character, Get(layout::text_attribute));
  }
  void Colour(uint8_t attribute) { Set(layout::text_attribute, attribute); }
  void Anchor() {}
  void Text(Escape) {}
  Next Command(uint16_t& position) { return RunEmbeddedCommand(position); }
};

}  // namespace

Next DrawLine(uint16_t position) {
  if (Get(layout::quit_request) != 0) return Next::GoOn;
  return WalkLine(SegmentBytes{}, position, screen_columns,
                  SegmentLine{static_cast<uint8_t>(Get(layout::draw_row))});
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
