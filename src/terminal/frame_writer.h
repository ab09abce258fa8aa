// The bytes that take a terminal from the frame it shows to the next one,
// built on the terminal's terminfo strings: the fewest cursor moves, colour
// changes and scrolls for the change, with what the terminal already shows,
// its colour, its scroll region and its cursor remembered between frames.
// No terminal is needed: the same inputs always give the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "terminal/colours.h"

namespace tildoc::terminal {

// One cell as the terminal is to show it: a glyph (never a control
// character) in a style; a blank shows only its background.
struct TerminalCell {
  char32_t glyph = U' ';
  CellStyle style;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalFrame {
  int rows = 0, columns = 0;
  std::vector<TerminalCell> cells;  // row by row
  // Where the cursor waits; off the frame, it is hidden.
  int cursor_row = -1, cursor_column = -1;

  TerminalFrame() = default;
  TerminalFrame(int rows_, int columns_)
      : rows(rows_), columns(columns_), cells(static_cast<size_t>(rows_ * columns_)) {}
  TerminalCell& at(int row, int column) {
    return cells[static_cast<size_t>(row * columns + column)];
  }
  const TerminalCell& at(int row, int column) const {
    return cells[static_cast<size_t>(row * columns + column)];
  }
};

// The terminfo strings the writer uses, unexpanded; empty when the terminal
// lacks one.
struct TerminalCapabilities {
  std::string cursor_address;  // cup: required
  std::string cursor_home, clear_screen, clear_to_end_of_line;
  std::string carriage_return, cursor_down, cursor_up, cursor_left, cursor_right;
  std::string column_address, row_address;  // hpa, vpa
  std::string parm_down, parm_up, parm_left, parm_right;
  std::string change_scroll_region, scroll_forward, scroll_reverse;
  std::string parm_index, parm_rindex;
  std::string exit_attribute_mode, set_a_foreground, set_a_background;
  std::string enter_bold_mode, enter_blink_mode, enter_underline_mode, enter_reverse_mode;
  std::string cursor_invisible, cursor_normal;
  bool back_color_erase = false;
  bool auto_right_margin = false;
  bool eat_newline_glitch = false;

  // From the terminfo entry set up for the terminal (setupterm or newterm).
  static TerminalCapabilities FromTerminfo();
};

// Bytes for the terminal. A terminfo string may hold padding (`$<5>`), which
// only tputs may interpret; text goes to the terminal as it is.
class TerminalBytes {
 public:
  struct Piece {
    bool capability;
    std::string bytes;
  };
  void Text(std::string_view bytes);
  void Capability(std::string_view bytes);
  // One glyph in UTF-8, as text.
  void Glyph(char32_t glyph);
  const std::vector<Piece>& pieces() const { return pieces_; }
  // Everything in order, padding as terminfo wrote it.
  std::string Joined() const;
  bool empty() const { return pieces_.empty(); }

 private:
  std::vector<Piece> pieces_;
};

// What the writer knows of the terminal. Anything unknown is found out again
// the safe way: a fresh state clears the screen first.
struct TerminalState {
  int rows = 0, columns = 0;  // the terminal's size, at least the frame's
  bool screen_known = false;
  TerminalFrame shown;  // valid when screen_known
  bool style_known = false;
  CellStyle style;
  int region_top = -1, region_bottom = -1;  // -1: not known
  int cursor_row = -1, cursor_column = -1;  // -1: not known
  int cursor_visible = -1;                  // -1: not known, else 0 or 1

  // Forgets everything, for a terminal someone else drew on.
  void Forget();
};

class FrameWriter {
 public:
  // Throws std::invalid_argument without cursor addressing.
  explicit FrameWriter(TerminalCapabilities capabilities);

  // The bytes that turn what the state says the terminal shows into the
  // frame, with its cursor; the state then describes the new screen.
  TerminalBytes Write(TerminalState& state, const TerminalFrame& frame) const;

  // Puts the terminal's colour, scroll region and cursor back to their
  // defaults, for a program that does not know what this one changed; the
  // screen's content stays known.
  TerminalBytes Release(TerminalState& state) const;

 private:
  struct Sgr;
  // The expanded string, kept for the writer's lifetime.
  const std::string& Expand(const std::string& format, int first) const;
  const std::string& Expand(const std::string& format, int first, int second) const;
  void SetStyle(TerminalBytes& out, TerminalState& state, const CellStyle& style) const;
  void Reset(TerminalBytes& out, TerminalState& state) const;
  void MoveTo(TerminalBytes& out, TerminalState& state, int row, int column) const;
  void SetRegion(TerminalBytes& out, TerminalState& state, int top, int bottom) const;
  // Whether a row differs from what the terminal shows, and whether its
  // first change is in the terminal's present style.
  enum class Change : uint8_t { None, InPresentStyle, InOtherStyle };
  Change FirstChange(const TerminalState& state, const TerminalFrame& frame, int row) const;
  // A scroll of the rows top to bottom by shift (up when positive) and what
  // it saves in bytes over writing those rows, net of its own cost.
  struct ScrollChoice {
    int gain = 0, shift = 0, top = 0, bottom = 0;
  };
  ScrollChoice BestScroll(const TerminalState& state, const TerminalFrame& frame) const;
  // Scrolls where that saves bytes; false when nothing does.
  bool Scroll(TerminalBytes& out, TerminalState& state, const TerminalFrame& frame) const;
  // The model of the screen moved as the terminal moved it, the rows brought
  // in erased.
  void ScrollShown(TerminalState& state, const ScrollChoice& choice) const;
  void WriteRow(TerminalBytes& out, TerminalState& state, const TerminalFrame& frame,
                int row) const;
  void PutCell(TerminalBytes& out, TerminalState& state, const TerminalCell& cell) const;
  bool ErasesPlainly(const TerminalState& state) const;
  bool CanEraseWith(const TerminalState& state, const CellStyle& style) const;
  CellStyle ErasedStyle(const TerminalState& state) const;
  size_t StyleCost(const TerminalState& state, const CellStyle& style) const;
  bool RelativeMoveReaches(const TerminalState& state, int from_row, int row) const;
  std::string MoveBytes(const TerminalState& state, int row, int column, bool& capability) const;

  TerminalCapabilities caps_;
  // Expanded strings by format and parameters: the search for the shortest
  // move asks for the same few again and again, and tiparm is slow.
  mutable std::map<std::tuple<const std::string*, int, int>, std::string> expanded_;
  // The terminal speaks ECMA-48 where these hold, which allows short forms
  // terminfo has no name for: several SGR changes in one, `ESC[nH`.
  bool sgr_merges_ = false;
  bool ansi_cursor_ = false;
};

// Whether two cells look alike: blanks by their background alone.
bool LookAlike(const TerminalCell& a, const TerminalCell& b);

}  // namespace tildoc::terminal
