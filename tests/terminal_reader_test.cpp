// The terminal reader's conveniences: the pagers' keys and the notice shown
// while the terminal is too small.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc_keyboard.h"
#include "terminal/pager_keys.h"
#include "terminal/size_notice.h"
#include "text/binary.h"

namespace tildoc::terminal {
namespace {

using bios::Key;

constexpr bios::CursorPosition waiting_for_a_command{24, 79};

std::string Name(Key key) {
  return text::HexDigits(key.ascii, 2) + "/" + text::HexDigits(key.scan, 2);
}

struct PagerCase {
  const char* typed;   // key script name of the key typed
  const char* viewer;  // what the viewer gets while it waits for a command
};

void PrintTo(const PagerCase& c, std::ostream* out) { *out << c.typed << " -> " << c.viewer; }

class PagerKeys : public testing::TestWithParam<PagerCase> {};

TEST_P(PagerKeys, StandForTheViewersKeysWhileItWaitsForACommand) {
  const Key typed = *keyboard::KeyByName(GetParam().typed);
  const Key viewer = *keyboard::KeyByName(GetParam().viewer);
  EXPECT_EQ(Name(TranslatePagerKey(typed, waiting_for_a_command)), Name(viewer));
}

INSTANTIATE_TEST_SUITE_P(
    Pagers, PagerKeys,
    testing::Values(PagerCase{"q", "Esc"}, PagerCase{"/", "F"}, PagerCase{"n", "C"},
                    PagerCase{"Space", "PgDn"}, PagerCase{"b", "PgUp"}, PagerCase{"g", "Home"},
                    PagerCase{"G", "End"}, PagerCase{"j", "Down"}, PagerCase{"k", "Up"},
                    // Everything else is left alone: the viewer's own letters,
                    // the capitals of the pager keys that are viewer keys, and
                    // modifiers with a pager key.
                    PagerCase{"N", "N"}, PagerCase{"Q", "Q"}, PagerCase{"B", "B"},
                    PagerCase{"J", "J"}, PagerCase{"F", "F"}, PagerCase{"s", "s"},
                    PagerCase{"Alt-q", "Alt-q"}, PagerCase{"Ctrl-n", "Ctrl-n"},
                    PagerCase{"Esc", "Esc"}, PagerCase{"Down", "Down"}));

TEST(PagerKeys, AreTheRealKeysInAPromptAWaitOrAutoScroll) {
  const Key q = *keyboard::KeyByName("q");
  const Key space = *keyboard::KeyByName("Space");
  // The find prompt's field, the go-to field, the write prompt's field, a
  // line being drawn (a document's wait, auto-scroll).
  for (const bios::CursorPosition at :
       {bios::CursorPosition{24, 15}, bios::CursorPosition{24, 19}, bios::CursorPosition{5, 9},
        bios::CursorPosition{12, 40}, bios::CursorPosition{23, 79}}) {
    EXPECT_EQ(Name(TranslatePagerKey(q, at)), Name(q)) << int{at.row} << ',' << int{at.column};
    EXPECT_EQ(Name(TranslatePagerKey(space, at)), Name(space));
  }
}

TEST(PagerKeys, TheHelpNamesEveryKeyThatIsTranslated) {
  size_t count = 0;
  for (const PagerKeyName& entry : PagerKeyNames()) {
    const std::optional<Key> typed = keyboard::KeyByName(entry.pager);
    ASSERT_TRUE(typed) << entry.pager;
    ASSERT_TRUE(keyboard::KeyByName(entry.viewer)) << entry.viewer;
    EXPECT_EQ(Name(*PagerKey(*typed)), Name(*keyboard::KeyByName(entry.viewer))) << entry.pager;
    ++count;
  }
  EXPECT_EQ(count, 9u);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(SizeNotice, NamesTheSizeNeededAndWhatIsMissing) {
  EXPECT_EQ(Joined(SizeNotice(24, 80, false)),
            "This document needs a terminal\n"
            "of at least 80 columns and 25 rows.\n"
            "This one has 80 columns and 24 rows.\n"
            "Make it 1 row taller to see the document.\n");
  EXPECT_EQ(Joined(SizeNotice(20, 60, false)),
            "This document needs a terminal\n"
            "of at least 80 columns and 25 rows.\n"
            "This one has 60 columns and 20 rows.\n"
            "Make it 20 columns wider and 5 rows taller to see the document.\n");
  EXPECT_EQ(SizeNotice(30, 79, false).back(), "Make it 1 column wider to see the document.");
}

TEST(SizeNotice, NamesTheResizeCommandWhereItIsInstalled) {
  EXPECT_EQ(SizeNotice(24, 80, true).back(),
            "In an xterm, leave with Esc and run: resize -s 25 80");
  // What is large enough already stays.
  EXPECT_EQ(SizeNotice(24, 132, true).back(),
            "In an xterm, leave with Esc and run: resize -s 25 132");
  EXPECT_EQ(SizeNotice(40, 70, true).back(),
            "In an xterm, leave with Esc and run: resize -s 40 80");
}

}  // namespace
}  // namespace tildoc::terminal
