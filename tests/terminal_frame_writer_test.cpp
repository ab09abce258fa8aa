// The frame writer: bytes from (shown frame, next frame, terminal state),
// played into a small model of an xterm-like terminal.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/frame_writer.h"
#include "text/utf8.h"

namespace tildoc::terminal {
namespace {

// xterm-256color's strings, as terminfo gives them.
TerminalCapabilities Xterm() {
  TerminalCapabilities c;
  c.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  c.cursor_home = "\x1b[H";
  c.clear_screen = "\x1b[H\x1b[2J";
  c.clear_to_end_of_line = "\x1b[K";
  c.carriage_return = "\r";
  c.cursor_down = "\n";
  c.cursor_up = "\x1b[A";
  c.cursor_left = "\b";
  c.cursor_right = "\x1b[C";
  c.column_address = "\x1b[%i%p1%dG";
  c.row_address = "\x1b[%i%p1%dd";
  c.parm_down = "\x1b[%p1%dB";
  c.parm_up = "\x1b[%p1%dA";
  c.parm_left = "\x1b[%p1%dD";
  c.parm_right = "\x1b[%p1%dC";
  c.change_scroll_region = "\x1b[%i%p1%d;%p2%dr";
  c.scroll_forward = "\n";
  c.scroll_reverse = "\x1bM";
  c.parm_index = "\x1b[%p1%dS";
  c.parm_rindex = "\x1b[%p1%dT";
  c.exit_attribute_mode = "\x1b(B\x1b[m";
  c.set_a_foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.set_a_background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.enter_bold_mode = "\x1b[1m";
  c.enter_blink_mode = "\x1b[5m";
  c.enter_underline_mode = "\x1b[4m";
  c.enter_reverse_mode = "\x1b[7m";
  c.cursor_invisible = "\x1b[?25l";
  c.cursor_normal = "\x1b[?12l\x1b[?25h";
  c.back_color_erase = true;
  c.auto_right_margin = true;
  c.eat_newline_glitch = true;
  return c;
}

// vt100's: padding in cursor addressing, no colours, no erase in colour.
TerminalCapabilities Vt100() {
  TerminalCapabilities c;
  c.cursor_address = "\x1b[%i%p1%d;%p2%dH$<5>";
  c.cursor_home = "\x1b[H";
  c.clear_screen = "\x1b[H\x1b[J$<50>";
  c.clear_to_end_of_line = "\x1b[K$<3>";
  c.carriage_return = "\r";
  c.cursor_down = "\n";
  c.cursor_up = "\x1b[A$<2>";
  c.cursor_left = "\b";
  c.cursor_right = "\x1b[C$<2>";
  c.change_scroll_region = "\x1b[%i%p1%d;%p2%dr";
  c.scroll_forward = "\n";
  c.scroll_reverse = "\x1bM$<5>";
  c.exit_attribute_mode = "\x1b[m\x0f$<2>";
  c.enter_bold_mode = "\x1b[1m$<2>";
  c.enter_blink_mode = "\x1b[5m$<2>";
  c.enter_underline_mode = "\x1b[4m$<2>";
  c.enter_reverse_mode = "\x1b[7m$<2>";
  c.auto_right_margin = true;
  c.eat_newline_glitch = true;
  return c;
}

// Padding marks taken out, as tputs does on a terminal with flow control.
std::string WithoutPadding(std::string text) {
  for (size_t start; (start = text.find("$<")) != std::string::npos;) {
    text.erase(start, text.find('>', start) - start + 1);
  }
  return text;
}

// Just enough of an xterm to check what the bytes draw: cursor moves,
// SGR, erase in the current background, scroll regions, the wrap at the
// right margin that waits for the next character.
class Emulator {
 public:
  Emulator(int rows, int columns) : screen_(rows, columns) { region_bottom_ = rows - 1; }

  void Play(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c == '\r') {
        column_ = 0, pending_ = false, ++i;
      } else if (c == '\n') {
        LineFeed(), ++i;
      } else if (c == '\b') {
        column_ = std::max(0, column_ - 1), pending_ = false, ++i;
      } else if (c == 0x0f) {
        ++i;
      } else {
        ASSERT_GE(c, 0x20) << "a control byte reached the terminal";
        const text::Utf8Step step = text::DecodeUtf8(std::string_view(bytes).substr(i));
        ASSERT_EQ(step.kind, text::Utf8Step::Kind::Character) << "not UTF-8 at byte " << i;
        Put(step.character);
        i += step.length;
      }
    }
  }

  const TerminalFrame& screen() const { return screen_; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void Put(char32_t glyph) {
    if (pending_) {
      column_ = 0;
      pending_ = false;
      LineFeed();
    }
    screen_.at(row_, column_) = {glyph, style_};
    if (column_ == screen_.columns - 1) {
      pending_ = true;
    } else {
      ++column_;
    }
  }

  TerminalCell Erased() const {
    TerminalCell blank;
    blank.style.background = style_.background;
    return blank;
  }

  void ScrollUp(int top, int bottom, TerminalCell fill) {
    for (int r = top; r < bottom; ++r) {
      for (int c = 0; c < screen_.columns; ++c) screen_.at(r, c) = screen_.at(r + 1, c);
    }
    for (int c = 0; c < screen_.columns; ++c) screen_.at(bottom, c) = fill;
  }

  void ScrollDown(int top, int bottom, TerminalCell fill) {
    for (int r = bottom; r > top; --r) {
      for (int c = 0; c < screen_.columns; ++c) screen_.at(r, c) = screen_.at(r - 1, c);
    }
    for (int c = 0; c < screen_.columns; ++c) screen_.at(top, c) = fill;
  }

  void LineFeed() {
    if (row_ == region_bottom_) {
      ScrollUp(region_top_, region_bottom_, Erased());
    } else if (row_ < screen_.rows - 1) {
      ++row_;
    }
  }

  size_t Escape(const std::string& bytes, size_t i) {
    if (bytes[i] == '(') return i + 2;
    if (bytes[i] == 'M') {
      if (row_ == region_top_) {
        ScrollDown(region_top_, region_bottom_, Erased());
      } else if (row_ > 0) {
        --row_;
      }
      return i + 1;
    }
    EXPECT_EQ(bytes[i], '[') << "unknown escape";
    ++i;
    const bool private_mode = bytes[i] == '?';
    if (private_mode) ++i;
    std::vector<int> numbers;
    std::string number;
    bool given = false;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        numbers.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += bytes[i];
      }
      given = true;
      ++i;
    }
    if (given) numbers.push_back(number.empty() ? 0 : std::stoi(number));
    const char final_byte = bytes[i];
    if (private_mode) return i + 1;
    auto arg = [&](size_t k, int otherwise) {
      return k < numbers.size() && numbers[k] != 0 ? numbers[k] : otherwise;
    };
    pending_ = pending_ && final_byte == 'm';
    switch (final_byte) {
      case 'H':
        row_ = std::min(arg(0, 1), screen_.rows) - 1;
        column_ = std::min(arg(1, 1), screen_.columns) - 1;
        break;
      case 'G':
        column_ = std::min(arg(0, 1), screen_.columns) - 1;
        break;
      case 'd':
        row_ = std::min(arg(0, 1), screen_.rows) - 1;
        break;
      case 'A':
        row_ = std::max(0, row_ - arg(0, 1));
        break;
      case 'B':
        row_ = std::min(screen_.rows - 1, row_ + arg(0, 1));
        break;
      case 'C':
        column_ = std::min(screen_.columns - 1, column_ + arg(0, 1));
        break;
      case 'D':
        column_ = std::max(0, column_ - arg(0, 1));
        break;
      case 'K':
        for (int c = column_; c < screen_.columns; ++c) screen_.at(row_, c) = Erased();
        break;
      case 'J':
        EXPECT_TRUE((numbers.size() == 1 && numbers[0] == 2) || (row_ == 0 && column_ == 0))
            << "only the whole screen is cleared";
        for (TerminalCell& cell : screen_.cells) cell = Erased();
        break;
      case 'r':
        region_top_ = arg(0, 1) - 1;
        region_bottom_ = arg(1, screen_.rows) - 1;
        row_ = column_ = 0;
        break;
      case 'S':
        for (int k = 0; k < arg(0, 1); ++k) ScrollUp(region_top_, region_bottom_, TerminalCell{});
        break;
      case 'T':
        for (int k = 0; k < arg(0, 1); ++k) ScrollDown(region_top_, region_bottom_, TerminalCell{});
        break;
      case 'm':
        Sgr(numbers);
        break;
      default:
        ADD_FAILURE() << "unknown sequence ending in " << final_byte;
    }
    return i + 1;
  }

  void Sgr(const std::vector<int>& numbers) {
    if (numbers.empty()) style_ = CellStyle{};
    for (size_t k = 0; k < numbers.size(); ++k) {
      const int n = numbers[k];
      if (n == 0) style_ = CellStyle{};
      if (n == 1) style_.bold = true;
      if (n == 4) style_.underline = true;
      if (n == 5) style_.blink = true;
      if (n == 7) style_.reverse = true;
      if (n >= 30 && n <= 37) style_.foreground = static_cast<int16_t>(n - 30);
      if (n >= 40 && n <= 47) style_.background = static_cast<int16_t>(n - 40);
      if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
        (n == 38 ? style_.foreground : style_.background) = static_cast<int16_t>(numbers[k + 2]);
        k += 2;
      }
    }
  }

  TerminalFrame screen_;
  CellStyle style_;
  int row_ = 0, column_ = 0;
  bool pending_ = false;
  int region_top_ = 0, region_bottom_;
};

CellStyle Colours(int16_t foreground, int16_t background) {
  CellStyle style;
  style.foreground = foreground;
  style.background = background;
  return style;
}

// A viewer's page: a title row, text rows, a footer, in their colours.
TerminalFrame Page(int first_line, int rows = 25, int columns = 80) {
  TerminalFrame frame(rows, columns);
  for (int row = 0; row < rows; ++row) {
    const bool bar = row == 0 || row == rows - 1;
    const CellStyle style = bar ? Colours(16, 248) : Colours(231, 19);
    const int line = first_line + row;
    const int length = bar ? 30 : (line * 37) % 79;
    for (int column = 0; column < columns; ++column) {
      char32_t glyph = U' ';
      const int seed = bar ? row : line;
      if (column < length) glyph = static_cast<char32_t>('a' + (seed * 7 + column * 3) % 26);
      if (column < length && column % 6 == 5) glyph = U' ';
      if (bar && column == 40) glyph = static_cast<char32_t>('0' + first_line % 10);
      frame.at(row, column) = {glyph, style};
    }
  }
  frame.cursor_row = rows - 1;
  frame.cursor_column = columns - 1;
  return frame;
}

// Whether the terminal shows the frame; blanks compare by their look.
::testing::AssertionResult Shows(const Emulator& terminal, const TerminalFrame& frame) {
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      if (!LookAlike(terminal.screen().at(row, column), frame.at(row, column))) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << " shows '"
               << static_cast<char>(terminal.screen().at(row, column).glyph) << "'";
      }
    }
  }
  if (frame.cursor_row >= 0 &&
      (terminal.row() != frame.cursor_row || terminal.column() != frame.cursor_column)) {
    return ::testing::AssertionFailure()
           << "the cursor is at " << terminal.row() << "," << terminal.column();
  }
  return ::testing::AssertionSuccess();
}

struct Fixture {
  explicit Fixture(TerminalCapabilities capabilities = Xterm(), int rows = 25, int columns = 80)
      : writer(std::move(capabilities)), terminal(rows, columns) {
    state.rows = rows;
    state.columns = columns;
  }
  std::string Write(const TerminalFrame& frame) {
    const std::string bytes = WithoutPadding(writer.Write(state, frame).Joined());
    terminal.Play(bytes);
    return bytes;
  }
  FrameWriter writer;
  TerminalState state;
  Emulator terminal;
};

TEST(FrameWriter, EveryMoveOfAViewerDrawsItsFrame) {
  Fixture f;
  // Down, Up, a page each way, far jumps, and back.
  for (int first_line : {0, 1, 2, 1, 0, 23, 46, 23, 400, 399, 0, 0, 5}) {
    const TerminalFrame page = Page(first_line);
    f.Write(page);
    ASSERT_TRUE(Shows(f.terminal, page)) << "at line " << first_line;
  }
}

TEST(FrameWriter, RandomChangesDrawTheirFrames) {
  Fixture f;
  std::mt19937 random(7);
  TerminalFrame frame = Page(0);
  for (int round = 0; round < 300; ++round) {
    const int changes = static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      TerminalCell& cell =
          frame.at(static_cast<int>(random() % 25), static_cast<int>(random() % 80));
      cell.glyph = random() % 3 == 0 ? U' ' : static_cast<char32_t>(U'A' + random() % 26);
      if (random() % 4 == 0) cell.glyph = U'\u2593';
      cell.style =
          Colours(static_cast<int16_t>(random() % 4 + 16), static_cast<int16_t>(random() % 3 + 19));
      cell.style.bold = random() % 5 == 0;
      cell.style.reverse = random() % 7 == 0;
      cell.style.underline = random() % 9 == 0;
    }
    if (random() % 5 == 0) {
      // A scroll of some rows, as the viewer's window scrolls.
      const int top = static_cast<int>(random() % 12),
                bottom = 12 + static_cast<int>(random() % 13);
      const bool up = random() % 2 == 0;
      for (int r = up ? top : bottom; up ? r < bottom : r > top; r += up ? 1 : -1) {
        for (int c = 0; c < 80; ++c) frame.at(r, c) = frame.at(up ? r + 1 : r - 1, c);
      }
    }
    frame.cursor_row = static_cast<int>(random() % 26);  // 25: hidden
    frame.cursor_column = static_cast<int>(random() % 80);
    if (frame.cursor_row == 25) frame.cursor_row = frame.cursor_column = -1;
    f.Write(frame);
    ASSERT_TRUE(Shows(f.terminal, frame)) << "round " << round;
  }
}

TEST(FrameWriter, ScrollsTheWindowAndRemembersItsRegionAndColour) {
  Fixture f;
  f.Write(Page(0));
  const std::string down = f.Write(Page(1));
  EXPECT_NE(down.find("\x1b[2;24r"), std::string::npos) << "the window scrolls in its region";
  EXPECT_LT(down.size(), 80u + 40u) << "one new line and the footer's digit";
  const std::string again = f.Write(Page(2));
  EXPECT_EQ(again.find("\x1b[2;24r"), std::string::npos) << "the region is set once";
  EXPECT_EQ(again.find("\x1b[m"), std::string::npos) << "no reset between frames";
  EXPECT_TRUE(Shows(f.terminal, Page(2)));
  const std::string nothing = f.Write(Page(2));
  EXPECT_EQ(nothing, "") << "an unchanged frame costs nothing";
}

TEST(FrameWriter, ShortFormsOfAnsiTerminals) {
  Fixture f;
  const std::string first = f.Write(Page(0));
  // Both colours in one SGR, never the two sequences terminfo has.
  EXPECT_NE(first.find("\x1b[38;5;231;48;5;19m"), std::string::npos);
  EXPECT_EQ(first.find("m\x1b[48;5;"), std::string::npos);
  // The next row's start by CR LF; a row's start as ESC[nH.
  EXPECT_NE(first.find("\r\n"), std::string::npos);
  TerminalFrame moved = Page(0);
  moved.cursor_row = 20;
  moved.cursor_column = 0;
  EXPECT_EQ(f.Write(moved), "\x1b[21H");
  TerminalState& state = f.state;
  const TerminalBytes release = f.writer.Release(state);
  EXPECT_NE(release.Joined().find("\x1b[m"), std::string::npos) << "the short reset";
  EXPECT_EQ(release.Joined().find("\x1b(B"), std::string::npos);
}

TEST(FrameWriter, PaddingStaysInTerminfoStringsForTputs) {
  Fixture f(Vt100());
  TerminalFrame frame(25, 80);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; column += 3) {
      frame.at(row, column).glyph = static_cast<char32_t>('a' + (row + column) % 26);
      frame.at(row, column).style.bold = row % 2 == 0;
    }
  }
  frame.cursor_row = 3;
  frame.cursor_column = 7;
  for (int round = 0; round < 2; ++round) {
    const TerminalBytes bytes = f.writer.Write(f.state, frame);
    bool padded_capability = false;
    for (const TerminalBytes::Piece& piece : bytes.pieces()) {
      if (!piece.capability) {
        EXPECT_EQ(piece.bytes.find("$<"), std::string::npos) << "padding sent as text";
      } else if (piece.bytes.find("$<") != std::string::npos) {
        padded_capability = true;
      }
    }
    EXPECT_TRUE(round == 1 || padded_capability) << "the padded strings go to tputs whole";
    f.terminal.Play(WithoutPadding(bytes.Joined()));
    EXPECT_TRUE(Shows(f.terminal, frame));
    frame.at(10, 10).glyph = U'#';
  }
}

TEST(FrameWriter, TextThatLooksLikePaddingIsText) {
  Fixture f(Vt100());
  TerminalFrame frame(25, 80);
  const std::u32string text = U"$<500>";
  for (size_t k = 0; k < text.size(); ++k) frame.at(2, static_cast<int>(k)).glyph = text[k];
  const TerminalBytes bytes = f.writer.Write(f.state, frame);
  bool in_text = false;
  for (const TerminalBytes::Piece& piece : bytes.pieces()) {
    if (!piece.capability && piece.bytes.find("$<500>") != std::string::npos) in_text = true;
    if (piece.capability) {
      EXPECT_EQ(piece.bytes.find("500"), std::string::npos);
    }
  }
  EXPECT_TRUE(in_text);
}

TEST(FrameWriter, ATerminalWithoutCursorAddressingIsRefused) {
  TerminalCapabilities dumb;
  dumb.carriage_return = "\r";
  dumb.cursor_down = "\n";
  EXPECT_THROW(FrameWriter{dumb}, std::invalid_argument);
}

TEST(FrameWriter, BeyondTheFrameTheTerminalKeepsItsOwnColours) {
  // A terminal larger than the frame: erasing and scrolling must not paint
  // the columns and rows outside it.
  Fixture f(Xterm(), 30, 100);
  for (int first_line : {0, 1, 2, 1, 30, 0}) {
    const TerminalFrame page = Page(first_line);
    f.Write(page);
    ASSERT_TRUE(Shows(f.terminal, page)) << first_line;
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 100; ++column) {
        if (row < 25 && column < 80) continue;
        ASSERT_TRUE(LookAlike(f.terminal.screen().at(row, column), TerminalCell{}))
            << "row " << row << " column " << column << " after line " << first_line;
      }
    }
  }
}

TEST(FrameWriter, ForgettingTheTerminalDrawsEverythingAgain) {
  Fixture f;
  f.Write(Page(3));
  // Someone else drew on the terminal.
  f.terminal.Play("\x1b[5;5Hgarbage\x1b[1;20r\x1b[44m");
  f.state.Forget();
  f.Write(Page(3));
  EXPECT_TRUE(Shows(f.terminal, Page(3)));
  f.Write(Page(4));
  EXPECT_TRUE(Shows(f.terminal, Page(4)));
}

}  // namespace
}  // namespace tildoc::terminal
