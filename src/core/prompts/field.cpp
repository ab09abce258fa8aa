#include "core/prompts/field.h"

#include "core/image/keys.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/markup/markup.h"
#include "core/services/bios.h"

namespace tildoc {

namespace {

constexpr uint8_t blank_attribute = 0x71;  // blank cells and characters as typed
constexpr uint8_t text_attribute = 0x70;   // text drawn by PaintField

constexpr uint8_t space = 0x20;

// The editing keys other than Esc, Enter and Backspace go by scan code alone,
// so the keypad keys with Num Lock on edit too.

// From 1Ch up every code is a character, the code page's letters beyond
// ASCII too: a reader types an accented file name or search text.
constexpr uint8_t first_typed = 0x1C;

// Cell i of the field; i may be the capacity, the spare byte, which stays NUL.
uint16_t Cell(FieldArea field, uint8_t i) { return static_cast<uint16_t>(field.cells() + i); }

void PlaceCaret(bios::CursorPosition start, uint8_t caret) {
  bios::SetCursor(start.row, static_cast<uint8_t>(start.column + caret));
}

void Repaint(FieldArea field, bios::CursorPosition start, uint8_t caret) {
  bios::SetCursor(start.row, start.column);
  PaintField(field);
  PlaceCaret(start, caret);
}

void DeleteAt(FieldArea field, bios::CursorPosition start, uint8_t caret) {
  if (caret < field.capacity) {
    for (uint8_t i = static_cast<uint8_t>(caret + 1); i < field.capacity; ++i) {
      WriteByte(Cell(field, static_cast<uint8_t>(i - 1)), ReadByte(Cell(field, i)));
    }
    WriteByte(Cell(field, static_cast<uint8_t>(field.capacity - 1)), 0);
  }
  Repaint(field, start, caret);
}

// The position after the last cell counts as empty.
bool IsEmpty(FieldArea field, uint8_t i) {
  return i >= field.capacity || ReadByte(Cell(field, i)) == 0;
}

}  // namespace

void ClearField(FieldArea field) {
  for (uint8_t i = 0; i < field.capacity; ++i) WriteByte(Cell(field, i), 0);
}

void PaintField(FieldArea field) {
  bios::CursorPosition start = bios::ReadCursor();
  // One write blanks the whole field; then only the text's cells are drawn.
  bios::WriteCharAttr(space, blank_attribute, field.capacity);
  for (uint8_t i = 0; i < field.capacity; ++i) {
    PlaceCaret(start, i);
    uint8_t character = ReadByte(Cell(field, i));
    if (character == 0 || character == carriage_return) break;
    bios::WriteCharAttr(character, text_attribute, 1);
  }
  bios::SetCursor(start.row, start.column);
}

EditResult EditField(FieldArea field) {
  bios::CursorPosition start = bios::ReadCursor();
  PaintField(field);
  uint8_t caret = 0;
  for (;;) {
    bios::Key key = TakeKey();
    if (key.ascii == ascii::escape) {
      ClearField(field);
      return EditResult::Esc;
    }
    if (key.ascii == ascii::enter) return EditResult::Enter;
    switch (key.scan) {
      case scan::del:
        DeleteAt(field, start, caret);
        continue;
      case scan::left:
        if (caret > 0) {
          // Stepping back from an empty cell takes back a space that Right left.
          uint16_t left = Cell(field, static_cast<uint8_t>(caret - 1));
          if (IsEmpty(field, caret) && ReadByte(left) == space) WriteByte(left, 0);
          --caret;
          PlaceCaret(start, caret);
        }
        continue;
      case scan::right:
        if (caret < field.capacity) {
          // An empty cell passed becomes a space, so text typed further on joins the rest.
          if (ReadByte(Cell(field, caret)) == 0) WriteByte(Cell(field, caret), space);
          ++caret;
          PlaceCaret(start, caret);
        }
        continue;
      case scan::ins:
        Set(layout::insert_mode, Get(layout::insert_mode) == 0 ? 1 : 0);
        continue;
      case scan::home:
      case scan::end:
        ClearField(field);
        Repaint(field, start, caret);
        continue;
      default:
        break;
    }
    if (key.ascii == ascii::backspace) {
      if (caret > 0) {
        --caret;
        PlaceCaret(start, caret);
        DeleteAt(field, start, caret);
      }
      continue;
    }
    if (caret >= field.capacity || key.ascii < first_typed) continue;
    if (Get(layout::insert_mode) == 1) {
      // The last cell's character is pushed out.
      for (uint8_t i = static_cast<uint8_t>(field.capacity - 1); i > caret; --i) {
        WriteByte(Cell(field, i), ReadByte(Cell(field, static_cast<uint8_t>(i - 1))));
      }
      Repaint(field, start, caret);
    }
    WriteByte(Cell(field, caret), key.ascii);
    bios::WriteCharAttr(key.ascii, blank_attribute, 1);
    ++caret;
    PlaceCaret(start, caret);
  }
}

}  // namespace tildoc
