// The field editor, driven through the go-to prompt (four cells from row 24,
// column 19) and the find prompt (63 cells from row 24, column 15).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/image/layout.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

// Runs key scripts against a prompt and checks what they leave behind, both in the field's bytes
// in memory and on the prompt row. A test passes its keys to Edit, which starts a fresh run and
// returns its end state, so a test that needs two moments makes two runs. FieldCells then reads
// the stored text, while Shown and Attributes read the characters and colours on screen. The
// colours matter because a repaint draws text in 70h and a typed character is written in 71h, so
// they tell whether a key redrew the field or touched one cell. The table-driven suites append the
// keys or codes of each case to a common start where they share one.
constexpr int line_column = 19;
constexpr int search_column = 15;

// Text followed by NULs up to the field's capacity.
std::string Padded(FieldArea field, const std::string& text) {
  // Comparing all the cells, not just the text, also catches bytes left behind after it. For the
  // search field "ab" becomes two letters and 61 NULs.
  std::string cells = text;
  cells.resize(field.capacity, '\0');
  return cells;
}

// The field given here is only the one filled before the start; the first key, N or F, chooses the
// prompt that opens. A test that presets search_field must therefore also send F.
RunResult Edit(const std::string& keys, FieldArea preset_field = layout::line_field,
               const std::string& preset = "") {
  return View(NumberedLines(40), keys, Preset(preset_field, preset));
}

// The field's cells on screen: characters and attributes from its first column.
std::string Shown(const RunResult& screen, int column, int count) {
  // FullRow keeps the trailing blanks that comparisons such as "13  " need. A NUL cell of the
  // field appears as a space here, so only FieldCells can tell an empty cell from a stored space.
  return screen.FullRow(24).substr(static_cast<size_t>(column), static_cast<size_t>(count));
}
// Gives one letter per cell. A blank and a typed character both give b, so a test that must tell
// them apart checks Shown as well. No expected string holds "?", so an unexpected attribute fails
// the comparison.
std::string Attributes(const RunResult& screen, int column, int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i) {
    attributes += screen.Attribute(24, column + i) == 0x70   ? 'T'  // drawn text
                  : screen.Attribute(24, column + i) == 0x71 ? 'b'  // blank or typed
                                                             : '?';
  }
  return attributes;
}

TEST(FieldEditor, OpensWithThePreviousTextInBlackWithTheCaretOnTheFirstCell) {
  RunResult screen = Edit("F", layout::search_field, "hello");
  EXPECT_EQ(Shown(screen, search_column, 6), "hello ");
  EXPECT_EQ(Attributes(screen, search_column, 63), "TTTTT" + std::string(58, 'b'));
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, search_column);
}

TEST(FieldEditor, OverwriteReplacesFromTheFirstCharacterAndKeepsTheRest) {
  // The caret opens on cell 0, so "a" and "b" replace "h" and "e", and "llo" stays as the opening
  // paint drew it.
  RunResult screen = Edit("F \"ab\"", layout::search_field, "hello");
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, "abllo"));
  EXPECT_EQ(Shown(screen, search_column, 5), "abllo");
  // Typed characters show in blue; overwrite writes only their own cells.
  EXPECT_EQ(Attributes(screen, search_column, 6), "bbTTTb");
  EXPECT_EQ(screen.cursor_column, search_column + 2);
}

TEST(FieldEditor, InsertShiftsTheTextAndRepaintsItBeforeStoringTheCharacter) {
  // The "a" moves "hello" one cell right and the caret to cell 1; the "b" then moves "hello" once
  // more, which leaves "a" in cell 0 and "b" in cell 1.
  RunResult screen = Edit("F Ins \"ab\"", layout::search_field, "hello");
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, "abhello"));
  EXPECT_EQ(Shown(screen, search_column, 7), "abhello");
  // The repaint before "b" drew "a" in black; "b" itself was written as typed.
  EXPECT_EQ(Attributes(screen, search_column, 8), "TbTTTTTb");
  EXPECT_EQ(screen.cursor_column, search_column + 2);
  EXPECT_EQ(screen.Byte(layout::insert_mode.offset), 1);
}

TEST(FieldEditor, InsertIntoAFullFieldPushesTheLastCharacterOut) {
  RunResult screen = Edit("N Ins \"9\"", layout::line_field, "1234");
  EXPECT_EQ(FieldCells(screen, layout::line_field), "9123");
  EXPECT_EQ(Shown(screen, line_column, 4), "9123");
  EXPECT_EQ(Attributes(screen, line_column, 4), "bTTT");
  // The "4" pushed out of the last cell must be dropped, not moved into the byte behind the four
  // cells, which has to stay NUL.
  EXPECT_EQ(screen.Byte(layout::line_field.end() - 1), 0);  // the spare byte
}

TEST(FieldEditor, InsTwiceIsOverwriteAgainAndDrawsNothing) {
  RunResult screen = Edit("F \"ab\" Ins Ins \"c\"", layout::search_field, "hello");
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, "abclo"));
  // Had either Ins repainted the field, the typed "ab" would have turned from b to T.
  EXPECT_EQ(Attributes(screen, search_column, 5), "bbbTT");
  EXPECT_EQ(screen.Byte(layout::insert_mode.offset), 0);
}

struct RepaintCase {
  const char* name;
  const char* keys;
  // Holds embedded NULs, so it is read with an explicit length of 4; each literal must supply at
  // least four bytes.
  const char* cells;       // the four cells of line_field after the keys
  const char* shown;       // the four cells on screen
  const char* attributes;  // T: 70h, b: 71h
  int caret;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const RepaintCase& c, std::ostream* out) { *out << c.name; }

class Repaint : public ::testing::TestWithParam<RepaintCase> {};

// Each of these keys repaints: the whole text shows in black afterwards.
TEST_P(Repaint, ShowsTheWholeTextInBlack) {
  const RepaintCase& c = GetParam();
  RunResult screen = Edit(c.keys);
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string(c.cells, 4));
  EXPECT_EQ(Shown(screen, line_column, 4), c.shown);
  // A character typed as the last key is written after the repaint and so stays b, as in the cases
  // that end with "3" or "9".
  EXPECT_EQ(Attributes(screen, line_column, 4), c.attributes);
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, line_column + c.caret);
}

// In DelAtTheCaret two Lefts bring the caret from 3 to 1, where Del removes the "2" and leaves
// "13". Home and End clear the cells but not the caret, so the "3" typed after Home lands in cell
// 2 behind two NULs. Its literal is split because "\03" would be read as a single octal escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, Repaint,
    ::testing::Values(
        RepaintCase{"DelAtTheCaret", "N \"123\" Left Left Del", "13\0\0", "13  ", "TTbb", 1},
        RepaintCase{"DelOnTheLastCell", "N \"1234\" Left Del", "123\0", "123 ", "TTTb", 3},
        RepaintCase{"BackspaceDeletesLeftOfTheCaret", "N \"123\" Left Backspace", "13\0\0", "13  ",
                    "TTbb", 1},
        RepaintCase{"BackspaceAtTheEnd", "N \"12\" Backspace", "1\0\0\0", "1   ", "Tbbb", 1},
        RepaintCase{"HomeEmptiesTheFieldAndKeepsTheCaret", "N \"12\" Home", "\0\0\0\0", "    ",
                    "bbbb", 2},
        RepaintCase{"EndEmptiesTheFieldAndKeepsTheCaret", "N \"123\" Left End", "\0\0\0\0", "    ",
                    "bbbb", 2},
        RepaintCase{"TypingAfterHomeStartsAtTheCaret", "N \"12\" Home \"3\"",
                    "\0\0"
                    "3\0",
                    "  3 ", "bbbb", 3},
        RepaintCase{"InsertRepaints", "N \"12\" Left Ins \"9\"", "192\0", "192 ", "TbTb", 2}),
    [](const ::testing::TestParamInfo<RepaintCase>& c) { return c.param.name; });

struct CapacityCase {
  const char* name;
  const char* keys;  // after "1234" typed into the four cells
  const char* cells;
  const char* attributes;
  // 4 is the position just after the last cell, where the caret rests once the field is full.
  int caret;
};
void PrintTo(const CapacityCase& c, std::ostream* out) { *out << c.name; }

class AtCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(AtCapacity, TypingAndRightAreIgnoredLeftBackspaceAndDelWork) {
  const CapacityCase& c = GetParam();
  RunResult screen = Edit(std::string("N \"1234\" ") + c.keys);
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string(c.cells, 4));
  EXPECT_EQ(Attributes(screen, line_column, 4), c.attributes);
  EXPECT_EQ(screen.cursor_column, line_column + c.caret);
}

// Colours separate the keys that leave the cells alike. Typing, Right and Left leave "1234" in
// blue, while Del at position 4 finds nothing to delete yet still repaints, giving TTTT. Backspace
// deletes the "4" to the left of the caret and repaints the other three.
INSTANTIATE_TEST_SUITE_P(
    Keys, AtCapacity,
    ::testing::Values(CapacityCase{"Nothing", "", "1234", "bbbb", 4},
                      CapacityCase{"TypingIgnored", "\"5\"", "1234", "bbbb", 4},
                      CapacityCase{"RightIgnored", "Right", "1234", "bbbb", 4},
                      CapacityCase{"LeftMoves", "Left", "1234", "bbbb", 3},
                      CapacityCase{"BackspaceDeletes", "Backspace", "123\0", "TTTb", 3},
                      CapacityCase{"DelRepaintsAndChangesNothing", "Del", "1234", "TTTT", 4}),
    [](const ::testing::TestParamInfo<CapacityCase>& c) { return c.param.name; });

struct SpacesCase {
  const char* name;
  const char* keys;
  const char* text;  // the search field's cells up to the first NUL
  int caret;
};
void PrintTo(const SpacesCase& c, std::ostream* out) { *out << c.name; }

class Spaces : public ::testing::TestWithParam<SpacesCase> {};

TEST_P(Spaces, RightLeavesSpacesAndLeftTakesThemBack) {
  const SpacesCase& c = GetParam();
  RunResult screen = Edit(c.keys);
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, c.text));
  EXPECT_EQ(screen.cursor_column, search_column + c.caret);
}

// Right on an empty cell stores a space there, and on text it only moves. Left clears a space only
// when it leaves an empty cell: after "ab" and three Rights the caret is at 5, and one Left clears
// cell 4. In "a b" the second Left leaves the cell holding "b", so the space stays. A typed space
// is the same byte as one left by Right and is taken back alike.
INSTANTIATE_TEST_SUITE_P(
    Keys, Spaces,
    ::testing::Values(
        SpacesCase{"RightJoinsLaterTextThroughSpaces", "F \"ab\" Right Right \"c\"", "ab  c", 5},
        SpacesCase{"RightOverTextChangesNothing", "F \"abc\" Left Left Left Right Right", "abc", 2},
        SpacesCase{"LeftTakesBackOneSpacePerStep", "F \"ab\" Right Right Right Left", "ab  ", 4},
        SpacesCase{"LeftTakesBackAllSpaces", "F \"ab\" Right Right Left Left", "ab", 2},
        SpacesCase{"LeftRemovesASpaceTypedAtTheEnd", "F \"ab \" Left", "ab", 2},
        SpacesCase{"LeftFromACellInUseKeepsTheSpace", "F \"a b\" Left Left", "a b", 1},
        SpacesCase{"LeftKeepsSpacesBeforeText", "F \"a b\" Left Left Left", "a b", 0},
        SpacesCase{"LeftAtTheFirstCellIsIgnored", "F Left \"x\"", "x", 1},
        SpacesCase{"BackspaceAtTheFirstCellIsIgnored", "F \"x\" Left Backspace", "x", 0}),
    [](const ::testing::TestParamInfo<SpacesCase>& c) { return c.param.name; });

TEST(FieldEditor, LeftFromThePositionAfterTheLastCellTakesBackASpace) {
  // Two Rights fill cells 2 and 3 with spaces and put the caret at 4, past the last cell. The
  // second run shows that Left works from there too, clearing both cells again.
  RunResult screen = Edit("N \"12\" Right Right");
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string("12  ", 4));
  RunResult back = Edit("N \"12\" Right Right Left Left");
  EXPECT_EQ(FieldCells(back, layout::line_field), std::string("12\0\0", 4));
  EXPECT_EQ(back.cursor_column, line_column + 2);
}

struct KeyCase {
  const char* name;
  const char* key;
  const char* text;  // after "a", the key, then "b"
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class Typed : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Typed, StoresCodesFrom1CUp) {
  const KeyCase& c = GetParam();
  // The letters on both sides show what became of the key: "ab" means it was ignored, and a byte
  // between them means it was stored at the caret without disturbing the next character.
  RunResult screen = Edit(std::string("F \"a\" ") + c.key + " \"b\"");
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, c.text));
  EXPECT_EQ(screen.Byte(layout::direct_video.offset), 0);
}

// In "key:80:00" the character code comes first, then the scan code, both in hex. Codes 80h and
// FFh must be compared as unsigned, since as signed bytes they would fall below 1Ch. Code 1Bh
// leaves the field empty, and the "b" after it is not stored there. The literals are split before
// "b" because it is a hex digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, Typed,
    ::testing::Values(KeyCase{"Tab", "Tab", "ab"}, KeyCase{"CtrlA", "key:01:1E", "ab"},
                      KeyCase{"LineFeed", "Ctrl-Enter", "ab"}, KeyCase{"Code1B", "key:1B:00", ""},
                      KeyCase{"Up", "Up", "ab"}, KeyCase{"Down", "Down", "ab"},
                      KeyCase{"PgUp", "PgUp", "ab"}, KeyCase{"PgDn", "PgDn", "ab"},
                      KeyCase{"F1", "F1", "ab"}, KeyCase{"F10", "F10", "ab"},
                      KeyCase{"AltS", "Alt-S", "ab"},
                      KeyCase{"Code80", "key:80:00",
                              "a\x80"
                              "b"},
                      KeyCase{"CodeFF", "key:FF:00",
                              "a\xFF"
                              "b"},
                      KeyCase{"AccentedLetter", "key:82:00",
                              "a\x82"
                              "b"},
                      KeyCase{"Code1C", "key:1C:00",
                              "a\x1C"
                              "b"},
                      KeyCase{"Code1F", "key:1F:00",
                              "a\x1F"
                              "b"},
                      KeyCase{"Code7F", "Ctrl-Backspace",
                              "a\x7F"
                              "b"},
                      KeyCase{"UpperS", "S", "aSb"}, KeyCase{"LowerS", "s", "asb"},
                      KeyCase{"Tilde", "~", "a~b"}),
    [](const ::testing::TestParamInfo<KeyCase>& c) { return c.param.name; });

TEST(FieldEditor, ControlGlyphsShowAsTyped) {
  // The second key has the scan code of Backspace, 0Eh, but its character code 7Fh makes it text.
  RunResult screen = Edit("F key:1C:00 key:7F:0E");
  EXPECT_EQ(screen.Character(24, search_column), 0x1C);
  EXPECT_EQ(screen.Character(24, search_column + 1), 0x7F);
  EXPECT_EQ(screen.Attribute(24, search_column), 0x71);
}

struct KeypadCase {
  const char* name;
  const char* keys;
  const char* cells;  // line_field
};
void PrintTo(const KeypadCase& c, std::ostream* out) { *out << c.name; }

class Keypad : public ::testing::TestWithParam<KeypadCase> {};

// With Num Lock on the keypad's editing keys carry a digit too; the scan code decides.
TEST_P(Keypad, EditsByScanCode) {
  const KeypadCase& c = GetParam();
  RunResult screen = Edit(c.keys);
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string(c.cells, 4));
}

// Kp7, Kp1, Kp4, Kp6, Kp0 and KpDot edit and store no character of their own, while Kp8, Kp5, Kp2,
// Kp9 and Kp3 type their digits. In Kp4IsLeft the caret goes from 2 to 1, so "9" replaces the "2"
// and gives "19".
INSTANTIATE_TEST_SUITE_P(
    Keys, Keypad,
    ::testing::Values(KeypadCase{"Kp7IsHome", "N \"12\" Kp7", "\0\0\0\0"},
                      KeypadCase{"Kp1IsEnd", "N \"12\" Kp1", "\0\0\0\0"},
                      KeypadCase{"Kp4IsLeft", "N \"12\" Kp4 \"9\"", "19\0\0"},
                      KeypadCase{"Kp6IsRight", "N \"1\" Kp6 \"9\"", "1 9\0"},
                      KeypadCase{"Kp0IsIns", "N \"12\" Left Left Kp0 \"9\"", "912\0"},
                      KeypadCase{"KpDotIsDel", "N \"12\" Left Left KpDot", "2\0\0\0"},
                      KeypadCase{"DigitsTyped", "N Kp8 Kp5 Kp2 Kp9", "8529"},
                      KeypadCase{"ThreeTyped", "N Kp3", "3\0\0\0"}),
    [](const ::testing::TestParamInfo<KeypadCase>& c) { return c.param.name; });

TEST(FieldEditor, EscEmptiesTheFieldAndTheNextPromptStartsEmpty) {
  RunResult screen = Edit("N \"12\" Esc N");
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string(4, '\0'));
  EXPECT_EQ(Attributes(screen, line_column, 4), "bbbb");
  EXPECT_EQ(Shown(screen, line_column, 4), "    ");
}

TEST(FieldEditor, EscDoesNotRepaintTheField) {
  // The prompt row gives way to the footer, and the view stays.
  RunResult screen = Edit("F \"Line 5\" Esc");
  EXPECT_EQ(FieldCells(screen, layout::search_field), std::string(63, '\0'));
  EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=");
  EXPECT_EQ(screen.Row(1), "Line 1");
}

TEST(FieldEditor, EnterKeepsTheTextForTheNextPrompt) {
  // The second prompt draws the kept "12" afresh, hence T rather than b, and puts the caret back
  // on the first cell, where typing would overwrite the "1".
  RunResult screen = Edit("N \"12\" Enter N");
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string("12\0\0", 4));
  EXPECT_EQ(Shown(screen, line_column, 4), "12  ");
  EXPECT_EQ(Attributes(screen, line_column, 4), "TTbb");
  EXPECT_EQ(screen.cursor_column, line_column);
}

TEST(FieldEditor, InsertModeHoldsAcrossPromptsAndFields) {
  // Ins is pressed in the go-to prompt and must survive its Esc. In overwrite mode the "a" would
  // give "ay" instead of "axy".
  RunResult screen = Edit("N Ins Esc F \"a\"", layout::search_field, "xy");
  EXPECT_EQ(FieldCells(screen, layout::search_field), Padded(layout::search_field, "axy"));
  EXPECT_EQ(screen.Byte(layout::insert_mode.offset), 1);
}

TEST(FieldEditor, PaintStopsAtACarriageReturn) {
  // The return and the "cd" behind it are in the field's cells, but painting ends at the return
  // and the rest of the prompt's cells stay blank.
  RunResult screen = Edit("F", layout::search_field, "ab\rcd");
  EXPECT_EQ(Shown(screen, search_column, 5), "ab   ");
  EXPECT_EQ(Attributes(screen, search_column, 5), "TTbbb");
}

}  // namespace
}  // namespace tildoc::test
