/*
 * Plays the bytes of a FrameWriter into a libvterm emulator and reports where the resulting screen
 * differs from the frame that was meant. Show runs one round: it selects the terminfo entry, has
 * the writer turn the frame into bytes, passes them to Feed and then calls Compare. Both return
 * their findings as text, which is empty when nothing is wrong. Feed also looks at single
 * sequences on which real terminals disagree, using the emulator's cursor and pen from just before
 * each one and a scroll region tracked beside it. Compare reduces both sides to an Appearance, so
 * that only differences a reader could see count.
 */
#include "terminal_oracle.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "terminal/glyphs.h"
#include "terminal/terminfo.h"
#include "text/utf8.h"

namespace tildoc::test {

using terminal::CellStyle;
using terminal::TerminalCell;
using terminal::TerminalFrame;

const std::vector<std::string>& OracleTerminalTypes() {
  static const std::vector<std::string> types{"xterm-256color", "xterm", "screen-256color",
                                              "tmux-256color",  "linux", "ansi-mini"};
  return types;
}

namespace {

// These marks lie below -1 because -1 means the default colour and numbers from 0 are palette
// entries. The default foreground needs its own mark: a reversed blank filled with it looks
// different from a blank on the default background, which is -1.
constexpr int default_foreground = -2;
constexpr int no_underline = -3;
constexpr int not_a_palette_colour = -4;

// What a cell shows a reader. A blank shows only its background (the
// foreground under reverse video) and an underline in the foreground's colour.
struct Appearance {
  char32_t glyph = U' ';
  int foreground = -1, background = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  // This and bright_blank are filled in by Seen alone; FromStyle and Emulator::At leave them at
  // their defaults.
  int underline_colour = no_underline;
  bool bright_blank = false;

  bool operator==(const Appearance&) const = default;

  // A blank starts again from default values, so its bold, blink and unused foreground no longer
  // count. A blank with foreground 3 on background 4 in reverse video becomes background 3, equal
  // to a plain blank on 3. Other glyphs are returned unchanged.
  Appearance Seen() const {
    if (glyph != U' ') return *this;
    Appearance blank;
    blank.background = reverse ? (foreground >= 0 ? foreground : default_foreground) : background;
    blank.underline_colour = underline ? foreground : no_underline;
    // Many terminals brighten a bold foreground, and under reverse video that colour fills the
    // blank, so bold matters there.
    blank.bright_blank = reverse && bold;
    return blank;
  }
};

// style.visible is not read here, because FrameOf has already put a blank in place of a hidden
// glyph.
Appearance FromStyle(char32_t glyph, const CellStyle& style) {
  Appearance look;
  look.glyph = glyph;
  look.foreground = style.foreground;
  look.background = style.background;
  look.bold = style.bold;
  look.blink = style.blink;
  look.underline = style.underline;
  look.reverse = style.reverse;
  return look;
}

int ColourOf(const VTermColor& colour, bool foreground) {
  // The default test comes first, since libvterm marks a default colour with a flag beside an
  // ordinary RGB or indexed value.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // An RGB colour equals neither -1 nor a palette entry, so it counts as a difference wherever the
  // cell shows it.
  return not_a_palette_colour;
}

std::string Describe(const Appearance& look) {
  std::ostringstream out;
  std::string glyph;
  text::AppendUtf8(glyph, look.glyph);
  out << "'" << glyph << "' fg " << look.foreground << " bg " << look.background;
  if (look.bold) out << " bold";
  if (look.blink) out << " blink";
  if (look.underline) out << " underline";
  if (look.reverse) out << " reverse";
  if (look.underline_colour != no_underline) out << " underline in " << look.underline_colour;
  if (look.bright_blank) out << " bright";
  return out.str();
}

// A sequence's parameter: its leading digits.
int Number(const std::string& digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    // The cap keeps a long run of digits from overflowing: 65535 * 10 + 9 still fits an int. The
    // text "12;5" gives 12, and an empty one gives 0.
    value = std::min(value * 10 + (c - '0'), 0xFFFF);
  }
  return value;
}

// The emulator's cursor hidden or shown, which only the screen's callback tells.
int SetProperty(VTermProp property, VTermValue* value, void* user) {
  // user is the address of Emulator::cursor_visible, registered in the constructor; other
  // properties are accepted and ignored.
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

}  // namespace

struct TerminalOracle::Emulator {
  VTerm* vterm = nullptr;
  // The screen and the state belong to vterm and go when it is freed, so the destructor frees
  // nothing else.
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  VTermScreenCallbacks callbacks{};
  bool cursor_visible = true;
  int rows, columns;
  // The scroll region as the bytes set it, which libvterm does not tell.
  int region_top = 0, region_bottom = 0;

  Emulator(int height, int width) : rows(height), columns(width) {
    vterm = vterm_new(rows, columns);
    vterm_set_utf8(vterm, 1);
    screen = vterm_obtain_screen(vterm);
    state = vterm_obtain_state(vterm);
    // The callbacks are in place before the reset, so that the cursor property it reports already
    // reaches cursor_visible.
    callbacks.settermprop = SetProperty;
    vterm_screen_set_callbacks(screen, &callbacks, &cursor_visible);
    vterm_screen_reset(screen, 1);
    region_bottom = rows - 1;
  }
  ~Emulator() { vterm_free(vterm); }
  // libvterm keeps pointers to callbacks and cursor_visible inside this object, and the destructor
  // frees vterm, so a copy would share and free the same emulator.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Resize(int height, int width) {
    rows = height;
    columns = width;
    vterm_set_size(vterm, rows, columns);
    region_top = 0;
    region_bottom = rows - 1;
  }

  void Write(std::string_view bytes) const {
    // Feed often passes an empty stretch between two adjacent sequences, and an empty view may
    // have a null data pointer.
    if (!bytes.empty()) vterm_input_write(vterm, bytes.data(), bytes.size());
  }

  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(state, &position);
    return position;
  }

  Appearance At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    Appearance look;
    // An erased cell has no character at all; reading it as a space makes it equal to a blank that
    // was written.
    look.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    look.foreground = ColourOf(cell.fg, true);
    look.background = ColourOf(cell.bg, false);
    look.bold = cell.attrs.bold != 0;
    look.blink = cell.attrs.blink != 0;
    look.underline = cell.attrs.underline != 0;
    look.reverse = cell.attrs.reverse != 0;
    return look;
  }
};

TerminalOracle::TerminalOracle(const std::string& type, int rows, int columns)
    : type_(type), rows_(rows), columns_(columns) {
  // The entry must be in use before any of the queries below, which take no terminal type, and
  // before the writer reads its capabilities.
  if (!terminal::terminfo::Use(type)) throw std::runtime_error("no terminfo entry for " + type);
  namespace terminfo = terminal::terminfo;
  // The colours the viewer takes from the entry, as it does on a terminal.
  const int colours = terminfo::Number("colors");
  // A colour count is of use only when both foreground and background can be set; otherwise depth_
  // keeps its initial value.
  const bool can_colour = !terminfo::String("setaf").empty() && !terminfo::String("setab").empty();
  if (colours > 0 && can_colour) {
    // The count is rounded down to a depth the styles know, so 88 colours are treated as sixteen.
    depth_ = colours >= 256  ? terminal::ColourDepth::Full
             : colours >= 16 ? terminal::ColourDepth::Sixteen
             : colours >= 8  ? terminal::ColourDepth::Eight
                             : terminal::ColourDepth::None;
  }
  can_hide_cursor_ = !terminfo::String("civis").empty();
  back_colour_erase_ = terminfo::Flag("bce");
  // With am but without xenl, a glyph in the last column moves the cursor on at once, and in the
  // bottom right corner that scrolls the screen. Compare leaves that cell out.
  wraps_at_once_ = terminfo::Flag("am") && !terminfo::Flag("xenl");
  // Compare uses these six flags to drop from the expected look what the entry has no string for.
  bold_ = !terminfo::String("bold").empty();
  blink_ = !terminfo::String("blink").empty();
  underline_ = !terminfo::String("smul").empty();
  reverse_ = !terminfo::String("rev").empty();
  foreground_ = !terminfo::String("setaf").empty();
  background_ = !terminfo::String("setab").empty();
  writer_ = std::make_unique<terminal::FrameWriter>(terminal::TerminalCapabilities::FromTerminfo());
  emulator_ = std::make_unique<Emulator>(rows, columns);
  state_.Forget();
  // The viewer starts from plain attributes (its sgr0 on entering).
  state_.style_known = true;
}

// Defined here because Emulator is an incomplete type in the header, and the owning pointer needs
// its full definition to destroy it.
TerminalOracle::~TerminalOracle() = default;

// Building another oracle puts a different entry in use; this brings back the one that belongs to
// this object.
void TerminalOracle::Select() const { terminal::terminfo::Use(type_); }

// state_ gets the new size only at the next Show.
void TerminalOracle::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  emulator_->Resize(rows, columns);
  state_.Forget();
}

TerminalFrame TerminalOracle::FrameOf(const pc::Pc& pc) const {
  // The frame has the PC's 25 by 80 cells whatever the terminal's size; Compare expects blanks on
  // the rest of a larger screen.
  TerminalFrame frame(25, 80);
  // Mode 7 is the monochrome text mode, where the attribute's low bits mean underline or intensity
  // rather than a colour.
  const bool monochrome = pc.video_mode() == 7;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const pc::Cell cell = pc.cell(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
      CellStyle style = monochrome ? terminal::MonochromeStyle(cell.attribute, depth_)
                                   : terminal::ColourStyle(cell.attribute, depth_);
      TerminalCell& out = frame.at(row, column);
      // A hidden glyph turns into a blank but keeps its style: attribute 0x11, blue on blue, still
      // shows a blue cell.
      out.glyph = style.visible ? terminal::CellGlyph(cell.character) : U' ';
      style.visible = true;
      out.style = style;
    }
  }
  const bios::CursorPosition cursor = pc.cursor();
  // A PC program can hide the cursor by moving it off the screen; such a position is not passed on
  // to the frame.
  if (cursor.row < 25 && cursor.column < 80) {
    frame.cursor_row = cursor.row;
    frame.cursor_column = cursor.column;
  }
  return frame;
}

// Where terminals disagree, the bytes must not depend on which one they
// meet: a move up or down that the scroll region's margin would stop (xterm
// and tmux stop there, libvterm does not), and an erase (a clear, a scroll)
// in a style that some fill with whole (libvterm: reverse video, underline
// and all) and others with its background alone, or with no colour where
// the entry does not say bce.
std::string TerminalOracle::Feed(const std::string& bytes) {
  std::string problems;
  Emulator& emulator = *emulator_;
  // This must run before the erase is written, because the pen at that moment decides what the
  // emptied cells are filled with.
  auto pen_problem = [&](const char* erase) {
    VTermValue value{};
    std::string pen;
    vterm_state_get_penattr(emulator.state, VTERM_ATTR_REVERSE, &value);
    if (value.boolean != 0) pen += " reverse video";
    vterm_state_get_penattr(emulator.state, VTERM_ATTR_UNDERLINE, &value);
    if (value.number != 0) pen += " underline";
    vterm_state_get_penattr(emulator.state, VTERM_ATTR_BACKGROUND, &value);
    if (!back_colour_erase_ && !VTERM_COLOR_IS_DEFAULT_BG(&value.color)) pen += " a background";
    if (!pen.empty())
      problems += std::string(erase) + " with" + pen + ", which terminals fill apart\n";
  };
  // Bytes before done have reached the emulator, while at is how far the scan has come. Plain text
  // between the two waits and is written in one piece before the next sequence.
  size_t done = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const char byte = bytes[at];
    size_t end = at + 1;
    char final = 0;
    std::string parameters;
    if (byte == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      end = at + 2;
      // Parameter and intermediate bytes run from 0x20 to 0x3F, and the first byte outside that
      // range ends the sequence. In ESC [ 1 ; 5 H the parameters are "1;5" and the final byte is
      // H.
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
             static_cast<unsigned char>(bytes[end]) < 0x40) {
        ++end;
      }
      // A sequence cut off by the end of the bytes is not examined; the last Write below passes it
      // on as it stands.
      if (end >= bytes.size()) break;
      final = bytes[end];
      parameters = bytes.substr(at + 2, end - at - 2);
      ++end;
    } else if (byte == '\x1b' && at + 1 < bytes.size()) {
      // Only Esc and one byte are taken, and final stays 0, so ESC M (move up, or scroll at the
      // top) is not confused with ESC [ M (delete lines). Bytes of a longer sequence follow as
      // text, and the emulator still gets them in order.
      end = at + 2;
    } else if (byte != '\n') {
      ++at;
      continue;
    }
    const std::string_view sequence = std::string_view(bytes).substr(at, end - at);
    // The text before the sequence goes in first, so that cursor and pen are those the sequence
    // will meet.
    emulator.Write(std::string_view(bytes).substr(done, at - done));
    done = end;
    at = end;
    const int row = emulator.Cursor().row;
    if (sequence == "\n" ||
        sequence ==
            "\x1b"
            "D" ||
        sequence ==
            "\x1b"
            "E") {
      // A line feed scrolls, and so fills a row, only on the region's bottom row; elsewhere it
      // just moves the cursor.
      if (row == emulator.region_bottom) pen_problem("a scroll");
    } else if (sequence ==
               "\x1b"
               "M") {
      if (row == emulator.region_top) pen_problem("a scroll");
    } else if (final == 'J' || final == 'K' || final == 'X') {
      pen_problem("an erase");
    } else if (final == 'S' || final == 'T' || final == 'L' || final == 'M') {
      pen_problem("a scroll");
    } else if (final == 'r') {
      const size_t semicolon = parameters.find(';');
      // Parameters count from 1 and may be left out: "5;20" gives rows 4 to 19 here, ";20" starts
      // at the top row, and "5" runs to the last row.
      int top = semicolon == 0 || parameters.empty() ? 1 : Number(parameters);
      int bottom = semicolon == std::string::npos || semicolon + 1 == parameters.size()
                       ? emulator.rows
                       : Number(parameters.substr(semicolon + 1));
      if (top < 1) top = 1;
      if (bottom > emulator.rows || bottom < 1) bottom = emulator.rows;
      // A region needs at least two rows; any other request leaves the old one in force.
      if (top < bottom) {
        emulator.region_top = top - 1;
        emulator.region_bottom = bottom - 1;
      }
    }
    emulator.Write(sequence);
    if (final == 'A' || final == 'B') {
      int count = parameters.empty() ? 1 : Number(parameters);
      if (count < 1) count = 1;
      // This is where libvterm went; strict is where a terminal that stops at the margin would be.
      // With region 2-10, a move of 5 down from row 8 reaches row 13 here but row 10 there, and is
      // reported.
      const int reached = emulator.Cursor().row;
      int strict = 0;
      if (final == 'B') {
        // A cursor already below the region is stopped only by the edge of the screen. The same
        // holds for one above it that moves up.
        const int limit = row > emulator.region_bottom ? emulator.rows - 1 : emulator.region_bottom;
        strict = std::min(row + count, limit);
      } else {
        const int limit = row < emulator.region_top ? 0 : emulator.region_top;
        strict = std::max(row - count, limit);
      }
      if (strict != reached) {
        std::ostringstream out;
        out << "a move of " << count << (final == 'B' ? " down" : " up") << " from row " << row
            << " crosses the scroll region " << emulator.region_top << "-" << emulator.region_bottom
            << ": row " << reached << " here, row " << strict << " where the margin stops it\n";
        problems += out.str();
      }
    }
  }
  emulator.Write(std::string_view(bytes).substr(done));
  return problems;
}

std::string TerminalOracle::Compare(const TerminalFrame& frame) const {
  const Emulator& emulator = *emulator_;
  std::ostringstream out;
  int differences = 0;
  int first_row = -1;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      // The loops cover the whole terminal, and a cell outside the frame is expected to be a
      // default blank, so leftovers there are found too.
      const bool inside = row < frame.rows && column < frame.columns;
      // The one cell a terminal that wraps at once cannot be given.
      if (wraps_at_once_ && row == rows_ - 1 && column == columns_ - 1 && inside) continue;
      Appearance expected;
      if (inside) {
        const TerminalCell& cell = frame.at(row, column);
        expected = FromStyle(cell.glyph, cell.style);
        // What the terminal has no way to show, it cannot be asked for.
        expected.bold = expected.bold && bold_;
        expected.blink = expected.blink && blink_;
        expected.underline = expected.underline && underline_;
        expected.reverse = expected.reverse && reverse_;
        // Without the string to set it, a colour can only be the terminal's default.
        if (!foreground_) expected.foreground = -1;
        if (!background_) expected.background = -1;
      }
      const Appearance shown = emulator.At(row, column);
      if (shown.Seen() == expected.Seen()) continue;
      // Every difference is counted but only the first four are spelled out, which keeps the
      // report readable when a whole screen is off.
      if (++differences <= 4) {
        out << "cell " << row << "," << column << ": shows " << Describe(shown.Seen()) << ", meant "
            << Describe(expected.Seen()) << "\n";
      }
      if (first_row < 0) first_row = row;
    }
  }
  if (differences > 4) out << "... " << differences << " cells differ\n";
  // The first differing row is printed whole, shown above meant, which makes shifted text easy to
  // spot.
  if (first_row >= 0) {
    std::string shown_text;
    std::string meant_text;
    for (int column = 0; column < columns_; ++column) {
      text::AppendUtf8(shown_text, emulator.At(first_row, column).glyph);
      const bool inside = first_row < frame.rows && column < frame.columns;
      text::AppendUtf8(meant_text, inside ? frame.at(first_row, column).glyph : U' ');
    }
    out << "row " << first_row << " shows |" << shown_text << "|\n"
        << "row " << first_row << " meant |" << meant_text << "|\n";
  }
  // A cursor position outside the frame means that the cursor should be hidden.
  const bool visible = frame.cursor_row >= 0 && frame.cursor_row < frame.rows &&
                       frame.cursor_column >= 0 && frame.cursor_column < frame.columns;
  // A terminal without civis cannot hide its cursor, so showing it is no difference there.
  if (can_hide_cursor_ && visible != emulator.cursor_visible) {
    out << "the cursor is " << (emulator.cursor_visible ? "shown" : "hidden") << ", meant "
        << (visible ? "shown" : "hidden") << "\n";
  }
  const VTermPos cursor = emulator.Cursor();
  if (visible && (cursor.row != frame.cursor_row || cursor.col != frame.cursor_column)) {
    out << "the cursor is at " << cursor.row << "," << cursor.col << ", meant " << frame.cursor_row
        << "," << frame.cursor_column << "\n";
  }
  return out.str();
}

std::string TerminalOracle::Show(const TerminalFrame& frame) {
  // The writer and the padding below work with the terminfo entry in use, so this oracle's own
  // must be selected first.
  Select();
  state_.rows = rows_;
  state_.columns = columns_;
  const terminal::TerminalBytes bytes = writer_->Write(state_, frame);
  // As the viewer sends them: terminfo strings with their padding done.
  std::string out;
  for (const terminal::TerminalBytes::Piece& piece : bytes.pieces()) {
    // Only terminfo strings carry padding marks such as $<5>. Screen text may contain the same
    // characters and has to go out untouched.
    if (piece.capability) {
      terminal::terminfo::AppendPadded(out, piece.bytes);
    } else {
      out += piece.bytes;
    }
  }
  bytes_written_ += out.size();
  std::string problems = Feed(out);
  // Compare reads the emulator's screen, so it has to come after Feed has played all the bytes.
  problems += Compare(frame);
  return problems;
}

}  // namespace tildoc::test
