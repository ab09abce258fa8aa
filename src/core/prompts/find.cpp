#include "core/prompts/find.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/markup.h"
#include "core/prompts/field.h"
#include "core/prompts/prompt.h"
#include "core/services/bios.h"

namespace tildoc {

namespace {

constexpr uint8_t find_field_column = 15;  // just after "Enter string:"

uint8_t FoldCase(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
}

LineScan NotFound() { return {false, 0}; }

// Out of line, like Extend below: the DOS program's code is smaller so.
__attribute__((noinline)) LineScan RunTest(LineTest test, uint16_t position, uint16_t line_end) {
  return test.kind == LineTest::Kind::Anchor ? FindAnchorInLine(position, line_end, test.digit)
                                             : MatchInLine(position, line_end);
}

// A line's bytes end at its CR; the next line's start bounds a line without
// one, so no scan leaves the document's lines.
uint16_t LineEnd(uint16_t line) { return LineStart(static_cast<uint16_t>(line + 1)); }

// The first pass's start in line s, or not found when skip reaches its CR.
LineScan SkipInto(uint16_t line, uint16_t skip) {
  uint16_t position = LineStart(line);
  uint16_t end = LineEnd(line);
  for (uint16_t i = 0; i < skip; ++i) {
    if (position >= end || ReadByte(position) == carriage_return) return NotFound();
    ++position;
  }
  return {true, position};
}

// Lines first to last, the first of them from skip bytes on.
FoundLine TestLines(int32_t first, int32_t last, LineTest test, uint16_t skip) {
  for (int32_t line = first; line <= last; ++line) {
    uint16_t index = static_cast<uint16_t>(line);
    LineScan from = SkipInto(index, skip);
    skip = 0;
    if (!from.found) continue;
    LineScan scan = RunTest(test, from.position, LineEnd(index));
    if (scan.found) return {true, index, scan.position};
  }
  return {false, 0, 0};
}

Next MoveToMatch(FoundLine match) {
  if (match.found) {
    Set(layout::column_offset, 0);
    Set(layout::top_line, match.line);
  }
  return Next::Redraw;
}

// The search text matched so far once byte follows it: a byte that does not
// go on with it falls back to the shorter matches that the table keeps.
__attribute__((noinline)) uint16_t Extend(uint16_t matched, uint8_t byte) {
  for (;;) {
    if (ReadByte(static_cast<uint16_t>(layout::search_field.cells() + matched)) == byte) {
      return static_cast<uint16_t>(matched + 1);
    }
    if (matched == 0) return 0;
    matched = ReadByte(static_cast<uint16_t>(layout::search_fallback.offset + matched));
  }
}

// The table for the search text as it is now: the text matched against
// itself, each count written one entry further on than its byte.
void PrepareFallback() {
  constexpr uint16_t text = layout::search_field.cells();
  constexpr uint16_t table = layout::search_fallback.offset;
  uint16_t end = static_cast<uint16_t>(text + Get(layout::search_length));
  uint16_t matched = 0;
  WriteByte(table + 1, 0);
  for (uint16_t at = text + 1; at < end; ++at) {
    matched = Extend(matched, ReadByte(at));
    WriteByte(static_cast<uint16_t>(at + (table + 1 - text)), static_cast<uint8_t>(matched));
  }
}

uint16_t PastColumnOffset() { return static_cast<uint16_t>(Get(layout::column_offset) + 1); }

}  // namespace

FoundLine FindFrom(int32_t start_line, uint16_t start_position, LineTest test) {
  PrepareFallback();
  int32_t last = static_cast<int32_t>(Get(layout::line_count)) - 2;
  bool inside = start_line >= 0 && start_line <= last;
  if (inside) {
    FoundLine rest = TestLines(start_line, last, test, start_position);
    if (rest.found) return rest;
  }
  // Line s comes again from its first byte, after every other line.
  return TestLines(0, inside ? start_line : last, test, 0);
}

LineScan MatchInLine(uint16_t position, uint16_t line_end) {
  uint16_t length = Get(layout::search_length);
  uint16_t matched = 0;
  while (position < line_end) {
    uint8_t byte = FoldCase(ReadByte(position++));
    if (byte == carriage_return) return NotFound();
    // Most bytes start nothing: they are passed over at once. So an empty
    // text (of "{}") is looked for as its NUL, one byte.
    if (matched == 0 && byte != ReadByte(layout::search_field.cells())) continue;
    matched = Extend(matched, byte);
    if (matched >= length) return {true, position};
  }
  return NotFound();
}

LineScan FindAnchorInLine(uint16_t position, uint16_t line_end, uint8_t digit) {
  bool found = FindAnchor(SegmentBytes{}, position, line_end, digit);
  return {found, found ? position : uint16_t{0}};
}

Next StartSearch() {
  uint16_t cells = layout::search_field.cells();
  uint16_t length = 0;
  while (length < layout::search_field.capacity &&
         ReadByte(static_cast<uint16_t>(cells + length)) != 0) {
    ++length;
  }
  // A full field has no end to its text: nothing is searched.
  if (length == layout::search_field.capacity) return Next::Redraw;
  Set(layout::search_length, length);
  // Folded in the field itself, so the next prompt shows the upper-case text.
  for (uint16_t i = 0; i < length; ++i) {
    uint16_t cell = static_cast<uint16_t>(cells + i);
    WriteByte(cell, FoldCase(ReadByte(cell)));
  }
  LineTest test{LineTest::Kind::Match, 0};
  return MoveToMatch(FindFrom(GetSigned(layout::top_line), PastColumnOffset(), test));
}

Next FindText() {
  ShowPromptOverFooter(layout::find_prompt);
  bios::SetCursor(footer_row, find_field_column);
  if (EditField(layout::search_field) == EditResult::Esc) return Next::Redraw;
  if (ReadByte(layout::search_field.cells()) == 0) return Next::Redraw;
  return StartSearch();
}

Next ContinueFind() {
  LineTest test{LineTest::Kind::Match, 0};
  return MoveToMatch(FindFrom(GetSigned(layout::top_line) + 1, 0, test));
}

Next JumpToAnchor(uint8_t digit) {
  LineTest test{LineTest::Kind::Anchor, digit};
  FoundLine anchor = FindFrom(GetSigned(layout::top_line), PastColumnOffset(), test);
  if (anchor.found) {
    // The view starts at the anchor's tilde, three bytes before its end, so
    // the next jump for this digit goes on past it.
    Set(layout::top_line, anchor.line);
    Set(layout::column_offset, static_cast<uint16_t>(anchor.position - 3 - LineStart(anchor.line)));
  }
  return Next::Redraw;
}

}  // namespace tildoc
