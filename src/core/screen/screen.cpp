/*
 * Puts cells, frame rows and scrolls on the text screen. Cells go through the BIOS or straight
 * into the frame buffer, as direct_video says at each call; scrolling uses the BIOS either way.
 * The direct path keeps its place in video_offset, and the frame rows are copied from text in the
 * segment.
 */
#include "core/screen/screen.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/services/bios.h"

namespace tildoc {

namespace {

bool DirectPath() { return Get(layout::direct_video) == 1; }

// Rows 1 to 23, all columns.
void ScrollWindow(bool up, uint8_t lines) {
  uint8_t attribute = Get(layout::text_attribute);
  if (up) {
    bios::ScrollUp(lines, attribute, first_text_row, 0, last_text_row, screen_columns - 1);
  } else {
    bios::ScrollDown(lines, attribute, first_text_row, 0, last_text_row, screen_columns - 1);
  }
}

// Fills from the right with leading zeros and drops the digits that do not fit: 12345 in four
// cells gives 2345.
void WriteDigits(uint16_t rightmost, uint16_t value, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    WriteByte(static_cast<uint16_t>(rightmost - i), static_cast<uint8_t>('0' + value % 10));
    value = static_cast<uint16_t>(value / 10);
  }
}

uint16_t FrameCell(uint16_t text) {
  return static_cast<uint16_t>(frame_attribute << 8 | ReadByte(text));
}

}  // namespace

void PlaceCursor(uint8_t row, uint8_t column) {
  if (DirectPath()) {
    Set(layout::video_offset, static_cast<uint16_t>((row * screen_columns + column) * 2));
  } else {
    bios::SetCursor(row, column);
  }
}

void PutCellAt(uint8_t row, uint8_t column, uint16_t cell) {
  if (!DirectPath()) {
    bios::WriteCellAt(row, column, cell);
    return;
  }
  uint16_t offset = static_cast<uint16_t>((row * screen_columns + column) * 2);
  Set(layout::video_offset, offset);
  // The store falls inside a horizontal retrace, so it never shows as snow.
  uint16_t port = Get(layout::status_port);
  // A retrace already under way may be about to end, so it is waited out and the store gets the
  // start of the next.
  while ((bios::ReadPort(port) & 1) != 0) {
  }
  bios::DisableInterrupts();
  while ((bios::ReadPort(port) & 1) == 0) {
  }
  bios::StoreVideoWord(Get(layout::video_segment), offset, cell);
  bios::EnableInterrupts();
}

void DrawHeader() {
  for (uint8_t i = 0; i < screen_columns; ++i) {
    PutCellAt(title_row, i, FrameCell(layout::header_text.offset + i));
  }
  // Column 80 is one past the row: on the direct path the offset is then that of the next row's
  // first cell.
  PlaceCursor(title_row, screen_columns);
}

void DrawFooter() {
  bios::SetCursor(last_text_row, 0);
  for (uint8_t i = 0; i < screen_columns; ++i) {
    PutCellAt(footer_row, i, FrameCell(layout::footer_text.offset + i));
  }
}

void RefreshStatus() {
  // Both numbers count from 1: top_line 0 gives 0001, column_offset 0 gives 001.
  WriteDigits(static_cast<uint16_t>(layout::footer_row_digits + 3),
              static_cast<uint16_t>(Get(layout::top_line) + 1), 4);
  WriteDigits(static_cast<uint16_t>(layout::footer_column_digits + 2),
              static_cast<uint16_t>(Get(layout::column_offset) + 1), 3);
  DrawFooter();
}

void ClearTextWindow() {
  ScrollWindow(false, 0);
  DrawHeader();
}

void ScrollWindowUp() { ScrollWindow(true, 1); }
void ScrollWindowDown() { ScrollWindow(false, 1); }

}  // namespace tildoc
