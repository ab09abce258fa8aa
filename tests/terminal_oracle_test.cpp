// The frame writer against a real terminal emulator: after every frame of
// every scenario, on each terminal type and at two sizes, the emulator must
// show exactly the PC's screen; and the cases that once went wrong.
#include "terminal_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace tildoc::test {
namespace {

using terminal::CellStyle;
using terminal::TerminalFrame;

struct Size {
  int rows, columns;
};
constexpr Size oracle_sizes[] = {{25, 80}, {40, 100}};

// Every host run of a scenario is shown on every terminal type and size.
class OracleWatcher : public FrameWatcher {
 public:
  explicit OracleWatcher(const Scenario& scenario) : keys_(scenario.keys) {
    for (const std::string& type : OracleTerminalTypes()) {
      for (const Size& size : oracle_sizes) {
        try {
          Watched watched;
          watched.oracle = std::make_unique<TerminalOracle>(type, size.rows, size.columns);
          watched_.push_back(std::move(watched));
        } catch (const std::exception& error) {
          ADD_FAILURE() << error.what() << " (scripts/install-deps.sh installs ncurses-term)";
        }
      }
    }
  }

  void Frame(const pc::Pc& pc) override {
    for (Watched& watched : watched_) {
      if (watched.failed) continue;
      TerminalOracle& oracle = *watched.oracle;
      TerminalFrame frame = oracle.FrameOf(pc);
      if (watched.frames > 0 && frame.cells == watched.last.cells &&
          frame.cursor_row == watched.last.cursor_row &&
          frame.cursor_column == watched.last.cursor_column) {
        continue;
      }
      ++watched.frames;
      const std::string problems = oracle.Show(frame);
      if (!problems.empty()) {
        watched.failed = true;
        ADD_FAILURE() << "The terminal does not show the PC's screen: " << oracle.type() << " at "
                      << oracle.rows() << "x" << oracle.columns() << ", frame " << watched.frames
                      << " of the keys \"" << keys_ << "\":\n"
                      << problems;
      }
      watched.last = std::move(frame);
    }
  }

 private:
  struct Watched {
    std::unique_ptr<TerminalOracle> oracle;
    TerminalFrame last;
    int frames = 0;
    bool failed = false;
  };
  std::string keys_;
  std::vector<Watched> watched_;
};

std::unique_ptr<FrameWatcher> WatchWithOracles(const Scenario& scenario) {
  return std::make_unique<OracleWatcher>(scenario);
}

const bool scenarios_watched = (SetFrameWatchers(WatchWithOracles), true);

// A page of text between a title row and a footer, as the viewer draws one:
// the body's lines start at first_line.
// The colours are a PC's attributes in the terminal's colours.
TerminalFrame Page(const TerminalOracle& oracle, int first_line, const std::string& footer) {
  TerminalFrame frame(25, 80);
  const CellStyle title = terminal::ColourStyle(0x1F, oracle.depth());
  const CellStyle body = terminal::ColourStyle(0x07, oracle.depth());
  for (int column = 0; column < 80; ++column) {
    frame.at(0, column).style = title;
    frame.at(24, column).style = title;
  }
  const std::string heading = "The document's title";
  for (size_t i = 0; i < heading.size(); ++i) {
    frame.at(0, 2 + static_cast<int>(i)).glyph = static_cast<unsigned char>(heading[i]);
  }
  for (size_t i = 0; i < footer.size() && i < 80; ++i) {
    frame.at(24, static_cast<int>(i)).glyph = static_cast<unsigned char>(footer[i]);
  }
  for (int row = 3; row < 24; ++row) {
    const int line = first_line + row - 3;
    // Some lines blank, some long, some indented, as texts have them.
    std::string text;
    if (line % 7 != 3) {
      text = std::string(static_cast<size_t>(line % 5) * 4, ' ') + "line " + std::to_string(line) +
             (line % 3 == 0 ? std::string(60, '=') : " of the text");
    }
    for (size_t i = 0; i < text.size() && i < 80; ++i) {
      frame.at(row, static_cast<int>(i)).glyph = static_cast<unsigned char>(text[i]);
    }
    for (int column = 0; column < 80; ++column) frame.at(row, column).style = body;
  }
  frame.cursor_row = -1;
  frame.cursor_column = -1;
  return frame;
}

std::string Footer(int line) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "Row=%04d,Col=001", line + 1);
  return std::string(63, ' ') + text;
}

TEST(TerminalOracle, FindsAMoveThatCrossesAScrollRegionsMargin) {
  TerminalOracle oracle("xterm-256color", 25, 80);
  // Down from inside the region to the footer below it.
  EXPECT_NE(oracle.Feed("\x1b[4;24r\x1b[10;1H\x1b[20B"), "");
  // Up from inside the region to the title above it.
  EXPECT_NE(oracle.Feed("\x1b[10;1H\x1b[9A"), "");
  // Moves that stay inside it, or start outside on the side they go to.
  EXPECT_EQ(oracle.Feed("\x1b[10;1H\x1b[5B\x1b[2A\x1b[25;1H\x1b[A\x1b[r\x1b[10;1H\x1b[15B"), "");
}

TEST(TerminalOracle, FindsAnEraseInAStyleTerminalsFillApart) {
  struct Case {
    const char* type;
    const char* bytes;
    bool apart;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[7m\x1b[K", true},
      {"xterm-256color", "\x1b[4m\x1b[2J", true},
      {"xterm-256color", "\x1b[m\x1b[44m\x1b[K", false},  // bce: its background
      {"screen-256color", "\x1b[m\x1b[44m\x1b[K", true},  // no bce
      {"screen-256color", "\x1b[m\x1b[44m\x1b[2;10r\x1b[10;1H\n", true},
      {"screen-256color", "\x1b[m\x1b[44m\x1b[2;10r\x1b[9;1H\n", false},  // no scroll
      {"xterm-256color", "\x1b[m\x1b[7m\x1b[2;10r\x1b[2;1H\x1bM", true},
      {"xterm-256color", "\x1b[m\x1b[1;31m\x1b[K\x1b[3S", false},
  };
  for (const Case& c : cases) {
    TerminalOracle oracle(c.type, 25, 80);
    EXPECT_EQ(!oracle.Feed(c.bytes).empty(), c.apart) << c.type << " " << c.bytes + 1;
  }
}

// Styles no PC attribute gives, for the writer alone: a reversed colour
// whose blanks look like the next row's coloured background.
TEST(TerminalOracle, ReversedTextBeforeABlankTailOfItsColour) {
  for (const std::string& type : OracleTerminalTypes()) {
    TerminalOracle oracle(type, 25, 80);
    CellStyle reversed;
    reversed.foreground = 4;
    reversed.reverse = true;
    CellStyle blue;
    blue.background = 4;
    TerminalFrame frame(25, 80);
    for (int column = 0; column < 80; ++column) frame.at(5, column) = {U'x', reversed};
    ASSERT_EQ(oracle.Show(frame), "") << type;
    frame.at(5, 9).glyph = U'y';
    for (int column = 10; column < 80; ++column) frame.at(5, column) = {U' ', blue};
    EXPECT_EQ(oracle.Show(frame), "") << type;
    // The same through a scroll that brings the blue rows in.
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 80; ++column) frame.at(row, column) = frame.at(row + 1, column);
    }
    for (int column = 0; column < 80; ++column) frame.at(24, column) = {U' ', blue};
    frame.at(3, 0) = {U'z', reversed};
    EXPECT_EQ(oracle.Show(frame), "") << type;
  }
}

TEST(TerminalOracle, FindsACellOrCursorThatDiffers) {
  TerminalOracle oracle("xterm-256color", 25, 80);
  const TerminalFrame page = Page(oracle, 0, Footer(0));
  EXPECT_EQ(oracle.Show(page), "");
  TerminalFrame other = page;
  other.at(10, 10).glyph = U'#';
  EXPECT_NE(oracle.Compare(other), "");
  other = page;
  other.at(24, 70).style.background = 2;
  ASSERT_NE(page.at(24, 70).style.background, 2);
  EXPECT_NE(oracle.Compare(other), "");
  other = page;
  other.cursor_row = 5;
  other.cursor_column = 7;
  EXPECT_NE(oracle.Compare(other), "");
  // A blank is only its background: its foreground does not show.
  other = page;
  other.at(20, 79).style.foreground = 3;
  EXPECT_EQ(oracle.Compare(other), "");
}

// Every distance of scroll both ways, with the footer's position changed in
// the same frame, on every terminal type and size.
TEST(TerminalOracle, EveryScrollOfThePageWithItsFooter) {
  for (const std::string& type : OracleTerminalTypes()) {
    for (const Size& size : oracle_sizes) {
      TerminalOracle oracle(type, size.rows, size.columns);
      int top = 40;
      ASSERT_EQ(oracle.Show(Page(oracle, top, Footer(top))), "") << type;
      for (int distance = 1; distance <= 24; ++distance) {
        for (int direction : {1, -1}) {
          top += direction * distance;
          EXPECT_EQ(oracle.Show(Page(oracle, top, Footer(top))), "")
              << type << " at " << size.rows << "x" << size.columns << ", a scroll by "
              << direction * distance;
        }
      }
    }
  }
}

// What the viewer shows after a resize: all of the frame again.
TEST(TerminalOracle, AFrameAfterAResize) {
  for (const std::string& type : OracleTerminalTypes()) {
    TerminalOracle oracle(type, 25, 80);
    ASSERT_EQ(oracle.Show(Page(oracle, 3, Footer(3))), "") << type;
    oracle.Resize(30, 90);
    EXPECT_EQ(oracle.Show(Page(oracle, 4, Footer(4))), "") << type;
    oracle.Resize(25, 80);
    EXPECT_EQ(oracle.Show(Page(oracle, 5, Footer(5))), "") << type;
  }
}

}  // namespace
}  // namespace tildoc::test
