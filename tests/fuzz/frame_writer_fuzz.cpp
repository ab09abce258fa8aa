// The terminal's frame writer on random sequences of frames: scrolls of any
// part of the screen by any distance both ways, changed cells, runs of one
// colour, blank runs, the cursor hidden and shown, the terminal resized
// between frames. A real terminal emulator (libvterm) takes the bytes and
// must show each frame exactly.
//
// Input: a byte for the terminal type, the video mode and the size, then
// operations on the frame, each followed by the frame being written unless
// its byte's top bit says more changes come first.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal/glyphs.h"
#include "terminal_oracle.h"

using namespace tildoc;
using terminal::CellStyle;
using terminal::TerminalCell;
using terminal::TerminalFrame;

namespace {

struct Size {
  int rows, columns;
};
// The viewer's own size, a little more, much more, and too small (where the
// viewer shows a notice of the terminal's size instead).
constexpr Size sizes[] = {{25, 80}, {26, 81}, {40, 100}, {30, 132}, {24, 80}, {10, 40}};

constexpr int frame_rows = 25, frame_columns = 80;

struct Painter {
  FuzzedDataProvider& data;
  bool monochrome;
  terminal::ColourDepth depth;

  CellStyle Style(uint8_t attribute) const {
    CellStyle style = monochrome ? terminal::MonochromeStyle(attribute, depth)
                                 : terminal::ColourStyle(attribute, depth);
    style.visible = true;
    return style;
  }
  // A cell as the viewer makes it from a PC cell: blank where the attribute
  // hides its character.
  TerminalCell Cell(uint8_t character, uint8_t attribute) const {
    CellStyle style = monochrome ? terminal::MonochromeStyle(attribute, depth)
                                 : terminal::ColourStyle(attribute, depth);
    TerminalCell cell;
    cell.glyph = style.visible ? terminal::CellGlyph(character) : U' ';
    style.visible = true;
    cell.style = style;
    return cell;
  }
  // A line of text: words, spaces, now and then a glyph of the upper half.
  void Line(TerminalFrame& frame, int row, uint8_t attribute) {
    const int indent = data.ConsumeIntegralInRange<int>(0, 12);
    const int length = data.ConsumeIntegralInRange<int>(0, frame_columns);
    const auto seed = data.ConsumeIntegral<uint8_t>();
    for (int column = 0; column < frame_columns; ++column) {
      uint8_t character = ' ';
      if (column >= indent && column < indent + length) {
        const int at = column - indent + seed;
        character = at % 6 == 5 ? ' ' : static_cast<uint8_t>('a' + (at * 7 + seed) % 26);
        if (at % 29 == 11) character = static_cast<uint8_t>(0x80 + seed % 0x80);
      }
      frame.at(row, column) = Cell(character, attribute);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::vector<std::string>& types = test::OracleTerminalTypes();
  const auto setup = data.ConsumeIntegral<uint8_t>();
  const std::string& type = types[setup % types.size()];
  const bool monochrome = (setup / types.size()) % 2 == 1;
  Size terminal_size = sizes[(setup / types.size() / 2) % std::size(sizes)];
  test::TerminalOracle oracle(type, terminal_size.rows, terminal_size.columns);
  Painter paint{data, monochrome, oracle.depth()};

  // The viewer's page: a title, a body of text, a footer.
  TerminalFrame frame(frame_rows, frame_columns);
  const uint8_t body = monochrome ? 0x07 : 0x17;
  for (int row = 0; row < frame_rows; ++row) {
    paint.Line(frame, row, row == 0 || row == frame_rows - 1 ? 0x70 : body);
  }
  frame.cursor_row = frame.cursor_column = -1;

  // What the viewer shows a terminal too small for the page: lines of plain
  // text in the middle of a frame of the terminal's size.
  auto notice = [&] {
    TerminalFrame small(oracle.rows(), oracle.columns());
    const std::string line = "The terminal is too small: make it 80x25";
    for (int row = small.rows / 2 - 1; row <= small.rows / 2; ++row) {
      for (int column = 0; column < small.columns && column < static_cast<int>(line.size());
           ++column) {
        small.at(row, column).glyph = static_cast<unsigned char>(line[static_cast<size_t>(column)]);
      }
    }
    small.cursor_row = small.cursor_column = -1;
    return small;
  };
  int frames = 0;
  auto show = [&](const TerminalFrame& page, const char* what) {
    ++frames;
    const bool fits = oracle.rows() >= frame_rows && oracle.columns() >= frame_columns;
    const std::string problems = oracle.Show(fits ? page : notice());
    if (!problems.empty()) {
      fuzz::Fail("the terminal " + type + " at " + std::to_string(oracle.rows()) + "x" +
                 std::to_string(oracle.columns()) + " does not show frame " +
                 std::to_string(frames) + " (after " + what + "):\n" + problems);
    }
  };
  show(frame, "the first frame");

  for (int step = 0; step < 64 && data.remaining_bytes() > 0; ++step) {
    const auto operation = data.ConsumeIntegral<uint8_t>();
    const char* what = "";
    switch (operation % 8) {
      case 0:
      case 1: {  // rows top to bottom scroll by a distance, either way
        what = "a scroll";
        const int top = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
        const int bottom = data.ConsumeIntegralInRange<int>(top, frame_rows - 1);
        const int height = bottom - top + 1;
        const int distance = data.ConsumeIntegralInRange<int>(1, height);
        const bool up = operation % 8 == 0;
        const TerminalFrame before = frame;
        for (int row = top; row <= bottom; ++row) {
          const int from = up ? row + distance : row - distance;
          if (from >= top && from <= bottom) {
            for (int column = 0; column < frame_columns; ++column) {
              frame.at(row, column) = before.at(from, column);
            }
          } else {
            paint.Line(frame, row, data.ConsumeBool() ? body : data.ConsumeIntegral<uint8_t>());
          }
        }
        break;
      }
      case 2: {  // a few cells change
        what = "changed cells";
        const int count = data.ConsumeIntegralInRange<int>(1, 8);
        for (int i = 0; i < count; ++i) {
          const int row = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
          const int column = data.ConsumeIntegralInRange<int>(0, frame_columns - 1);
          frame.at(row, column) =
              paint.Cell(data.ConsumeIntegral<uint8_t>(), data.ConsumeIntegral<uint8_t>());
        }
        break;
      }
      case 3: {  // a run of one colour over what is there
        what = "a colour run";
        const int row = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
        const int first = data.ConsumeIntegralInRange<int>(0, frame_columns - 1);
        const int last = data.ConsumeIntegralInRange<int>(first, frame_columns - 1);
        const CellStyle style = paint.Style(data.ConsumeIntegral<uint8_t>());
        for (int column = first; column <= last; ++column) frame.at(row, column).style = style;
        break;
      }
      case 4: {  // blank rows of one attribute
        what = "blank rows";
        const int row = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
        const int count = data.ConsumeIntegralInRange<int>(1, frame_rows - row);
        const TerminalCell blank = paint.Cell(' ', data.ConsumeIntegral<uint8_t>());
        for (int r = row; r < row + count; ++r) {
          for (int column = 0; column < frame_columns; ++column) frame.at(r, column) = blank;
        }
        break;
      }
      case 5: {  // the cursor hidden or shown somewhere
        what = "a cursor";
        if (data.ConsumeBool()) {
          frame.cursor_row = frame.cursor_column = -1;
        } else {
          frame.cursor_row = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
          frame.cursor_column = data.ConsumeIntegralInRange<int>(0, frame_columns - 1);
        }
        break;
      }
      case 6: {  // the terminal takes another size
        what = "a resize";
        terminal_size = sizes[data.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
        oracle.Resize(terminal_size.rows, terminal_size.columns);
        break;
      }
      case 7: {  // one new line of text
        what = "a new line";
        const int row = data.ConsumeIntegralInRange<int>(0, frame_rows - 1);
        paint.Line(frame, row, data.ConsumeIntegral<uint8_t>());
        break;
      }
      default:
        break;
    }
    if ((operation & 0x80) == 0 || data.remaining_bytes() == 0) show(frame, what);
  }
  return 0;
}
