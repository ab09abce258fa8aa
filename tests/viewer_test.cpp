// The first page, the frame rows, the video modes, both output paths and the
// keys of the main loop.
#include <gtest/gtest.h>

#include "core/image/layout.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

// The scenario's settings for a video mode.
Scenario InMode(uint8_t mode) {
  // Everything but the mode keeps the scenario's defaults, so a test that uses this differs from a
  // plain View in the video mode alone.
  Scenario settings;
  settings.mode = mode;
  return settings;
}

TEST(FirstPage, ShowsTitleTwentyThreeLinesAndFooter) {
  RunResult screen = View(NumberedLines(30), "");
  EXPECT_EQ(screen.Row(0), std::string(38, ' ') + "Test");
  for (int column = 0; column < 80; ++column) EXPECT_EQ(screen.Attribute(0, column), 0x70);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(screen.Row(row), "Line " + std::to_string(row));
    EXPECT_EQ(screen.Attribute(row, 0), 0x1F);
    EXPECT_EQ(screen.Attribute(row, 79), 0x1F);
  }
  // FullRow compares all 80 cells, trailing blanks included, while Row drops them. The position
  // with its closing blank takes 17 cells, which leaves 63 for footer_help.
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
  EXPECT_EQ(screen.Attribute(24, 0), 0x70);
  // No exit code means that the key script ran out while the viewer was still running; after Esc
  // the code is 0.
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

TEST(FirstPage, ShortDocumentLeavesTheRestOfTheWindowEmpty) {
  RunResult screen = View("only line\n", "");
  EXPECT_EQ(screen.Row(1), "only line");
  EXPECT_EQ(screen.Row(2), "");
  // The attribute of a row without text shows that the window was cleared in the text colour and
  // not merely left alone.
  EXPECT_EQ(screen.Attribute(2, 0), 0x1F);
}

TEST(FirstPage, EmptyDocumentShowsAnEmptyWindow) {
  RunResult screen = View("", "");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.Row(row), "");
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

// One Right moves the view by 20 columns. With 100 characters that is just enough to bring the
// last one to the right edge, so the row is still full, and the first column shown is 20 + 1 = 21.
TEST(FirstPage, LongLineShowsEightyColumnsAndRightShowsTheRest) {
  std::string line;
  for (int i = 0; i < 100; ++i) line.push_back(static_cast<char>('0' + i % 10));
  RunResult first = View(line + "\n", "");
  EXPECT_EQ(first.Row(1), line.substr(0, 80));
  RunResult right = View(line + "\n", "Right");
  EXPECT_EQ(right.Row(1), line.substr(20, 80));
  EXPECT_EQ(right.Position(), "Row=0001,Col=021");
}

TEST(FirstPage, NulBytesOfTheTitleShowAsBlanks) {
  RunResult screen = View("x\n", "");
  // The cell itself holds character 0. Row turns such cells into blanks, which is why the title
  // row of the first test can be compared with 38 spaces.
  EXPECT_EQ(screen.Character(0, 0), 0);
  EXPECT_EQ(screen.Attribute(0, 0), 0x70);
}

// The last two fields are the words the program must have stored in its own data for the mode: the
// segment of the text memory and the port of the adapter's status register. Monochrome mode 7 has
// its own pair.
struct ModeCase {
  uint8_t mode;
  uint16_t video_segment;
  uint16_t status_port;
};

// GoogleTest finds this function through the argument's type when it reports a case. The
// conversion to int prints the mode as a number, since a uint8_t would come out as a character.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << "mode " << int{c.mode}; }

class TextModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TextModes, DrawTheFirstPageThroughBothPaths) {
  const ModeCase& mode = GetParam();
  for (const char* keys : {"", "S PgDn PgUp"}) {
    RunResult screen = View(NumberedLines(40), keys, InMode(mode.mode));
    EXPECT_EQ(screen.Row(1), "Line 1") << keys;
    EXPECT_EQ(screen.Row(23), "Line 23") << keys;
    EXPECT_EQ(screen.Position(), "Row=0001,Col=001") << keys;
    EXPECT_EQ(screen.Word(layout::video_segment.offset), mode.video_segment);
    EXPECT_EQ(screen.Word(layout::status_port.offset), mode.status_port);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TextModes,
                         ::testing::Values(ModeCase{2, 0xB800, 0x3DA}, ModeCase{3, 0xB800, 0x3DA},
                                           ModeCase{7, 0xB000, 0x3BA}));

class WrongModes : public ::testing::TestWithParam<uint8_t> {};

// The Down in the script must have no effect: the program ends with exit code 0 after its message
// and one bell, and the empty row 24 shows that no footer was drawn.
TEST_P(WrongModes, PrintTheMessageAndDrawNothing) {
  RunResult screen = View(NumberedLines(5), "Down", InMode(GetParam()));
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(screen.Row(0), "Wrong video mode, cannot display text");
  EXPECT_EQ(screen.Attribute(0, 0), 0x07);
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.Row(24), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, WrongModes, ::testing::Values(0, 1, 4, 5, 6, 8, 0x13));

TEST(OutputPath, DirectPathGivesTheSameScreen) {
  std::string document = NumberedLines(60);
  RunResult bios = View(document, "PgDn Down Down");
  // The three switches, in either case of the letter, go to the direct path, back to the BIOS and
  // to the direct path again. Both runs make the same moves, so their screens can be compared cell
  // by cell.
  RunResult direct = View(document, "S PgDn s S Down Down");
  EXPECT_EQ(direct.characters, bios.characters);
  EXPECT_EQ(direct.attributes, bios.attributes);
  EXPECT_EQ(direct.Byte(layout::direct_video.offset), 1);
  EXPECT_EQ(bios.Byte(layout::direct_video.offset), 0);
}

TEST(OutputPath, SwitchingRedrawsNothing) {
  // A key the table does not know leaves the screen as it is; so does S.
  RunResult before = View(NumberedLines(60), "Down");
  RunResult after = View(NumberedLines(60), "Down S");
  EXPECT_EQ(after.characters, before.characters);
  // The flag proves that S was taken; without this check a key that was simply ignored would pass
  // too.
  EXPECT_EQ(after.Byte(layout::direct_video.offset), 1);
}

struct KeyCase {
  const char* name;
  int lines;
  const char* keys;
  const char* top_row;  // the text in row 1 afterwards
  const char* position;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class Keys : public ::testing::TestWithParam<KeyCase> {};

// The row text and the footer's position are checked together, because the position is worked out
// from the view and could be wrong while the right lines are shown, or the other way round.
TEST_P(Keys, MoveTheView) {
  const KeyCase& key = GetParam();
  RunResult screen = View(NumberedLines(key.lines), key.keys);
  EXPECT_EQ(screen.Row(1), key.top_row);
  EXPECT_EQ(screen.Position(), key.position);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"PgDn", 100, "PgDn", "Line 24", "Row=0024,Col=001"},
        KeyCase{"PgDnTwice", 100, "PgDn PgDn", "Line 47", "Row=0047,Col=001"},
        KeyCase{"PgDnClampedAtTheEnd", 30, "PgDn", "Line 8", "Row=0008,Col=001"},
        KeyCase{"PgUp", 100, "PgDn PgDn PgUp", "Line 24", "Row=0024,Col=001"},
        KeyCase{"PgUpClampedAtTheTop", 100, "Down Down PgUp", "Line 1", "Row=0001,Col=001"},
        KeyCase{"PgUpAtTheTop", 100, "PgUp", "Line 1", "Row=0001,Col=001"},
        KeyCase{"Down", 100, "Down Down", "Line 3", "Row=0003,Col=001"},
        KeyCase{"DownOnTheLastPage", 30, "End Down", "Line 8", "Row=0008,Col=001"},
        KeyCase{"Up", 100, "Down Down Up", "Line 2", "Row=0002,Col=001"},
        KeyCase{"UpAtTheTop", 100, "Up", "Line 1", "Row=0001,Col=001"},
        KeyCase{"End", 100, "End", "Line 78", "Row=0078,Col=001"},
        KeyCase{"EndWithFewLines", 23, "End", "Line 1", "Row=0001,Col=001"},
        KeyCase{"PgDnWithFewLines", 23, "PgDn", "Line 1", "Row=0001,Col=001"},
        KeyCase{"Home", 100, "PgDn Right Home", "Line 1", "Row=0001,Col=001"},
        KeyCase{"EndResetsColumn", 100, "Right End", "Line 78", "Row=0078,Col=001"},
        KeyCase{"LeftAtZero", 100, "Left", "Line 1", "Row=0001,Col=001"},
        KeyCase{"RightThenLeft", 100, "Right Right Left", "", "Row=0001,Col=021"},
        KeyCase{"KeypadKeysActAsCursorKeys", 100, "Kp3 Kp2 Kp8 Kp2", "Line 25", "Row=0025,Col=001"},
        KeyCase{"ShiftF1AndF11AreIgnored", 100, "Shift-F1 F11 F12 key:41:1E Tab Down", "Line 2",
                "Row=0002,Col=001"}),
    [](const ::testing::TestParamInfo<KeyCase>& key_case) { return key_case.param.name; });

TEST(Keys, RightStopsAtTenTwenty) {
  std::string keys;
  // At 20 columns a key, 51 presses reach 1020; the 52nd would give 1040 and must change nothing.
  for (int i = 0; i < 52; ++i) keys += "Right ";
  RunResult screen = View(NumberedLines(3), keys);
  EXPECT_EQ(screen.Word(layout::column_offset.offset), 1020);
  // 1021 shows its last three digits.
  EXPECT_EQ(screen.Position(), "Row=0001,Col=021");
}

TEST(Keys, RowShowsItsLastFourDigits) {
  std::string document;
  for (int i = 0; i < 10030; ++i) document += "\n";
  RunResult screen = View(document, "End");
  // Top counts from 0. The 10030 line ends make 10031 lines with the empty one after the last, so
  // the top is 10007, shown as 10008 without its first digit.
  EXPECT_EQ(Top(screen), 10031 - 24);
  EXPECT_EQ(screen.Position(), "Row=0008,Col=001");
}

TEST(Keys, LastPageShowsTheLastLineInRowTwentyThree) {
  RunResult screen = View(NumberedLines(50), "End Down Down");
  EXPECT_EQ(screen.Row(23), "Line 50");
  EXPECT_EQ(Top(screen), 51 - 24);
}

TEST(Quit, LeavesTheDocumentWithABlankFooter) {
  RunResult screen = View(NumberedLines(30), "Down Esc");
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(screen.Row(1), "Line 2");
  EXPECT_EQ(screen.Row(24), "");
  for (int column = 0; column < 80; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x17);
  EXPECT_EQ(screen.cursor_row, 23);
  EXPECT_EQ(screen.cursor_column, 0);
}

// Both scripts press Esc with the direct path selected. They differ in the path that was in use
// for the last drawing, and that decides where the cursor ends.
TEST(Quit, DirectPathLeavesTheCursorWhereTheBiosPutIt) {
  // The footer last drawn through the direct path: the BIOS cursor is at 23,0.
  RunResult direct = View(NumberedLines(30), "S Down Esc");
  EXPECT_EQ(direct.cursor_row, 23);
  EXPECT_EQ(direct.cursor_column, 0);
  // Last drawn through the BIOS before S: the cursor stays at 24,79.
  RunResult switched = View(NumberedLines(30), "Down S Esc");
  EXPECT_EQ(switched.cursor_row, 24);
  EXPECT_EQ(switched.cursor_column, 79);
}

TEST(Keys, UpAndPgUpAtTheTopRedrawNothing) {
  // The colour code takes effect while line 1 is drawn; only a redraw clears
  // the window in it.
  const std::string document = "one~4E\ntwo\n";
  for (const char* keys : {"Up", "PgUp", "Up PgUp Shift-F2"}) {
    RunResult screen = View(document, keys);
    EXPECT_EQ(screen.Attribute(2, 40), 0x1F) << keys;
  }
  // These keys redraw even when the view cannot move, as here with two lines. Row 2, column 40
  // lies beyond the text "two", so its attribute is the colour of the clearing: 0x1F on the first
  // drawing, 0x4E on a second.
  for (const char* keys : {"Left", "Home", "End", "PgDn"}) {
    RunResult screen = View(document, keys);
    EXPECT_EQ(screen.Attribute(2, 40), 0x4E) << keys;
  }
}

}  // namespace
}  // namespace tildoc::test
