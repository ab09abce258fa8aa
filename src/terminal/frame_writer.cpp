#include "terminal/frame_writer.h"

#include <algorithm>
#include <stdexcept>

#include "terminal/glyphs.h"
#include "terminal/terminfo.h"
#include "text/compiler.h"

namespace tildoc::terminal {
namespace {

constexpr char32_t unknown_glyph = 0;  // never in a frame: a cell the terminal may show anything in
constexpr int16_t default_foreground = -2;

// What a blank shows: its background (the foreground under reverse video),
// and an underline in the foreground's colour.
struct BlankLook {
  int16_t background;
  int16_t underline;  // -3: none
  bool bright;
  bool operator==(const BlankLook&) const = default;
};

BlankLook BlankLookOf(const CellStyle& style) {
  BlankLook look{};
  if (style.reverse) {
    look.background = style.foreground >= 0 ? style.foreground : default_foreground;
    look.bright = style.bold;  // some terminals brighten a reversed bold colour
  } else {
    look.background = style.background;
    look.bright = false;
  }
  look.underline = style.underline ? style.foreground : int16_t{-3};
  return look;
}

bool SameStyle(const CellStyle& a, const CellStyle& b) {
  return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
         a.blink == b.blink && a.underline == b.underline && a.reverse == b.reverse;
}

// The style to erase in for blanks of this style: the style itself where
// the erase gives its look, so the text around needs no change of colour.
CellStyle FillStyle(const CellStyle& blank) {
  if (!blank.reverse && !blank.underline) return blank;
  CellStyle fill;
  fill.background = BlankLookOf(blank).background;
  return fill;
}

// The parameters of a plain SGR sequence (ESC [ params m), for merging.
bool SgrParameters(std::string_view sequence, std::string& parameters) {
  if (sequence.size() < 3 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm') {
    return false;
  }
  const std::string_view inside = sequence.substr(2, sequence.size() - 3);
  for (char c : inside) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  parameters = inside;
  return true;
}

uint64_t RowHash(const TerminalFrame& frame, int row) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint64_t value) {
    hash ^= value;
    hash *= 1099511628211ull;
  };
  for (int column = 0; column < frame.columns; ++column) {
    const TerminalCell& cell = frame.at(row, column);
    mix(cell.glyph);
    if (cell.glyph == U' ') {
      const BlankLook look = BlankLookOf(cell.style);
      mix(static_cast<uint64_t>(look.background + 8) |
          static_cast<uint64_t>(look.underline + 8) << 16 |
          static_cast<uint64_t>(look.bright) << 32);
    } else {
      const CellStyle& s = cell.style;
      mix(static_cast<uint64_t>(s.foreground + 8) | static_cast<uint64_t>(s.background + 8) << 16 |
          static_cast<uint64_t>(s.bold) << 32 | static_cast<uint64_t>(s.blink) << 33 |
          static_cast<uint64_t>(s.underline) << 34 | static_cast<uint64_t>(s.reverse) << 35);
    }
  }
  return hash;
}

bool RowsAlike(const TerminalFrame& a, int row_a, const TerminalFrame& b, int row_b) {
  for (int column = 0; column < a.columns; ++column) {
    if (!LookAlike(a.at(row_a, column), b.at(row_b, column))) return false;
  }
  return true;
}

int RowDifference(const TerminalFrame& a, int row_a, const TerminalFrame& b, int row_b) {
  int count = 0;
  for (int column = 0; column < a.columns; ++column) {
    if (!LookAlike(a.at(row_a, column), b.at(row_b, column))) ++count;
  }
  return count;
}

int BlankDifference(const TerminalFrame& frame, int row, const TerminalCell& blank) {
  int count = 0;
  for (int column = 0; column < frame.columns; ++column) {
    if (!LookAlike(frame.at(row, column), blank)) ++count;
  }
  return count;
}

}  // namespace

bool LookAlike(const TerminalCell& a, const TerminalCell& b) {
  if (a.glyph != b.glyph) return false;
  if (a.glyph == U' ') return BlankLookOf(a.style) == BlankLookOf(b.style);
  return SameStyle(a.style, b.style);
}

void TerminalBytes::Text(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!pieces_.empty() && !pieces_.back().capability) {
    pieces_.back().bytes += bytes;
  } else {
    pieces_.push_back({false, std::string(bytes)});
  }
}

void TerminalBytes::Glyph(char32_t glyph) {
  if (pieces_.empty() || pieces_.back().capability) pieces_.push_back({false, {}});
  AppendUtf8(pieces_.back().bytes, glyph);
}

void TerminalBytes::Capability(std::string_view bytes) {
  if (bytes.empty()) return;
  pieces_.push_back({true, std::string(bytes)});
}

std::string TerminalBytes::Joined() const {
  std::string all;
  for (const Piece& piece : pieces_) all += piece.bytes;
  return all;
}

void TerminalState::Forget() {
  screen_known = false;
  style_known = false;
  region_top = region_bottom = -1;
  cursor_row = cursor_column = -1;
  cursor_visible = -1;
}

TerminalCapabilities TerminalCapabilities::FromTerminfo() {
  auto text = [](const char* name) { return terminfo::String(name); };
  auto flag = [](const char* name) { return terminfo::Flag(name); };
  TerminalCapabilities c;
  c.cursor_address = text("cup");
  c.cursor_home = text("home");
  c.clear_screen = text("clear");
  c.clear_to_end_of_line = text("el");
  c.carriage_return = text("cr");
  c.cursor_down = text("cud1");
  c.cursor_up = text("cuu1");
  c.cursor_left = text("cub1");
  c.cursor_right = text("cuf1");
  c.column_address = text("hpa");
  c.row_address = text("vpa");
  c.parm_down = text("cud");
  c.parm_up = text("cuu");
  c.parm_left = text("cub");
  c.parm_right = text("cuf");
  c.change_scroll_region = text("csr");
  c.scroll_forward = text("ind");
  c.scroll_reverse = text("ri");
  c.parm_index = text("indn");
  c.parm_rindex = text("rin");
  c.exit_attribute_mode = text("sgr0");
  c.set_a_foreground = text("setaf");
  c.set_a_background = text("setab");
  c.enter_bold_mode = text("bold");
  c.enter_blink_mode = text("blink");
  c.enter_underline_mode = text("smul");
  c.enter_reverse_mode = text("rev");
  c.cursor_invisible = text("civis");
  c.cursor_normal = text("cnorm");
  c.back_color_erase = flag("bce");
  c.auto_right_margin = flag("am");
  c.eat_newline_glitch = flag("xenl");
  return c;
}

FrameWriter::FrameWriter(TerminalCapabilities capabilities) : caps_(std::move(capabilities)) {
  if (caps_.cursor_address.empty()) throw std::invalid_argument("no cursor addressing");
  std::string parameters;
  const std::string& reset = caps_.exit_attribute_mode;
  // The reset may designate the ASCII character set first; nothing here
  // ever designates another, so the short form is the same.
  const std::string_view plain_reset =
      reset.rfind("\x1b(B", 0) == 0 ? std::string_view(reset).substr(3) : std::string_view(reset);
  sgr_merges_ = SgrParameters(plain_reset, parameters) && (parameters.empty() || parameters == "0");
  ansi_cursor_ = Expand(caps_.cursor_address, 0, 0) == "\x1b[1;1H" &&
                 Expand(caps_.cursor_address, 4, 0) == "\x1b[5;1H" &&
                 Expand(caps_.cursor_address, 11, 22) == "\x1b[12;23H";
}

const std::string& FrameWriter::Expand(const std::string& format, int first) const {
  if (format.empty()) return format;
  auto [at, fresh] = expanded_.try_emplace({&format, first, -1});
  if (fresh) at->second = terminfo::Expand(format, first);
  return at->second;
}

const std::string& FrameWriter::Expand(const std::string& format, int first, int second) const {
  if (format.empty()) return format;
  auto [at, fresh] = expanded_.try_emplace({&format, first, second});
  if (fresh) at->second = terminfo::Expand(format, first, second);
  return at->second;
}

void FrameWriter::Reset(TerminalBytes& out, TerminalState& state) const {
  if (state.style_known && sgr_merges_) {
    out.Text("\x1b[m");
  } else {
    out.Capability(caps_.exit_attribute_mode);
  }
  state.style = CellStyle{};
  state.style_known = true;
}

void FrameWriter::SetStyle(TerminalBytes& out, TerminalState& state,
                           const CellStyle& target) const {
  if (state.style_known && SameStyle(state.style, target)) return;
  const CellStyle& now = state.style;
  const bool reset = !state.style_known || (now.bold && !target.bold) ||
                     (now.blink && !target.blink) || (now.underline && !target.underline) ||
                     (now.reverse && !target.reverse) ||
                     (now.foreground >= 0 && target.foreground < 0) ||
                     (now.background >= 0 && target.background < 0);
  std::vector<std::string> changes;
  auto add = [&](bool wanted, bool had, const std::string& capability) {
    if (wanted && (reset || !had) && !capability.empty()) changes.push_back(capability);
  };
  add(target.bold, now.bold, caps_.enter_bold_mode);
  add(target.blink, now.blink, caps_.enter_blink_mode);
  add(target.underline, now.underline, caps_.enter_underline_mode);
  add(target.reverse, now.reverse, caps_.enter_reverse_mode);
  if (target.foreground >= 0 && (reset || target.foreground != now.foreground)) {
    changes.push_back(Expand(caps_.set_a_foreground, target.foreground));
  }
  if (target.background >= 0 && (reset || target.background != now.background)) {
    changes.push_back(Expand(caps_.set_a_background, target.background));
  }
  bool merge = sgr_merges_ && state.style_known;
  std::string merged = reset ? "0" : "";
  for (const std::string& change : changes) {
    std::string parameters;
    if (!SgrParameters(change, parameters)) {
      merge = false;
      break;
    }
    if (!merged.empty()) merged += ';';
    merged += parameters;
  }
  if (merge) {
    out.Text("\x1b[" + (merged == "0" ? std::string() : merged) + "m");
  } else {
    if (reset) Reset(out, state);
    for (const std::string& change : changes) out.Capability(change);
  }
  state.style = target;
  state.style.visible = true;
  state.style_known = true;
}

size_t FrameWriter::StyleCost(const TerminalState& state, const CellStyle& style) const {
  TerminalState copy;
  copy.style = state.style;
  copy.style_known = state.style_known;
  TerminalBytes bytes;
  SetStyle(bytes, copy, style);
  return bytes.Joined().size();
}

CellStyle FrameWriter::ErasedStyle(const TerminalState& state) const {
  CellStyle erased;
  if (caps_.back_color_erase && state.style_known) erased.background = state.style.background;
  return erased;
}

// Whether an erase now gives the same cells on every terminal: some fill
// with the whole present style (reverse video and underline too), some with
// its background alone, and some without bce with the background all the same.
bool FrameWriter::ErasesPlainly(const TerminalState& state) const {
  const CellStyle& pen = state.style;
  return state.style_known && !pen.reverse && !pen.underline &&
         (caps_.back_color_erase || pen.background < 0);
}

// Whether the erase capabilities can fill with this blank: the terminal
// fills with the current background where it erases with colour (bce).
bool FrameWriter::CanEraseWith(const TerminalState& state, const CellStyle& style) const {
  const BlankLook look = BlankLookOf(style);
  if (look.underline != -3 || look.bright || look.background == default_foreground) return false;
  if (look.background < 0) return true;
  // Beyond the frame the terminal stays in its own colours.
  return caps_.back_color_erase && state.columns == state.shown.columns;
}

void FrameWriter::SetRegion(TerminalBytes& out, TerminalState& state, int top, int bottom) const {
  if (state.region_top == top && state.region_bottom == bottom) return;
  out.Capability(Expand(caps_.change_scroll_region, top, bottom));
  state.region_top = top;
  state.region_bottom = bottom;
  // The cursor's place after a change of region is not defined.
  state.cursor_row = state.cursor_column = -1;
}

std::string FrameWriter::MoveBytes(const TerminalState& state, int row, int column,
                                   bool& capability) const {
  std::string best;
  bool best_capability = true;
  bool found = false;
  auto consider = [&](std::string_view candidate, bool is_capability) {
    if (!found || candidate.size() < best.size()) {
      best = candidate;
      best_capability = is_capability;
      found = true;
    }
  };
  const int from_row = state.cursor_row, from_column = state.cursor_column;
  if (from_row == row && from_column == column) {
    capability = false;
    return {};
  }
  if (ansi_cursor_) {
    std::string place = "\x1b[";
    if (row > 0 || column > 0) place += std::to_string(row + 1);
    TILDOC_GCC_BUG_105329_BEGIN
    if (column > 0) place += ";" + std::to_string(column + 1);
    TILDOC_GCC_BUG_105329_END
    consider(place + "H", false);
  } else {
    consider(Expand(caps_.cursor_address, row, column), true);
    if (row == 0 && column == 0 && !caps_.cursor_home.empty()) consider(caps_.cursor_home, true);
  }
  auto along_row = [&](int from) -> std::string {
    // From a known column of the right row.
    if (from == column) return "";
    std::string way;
    const int distance = column > from ? column - from : from - column;
    const std::string& one = column > from ? caps_.cursor_right : caps_.cursor_left;
    const std::string& many = column > from ? caps_.parm_right : caps_.parm_left;
    std::string step;
    if (!one.empty() && distance <= 4) {
      for (int i = 0; i < distance; ++i) step += one;
    }
    std::string jump = Expand(many, distance);
    if (step.empty() || (!jump.empty() && jump.size() < step.size())) step = jump;
    return step;
  };
  if (from_row == row) {
    if (!caps_.column_address.empty()) consider(Expand(caps_.column_address, column), true);
    if (!caps_.carriage_return.empty()) {
      if (column == 0) {
        consider(caps_.carriage_return, true);
      } else if (std::string rest = along_row(0); !rest.empty()) {
        consider(caps_.carriage_return + rest, true);
      }
    }
    if (from_column >= 0) {
      if (std::string way = along_row(from_column); !way.empty()) consider(way, true);
    }
  } else if (from_row >= 0 && RelativeMoveReaches(state, from_row, row)) {
    // A line feed moves down without scrolling only above the region's
    // bottom and the screen's.
    const bool line_feeds = caps_.carriage_return == "\r" && caps_.cursor_down == "\n" &&
                            row > from_row && row < state.rows && column == 0 &&
                            row - from_row <= 4;
    if (line_feeds) consider("\r" + std::string(static_cast<size_t>(row - from_row), '\n'), true);
    if (from_column == column) {
      if (!caps_.row_address.empty()) consider(Expand(caps_.row_address, row), true);
      if (row == from_row - 1 && !caps_.cursor_up.empty()) consider(caps_.cursor_up, true);
      if (row == from_row + 1 && !caps_.cursor_down.empty() && caps_.cursor_down != "\n") {
        consider(caps_.cursor_down, true);
      }
      const std::string& many = row > from_row ? caps_.parm_down : caps_.parm_up;
      if (!many.empty())
        consider(Expand(many, row > from_row ? row - from_row : from_row - row), true);
    }
  }
  capability = best_capability;
  return best;
}

// Whether a move up or down by a count reaches the row: on xterm and tmux a
// move down stops at the scroll region's bottom unless it starts below the
// region, a move up at its top unless it starts above it.
bool FrameWriter::RelativeMoveReaches(const TerminalState& state, int from_row, int row) const {
  int top = 0;
  int bottom = state.rows - 1;
  if (!caps_.change_scroll_region.empty()) {
    if (state.region_top < 0 || state.region_bottom < 0) return false;
    top = state.region_top;
    bottom = state.region_bottom;
  }
  if (row > from_row) return from_row > bottom || row <= bottom;
  return from_row < top || row >= top;
}

void FrameWriter::MoveTo(TerminalBytes& out, TerminalState& state, int row, int column) const {
  bool capability = false;
  const std::string way = MoveBytes(state, row, column, capability);
  if (capability) {
    out.Capability(way);
  } else {
    out.Text(way);
  }
  state.cursor_row = row;
  state.cursor_column = column;
}

void FrameWriter::PutCell(TerminalBytes& out, TerminalState& state,
                          const TerminalCell& cell) const {
  if (!(cell.glyph == U' ' && state.style_known &&
        BlankLookOf(state.style) == BlankLookOf(cell.style))) {
    SetStyle(out, state, cell.style);
  }
  out.Glyph(cell.glyph);
  TerminalCell& shown = state.shown.at(state.cursor_row, state.cursor_column);
  shown.glyph = cell.glyph;
  shown.style = state.style;
  ++state.cursor_column;
  if (state.cursor_column >= state.columns) {
    // At the right margin the cursor waits for the next character (xenl),
    // or has gone on to the next line already.
    if (!caps_.eat_newline_glitch) state.cursor_row = -1;
    state.cursor_column = -1;
  }
}

FrameWriter::Change FrameWriter::FirstChange(const TerminalState& state, const TerminalFrame& frame,
                                             int row) const {
  int column = 0;
  while (column < frame.columns && LookAlike(frame.at(row, column), state.shown.at(row, column))) {
    ++column;
  }
  if (column == frame.columns) return Change::None;
  const TerminalCell& first = frame.at(row, column);
  const bool present =
      state.style_known &&
      (SameStyle(first.style, state.style) ||
       (first.glyph == U' ' && BlankLookOf(first.style) == BlankLookOf(state.style)));
  return present ? Change::InPresentStyle : Change::InOtherStyle;
}

FrameWriter::ScrollChoice FrameWriter::BestScroll(const TerminalState& state,
                                                  const TerminalFrame& frame) const {
  const int rows = frame.rows;
  const TerminalFrame& shown = state.shown;
  std::vector<uint64_t> next_hash(static_cast<size_t>(rows)), shown_hash(static_cast<size_t>(rows));
  std::vector<int> unchanged_cost(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    next_hash[static_cast<size_t>(row)] = RowHash(frame, row);
    shown_hash[static_cast<size_t>(row)] = RowHash(shown, row);
    unchanged_cost[static_cast<size_t>(row)] = RowDifference(frame, row, shown, row);
  }
  ScrollChoice best;
  for (int shift = -(rows - 1); shift <= rows - 1; ++shift) {
    if (shift == 0) continue;
    if (shift > 0 && caps_.scroll_forward.empty() && caps_.parm_index.empty()) continue;
    if (shift < 0 && caps_.scroll_reverse.empty() && caps_.parm_rindex.empty()) continue;
    const int lines = shift > 0 ? shift : -shift;
    int row = std::max(0, -shift);
    const int end = std::min(rows, rows - shift);
    while (row < end) {
      if (next_hash[static_cast<size_t>(row)] != shown_hash[static_cast<size_t>(row + shift)] ||
          !RowsAlike(frame, row, shown, row + shift)) {
        ++row;
        continue;
      }
      const int first = row;
      int saved = 0;
      while (row < end &&
             next_hash[static_cast<size_t>(row)] == shown_hash[static_cast<size_t>(row + shift)] &&
             RowsAlike(frame, row, shown, row + shift)) {
        saved += unchanged_cost[static_cast<size_t>(row)];
        ++row;
      }
      const int last = row - 1;
      const int top = shift > 0 ? first : first + shift;
      const int bottom = shift > 0 ? last + shift : last;
      const int revealed_first = shift > 0 ? last + 1 : top;
      // The lines the scroll brings in are blank in the colour they need,
      // where the terminal can erase with it.
      const TerminalCell& sample = frame.at(revealed_first, frame.columns - 1);
      TerminalCell blank;
      if (sample.glyph == U' ' && CanEraseWith(state, sample.style)) blank.style = sample.style;
      int revealed_cost = 0;
      for (int r = revealed_first; r < revealed_first + lines; ++r) {
        revealed_cost += BlankDifference(frame, r, blank) - unchanged_cost[static_cast<size_t>(r)];
      }
      const int cost = 8 + (state.region_top == top && state.region_bottom == bottom ? 0 : 8) +
                       lines * static_cast<int>(shift > 0 ? caps_.scroll_forward.size()
                                                          : caps_.scroll_reverse.size());
      const int gain = saved - revealed_cost - cost;
      if (gain > best.gain) best = {gain, shift, top, bottom};
    }
  }
  return best;
}

bool FrameWriter::Scroll(TerminalBytes& out, TerminalState& state,
                         const TerminalFrame& frame) const {
  if (caps_.change_scroll_region.empty()) return false;
  const ScrollChoice best = BestScroll(state, frame);
  if (best.gain <= 0) return false;
  const int rows = frame.rows;
  // The rows the scroll leaves where they are that start changing in the
  // present style go first: the scroll's colour then stays for the rows
  // after it.
  for (int row = 0; row < rows; ++row) {
    if ((row < best.top || row > best.bottom) &&
        FirstChange(state, frame, row) == Change::InPresentStyle) {
      WriteRow(out, state, frame, row);
    }
  }
  const int shift = best.shift;
  const int lines = shift > 0 ? shift : -shift;
  const int revealed_first = shift > 0 ? best.bottom - lines + 1 : best.top;
  const TerminalCell& sample = frame.at(revealed_first, frame.columns - 1);
  const std::string& one = shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
  if (!one.empty() && sample.glyph == U' ' && CanEraseWith(state, sample.style)) {
    const CellStyle fill = FillStyle(sample.style);
    if (!(ErasesPlainly(state) && BlankLookOf(state.style) == BlankLookOf(fill))) {
      SetStyle(out, state, fill);
    }
  } else if (!ErasesPlainly(state) || (caps_.back_color_erase && state.style.background >= 0 &&
                                       (one.empty() || state.columns != frame.columns))) {
    // Lines brought in beyond the frame stay in the terminal's own colour.
    Reset(out, state);
  }
  SetRegion(out, state, best.top, best.bottom);
  MoveTo(out, state, shift > 0 ? best.bottom : best.top, 0);
  std::string repeated;
  if (!one.empty()) {
    for (int i = 0; i < lines; ++i) repeated += one;
  }
  // Terminals disagree on the colour the scroll-by-n sequences bring in;
  // they are used only where that colour is the terminal's own.
  const bool plain_fill = ErasedStyle(state).background < 0;
  const std::string many =
      plain_fill ? Expand(shift > 0 ? caps_.parm_index : caps_.parm_rindex, lines) : "";
  if (repeated.empty() || (!many.empty() && many.size() < repeated.size())) {
    out.Capability(many);
  } else {
    for (int i = 0; i < lines; ++i) out.Capability(one);
  }
  ScrollShown(state, best);
  return true;
}

void FrameWriter::ScrollShown(TerminalState& state, const ScrollChoice& choice) const {
  TerminalFrame& shown = state.shown;
  const int shift = choice.shift;
  const int lines = shift > 0 ? shift : -shift;
  const int revealed_first = shift > 0 ? choice.bottom - lines + 1 : choice.top;
  if (shift > 0) {
    for (int row = choice.top; row <= choice.bottom - lines; ++row) {
      for (int column = 0; column < shown.columns; ++column) {
        shown.at(row, column) = shown.at(row + lines, column);
      }
    }
  } else {
    for (int row = choice.bottom; row >= choice.top + lines; --row) {
      for (int column = 0; column < shown.columns; ++column) {
        shown.at(row, column) = shown.at(row - lines, column);
      }
    }
  }
  TerminalCell erased;
  erased.style = ErasedStyle(state);
  for (int row = revealed_first; row < revealed_first + lines; ++row) {
    for (int column = 0; column < shown.columns; ++column) shown.at(row, column) = erased;
  }
}

void FrameWriter::WriteRow(TerminalBytes& out, TerminalState& state, const TerminalFrame& frame,
                           int row) const {
  const int columns = frame.columns;
  TerminalFrame& shown = state.shown;
  // Where the row's blank tail starts, which one erase can draw.
  const TerminalCell& last = frame.at(row, columns - 1);
  int tail = columns;
  if (last.glyph == U' ' && CanEraseWith(state, last.style)) {
    while (tail > 0 && LookAlike(frame.at(row, tail - 1), last)) --tail;
  }
  // Writing the last cell of the bottom line would scroll a terminal that
  // wraps at once; that one cell is left as it is.
  const bool wraps_at_once = caps_.auto_right_margin && !caps_.eat_newline_glitch &&
                             state.columns == columns &&
                             (row == state.rows - 1 || row == state.region_bottom);
  for (int column = 0; column < columns; ++column) {
    if (LookAlike(frame.at(row, column), shown.at(row, column))) continue;
    if (column >= tail && !caps_.clear_to_end_of_line.empty()) {
      int changed = 0;
      for (int c = column; c < columns; ++c) {
        if (!LookAlike(frame.at(row, c), shown.at(row, c))) ++changed;
      }
      const CellStyle fill = FillStyle(last.style);
      const bool fits = ErasesPlainly(state) && BlankLookOf(state.style) == BlankLookOf(fill);
      const size_t cost =
          caps_.clear_to_end_of_line.size() + (fits ? 0 : StyleCost(state, fill)) + 2;
      if (static_cast<size_t>(changed) > cost) {
        MoveTo(out, state, row, column);
        if (!fits) SetStyle(out, state, fill);
        out.Capability(caps_.clear_to_end_of_line);
        TerminalCell erased;
        erased.style = ErasedStyle(state);
        for (int c = column; c < columns; ++c) shown.at(row, c) = erased;
        return;
      }
    }
    if (wraps_at_once && column == columns - 1) return;
    // Rewriting the few unchanged cells before this one may be shorter
    // than moving over them.
    if (state.cursor_row == row && state.cursor_column >= 0 && state.cursor_column < column &&
        state.style_known) {
      size_t rewrite = 0;
      bool possible = true;
      for (int c = state.cursor_column; c < column && possible; ++c) {
        const TerminalCell& cell = frame.at(row, c);
        if (cell.glyph == U' ' && BlankLookOf(state.style) == BlankLookOf(cell.style)) {
          rewrite += 1;
        } else if (SameStyle(state.style, cell.style)) {
          std::string glyph;
          AppendUtf8(glyph, cell.glyph);
          rewrite += glyph.size();
        } else {
          possible = false;
        }
      }
      // No move is shorter than one byte, so one byte of rewrite needs no search.
      bool capability = false;
      if (possible &&
          (rewrite <= 1 || rewrite <= MoveBytes(state, row, column, capability).size())) {
        for (int c = state.cursor_column; c < column; ++c) PutCell(out, state, frame.at(row, c));
      }
    }
    MoveTo(out, state, row, column);
    PutCell(out, state, frame.at(row, column));
  }
}

TerminalBytes FrameWriter::Write(TerminalState& state, const TerminalFrame& frame) const {
  TerminalBytes out;
  if (!state.screen_known || state.shown.rows != frame.rows ||
      state.shown.columns != frame.columns) {
    state.shown = TerminalFrame(frame.rows, frame.columns);
    if (!caps_.change_scroll_region.empty()) SetRegion(out, state, 0, state.rows - 1);
    // Clear in the colour most of the frame's blanks have, where the
    // terminal erases with colour and the frame covers it.
    CellStyle fill;
    bool filled = false;
    if (state.rows == frame.rows && state.columns == frame.columns) {
      struct Count {
        BlankLook look;
        CellStyle style;
        int count;
      };
      std::vector<Count> counts;
      for (const TerminalCell& cell : frame.cells) {
        if (cell.glyph != U' ' || !CanEraseWith(state, cell.style)) continue;
        const BlankLook look = BlankLookOf(cell.style);
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const Count& entry) { return entry.look == look; });
        if (found == counts.end()) {
          counts.push_back({look, cell.style, 1});
        } else {
          ++found->count;
        }
      }
      auto most =
          std::max_element(counts.begin(), counts.end(),
                           [](const Count& a, const Count& b) { return a.count < b.count; });
      if (most != counts.end()) {
        fill = FillStyle(most->style);
        filled = true;
      }
    }
    if (!caps_.clear_screen.empty()) {
      if (!state.style_known) Reset(out, state);
      if (filled) {
        SetStyle(out, state, fill);
      } else if (!ErasesPlainly(state) || (caps_.back_color_erase && state.style.background >= 0)) {
        Reset(out, state);
      }
      out.Capability(caps_.clear_screen);
      state.cursor_row = state.cursor_column = 0;
      TerminalCell erased;
      erased.style = ErasedStyle(state);
      std::fill(state.shown.cells.begin(), state.shown.cells.end(), erased);
    } else {
      TerminalCell unknown;
      unknown.glyph = unknown_glyph;
      std::fill(state.shown.cells.begin(), state.shown.cells.end(), unknown);
    }
    state.screen_known = true;
  } else {
    Scroll(out, state, frame);
  }
  // Rows that start changing in the terminal's present colour go first, the
  // others after them in order: rows of one colour then follow each other.
  std::vector<int> later;
  for (int row = 0; row < frame.rows; ++row) {
    switch (FirstChange(state, frame, row)) {
      case Change::None:
        break;
      case Change::InPresentStyle:
        WriteRow(out, state, frame, row);
        break;
      case Change::InOtherStyle:
        later.push_back(row);
        break;
    }
  }
  for (int row : later) WriteRow(out, state, frame, row);
  const bool visible = frame.cursor_row >= 0 && frame.cursor_row < frame.rows &&
                       frame.cursor_column >= 0 && frame.cursor_column < frame.columns;
  if (visible) {
    MoveTo(out, state, frame.cursor_row, frame.cursor_column);
    if (state.cursor_visible != 1) out.Capability(caps_.cursor_normal);
  } else if (state.cursor_visible != 0) {
    out.Capability(caps_.cursor_invisible);
  }
  state.cursor_visible = visible ? 1 : 0;
  return out;
}

TerminalBytes FrameWriter::Release(TerminalState& state) const {
  TerminalBytes out;
  if (!caps_.change_scroll_region.empty() && state.rows > 0 &&
      !(state.region_top == 0 && state.region_bottom == state.rows - 1)) {
    SetRegion(out, state, 0, state.rows - 1);
  }
  if (!(state.style_known && SameStyle(state.style, CellStyle{}))) Reset(out, state);
  if (state.cursor_visible != 1) out.Capability(caps_.cursor_normal);
  state.cursor_visible = 1;
  return out;
}

}  // namespace tildoc::terminal
