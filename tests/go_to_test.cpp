// Go to line: the prompt over the footer, the accepted forms of the four
// cells, and where the view lands.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/image/layout.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

// Every number of the tables below has its own line.
const std::string& LongDocument() {
  static const std::string document = NumberedLines(1300);
  return document;
}

TEST(GoToPrompt, IsTeletypedOverTheFooterRowAndEditsTheLineField) {
  RunResult screen = View("text\n", "N", [](pc::Pc& machine) {
    machine.segment()[layout::footer_text.offset + 79] = '#';
  });
  EXPECT_EQ(screen.FullRow(24), "Enter line number:" + std::string(61, ' ') + "#");
  for (int column = 0; column < 19; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x70);
  for (int column = 19; column < 23; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x71);
  for (int column = 23; column < 80; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x70);
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 19);
}

struct FormCase {
  const char* name;
  const char* cells;  // the four cells: digits, spaces, NULs and other bytes
  int number;         // -1: rejected
};
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class Forms : public ::testing::TestWithParam<FormCase> {};

// The cells are put into the field before the start; N and Enter parse them.
// PgDn first moves the view to line 24, so a refusal is seen to keep it.
TEST_P(Forms, ParseTheFourCellsStrictly) {
  const FormCase& c = GetParam();
  std::string cells(c.cells, 4);
  RunResult screen = View(LongDocument(), "PgDn N Enter", Preset(layout::line_field, cells));
  int expected_top = c.number < 0 ? 23 : (c.number == 0 ? 0 : c.number - 1);
  EXPECT_EQ(Top(screen), expected_top);
  EXPECT_EQ(screen.Row(1), "Line " + std::to_string(expected_top + 1));
  // The field keeps its entry, accepted or not.
  EXPECT_EQ(FieldCells(screen, layout::line_field), cells);
  EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=");
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, Forms,
    ::testing::Values(FormCase{"D_N_x_x", "7\0xy", 7}, FormCase{"D_S_x_x", "7 2z", 7},
                      FormCase{"DD_N_x", "12\0q", 12}, FormCase{"DD_S_x", "12 9", 12},
                      FormCase{"DDD_N", "123\0", 123}, FormCase{"DDD_S", "123 ", 123},
                      FormCase{"DDDD", "1234", 1234}, FormCase{"S_D_N_x", " 8\0x", 8},
                      FormCase{"S_D_S_x", " 8 x", 8}, FormCase{"S_DD_N", " 45\0", 45},
                      FormCase{"S_DD_S", " 45 ", 45}, FormCase{"S_DDD", " 321", 321},
                      FormCase{"SS_D_N", "  9\0", 9}, FormCase{"SS_D_S", "  9 ", 9},
                      FormCase{"SS_DD", "  67", 67}, FormCase{"SSS_D", "   5", 5},
                      FormCase{"Zero", "0\0\0\0", 0}, FormCase{"One", "1\0\0\0", 1},
                      FormCase{"ZeroZero", "00\0\0", 0}, FormCase{"FourZeros", "0000", 0},
                      FormCase{"LeadingZeros", "0012", 12},
                      FormCase{"LeftoversAfterNul",
                               "3\0"
                               "9"
                               "9",
                               3}),
    [](const ::testing::TestParamInfo<FormCase>& c) { return c.param.name; });

INSTANTIATE_TEST_SUITE_P(Rejected, Forms,
                         ::testing::Values(FormCase{"DigitThenLetter", "7a\0\0", -1},
                                           FormCase{"LetterFirst", "a7\0\0", -1},
                                           FormCase{"SpaceThenLetter", " a\0\0", -1},
                                           FormCase{"FourSpaces", "    ", -1},
                                           FormCase{"SpaceThenNul",
                                                    " \0"
                                                    "5\0",
                                                    -1},
                                           FormCase{"ThreeSpacesThenNul", "   \0", -1},
                                           FormCase{"ThreeDigitsThenLetter", "123x", -1},
                                           FormCase{"DigitThenCarriageReturn", "7\r\0\0", -1},
                                           FormCase{"Minus", "-5\0\0", -1},
                                           FormCase{"Plus", "+5\0\0", -1},
                                           FormCase{"DigitsThenDot", "12.5", -1}),
                         [](const ::testing::TestParamInfo<FormCase>& c) { return c.param.name; });

struct TypedCase {
  const char* name;
  const char* typed;
  int top_line;  // 23: refused, the view stays after PgDn
};
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class TypedNumbers : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumbers, EntriesGoToTheirLine) {
  const TypedCase& c = GetParam();
  RunResult screen = View(LongDocument(), std::string("PgDn N \"") + c.typed + "\" Enter");
  EXPECT_EQ(Top(screen), c.top_line);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TypedNumbers,
    ::testing::Values(TypedCase{"Seven", "7", 6}, TypedCase{"OneSpace", " 7", 6},
                      TypedCase{"TwoSpaces", "  7", 6}, TypedCase{"ThreeSpaces", "   7", 6},
                      TypedCase{"SpaceEndsTheNumber", "1 2", 0},
                      TypedCase{"TwoDigitsSpaceLetter", "12 a", 11},
                      TypedCase{"ZeroIsLineOne", "0", 0}, TypedCase{"ZerosAreLineOne", "000", 0},
                      TypedCase{"One", "1", 0}, TypedCase{"DigitLetter", "1a", 23},
                      TypedCase{"Letter", "a", 23}, TypedCase{"SpaceLetter", " a", 23},
                      TypedCase{"FourSpaces", "    ", 23}),
    [](const ::testing::TestParamInfo<TypedCase>& c) { return c.param.name; });

TEST(GoTo, TheLineCountItselfIsAcceptedAndShowsAnEmptyPage) {
  // Thirty lines: line_count is 31, the last line 29.
  RunResult screen = View(NumberedLines(30), "N \"31\" Enter");
  EXPECT_EQ(screen.Word(layout::line_count.offset), 31);
  EXPECT_EQ(Top(screen), 30);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.Row(row), "") << row;
  EXPECT_EQ(screen.Position(), "Row=0031,Col=001");
}

TEST(GoTo, BeyondTheLineCountChangesNothing) {
  for (const char* number : {"32", "33", "999", "9999"}) {
    RunResult screen =
        View(NumberedLines(30), std::string("Down N \"5\" Enter N Home \"") + number + "\" Enter");
    EXPECT_EQ(Top(screen), 4) << number;
    EXPECT_EQ(screen.Row(1), "Line 5") << number;
  }
}

TEST(GoTo, ALineNearTheEndIsNotClamped) {
  RunResult screen = View(NumberedLines(30), "N \"28\" Enter");
  EXPECT_EQ(Top(screen), 27);
  EXPECT_EQ(screen.Row(1), "Line 28");
  EXPECT_EQ(screen.Row(3), "Line 30");
  EXPECT_EQ(screen.Row(4), "");
  EXPECT_EQ(screen.Position(), "Row=0028,Col=001");
}

TEST(GoTo, KeepsTheColumnOffset) {
  std::string document;
  for (int i = 1; i <= 30; ++i)
    document += std::string(20, '-') + "line " + std::to_string(i) + "\n";
  RunResult screen = View(document, "Right N \"12\" Enter");
  EXPECT_EQ(Top(screen), 11);
  EXPECT_EQ(screen.Word(layout::column_offset.offset), 20);
  EXPECT_EQ(screen.Row(1), "line 12");
  EXPECT_EQ(screen.Position(), "Row=0012,Col=021");
}

TEST(GoTo, EscAndAnEmptyFieldChangeNothing) {
  for (const char* keys : {"PgDn N \"5\" Esc", "PgDn N Enter", "PgDn N \"5\" Home Enter"}) {
    RunResult screen = View(LongDocument(), keys);
    EXPECT_EQ(Top(screen), 23) << keys;
    EXPECT_EQ(screen.Row(24).substr(0, 4), "Esc=") << keys;
  }
}

TEST(GoTo, KeypadDigitsTypeAndKeypadEditingKeysEdit) {
  // Kp2, Kp3, Kp5, Kp8 and Kp9 type; Kp4 is Left, so the 9 overwrites the 3.
  RunResult screen = View(LongDocument(), "N Kp2 Kp3 Kp4 Kp9 Enter");
  EXPECT_EQ(Top(screen), 28);
  RunResult more = View(LongDocument(), "N Kp5 Kp8 Enter");
  EXPECT_EQ(Top(more), 57);
  // Kp7 (Home) empties the field: nothing to go to.
  RunResult home = View(LongDocument(), "PgDn N \"12\" Kp7 Enter");
  EXPECT_EQ(Top(home), 23);
}

TEST(GoTo, TheNextPromptShowsTheLastNumberAndEnterGoesThereAgain) {
  RunResult shown = View(LongDocument(), "N \"12\" Enter PgDn N");
  EXPECT_EQ(shown.FullRow(24).substr(19, 4), "12  ");
  EXPECT_EQ(shown.Attribute(24, 19), 0x70);
  RunResult again = View(LongDocument(), "N \"12\" Enter PgDn N Enter");
  EXPECT_EQ(Top(again), 11);
}

TEST(GoTo, ARefusedEntryIsShownAgainAtTheNextPrompt) {
  RunResult screen = View(LongDocument(), "N \"1a\" Enter N");
  EXPECT_EQ(FieldCells(screen, layout::line_field), std::string("1a\0\0", 4));
  EXPECT_EQ(screen.FullRow(24).substr(19, 2), "1a");
  EXPECT_EQ(Top(screen), 0);
}

}  // namespace
}  // namespace tildoc::test
