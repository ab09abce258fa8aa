// The sample tour is the first document a new user sees, and the slides show
// a menu and a slide show made with live commands: both must build cleanly,
// and their keys must land where the text says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "file_text.h"
#include "scenario.h"

namespace tildoc::test {
namespace {

std::string SampleText(const char* name = "tour.txt") {
  return SourceText(std::string("samples/") + name);
}

TEST(Sample, BuildsWithoutWarnings) {
  for (const char* name : {"tour.txt", "slides.txt"}) {
    std::string text = SampleText(name);
    ASSERT_FALSE(text.empty()) << name;
    convert::BuildOptions options;
    convert::BuildResult result = convert::BuildExecutable(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
    EXPECT_TRUE(result.warnings.empty()) << name;
  }
}

TEST(Sample, MenuKeysReachTheirSections) {
  struct Entry {
    const char* key;
    const char* heading;
  };
  for (Entry entry : {Entry{"F1", "Colours"}, Entry{"F2", "Marks"}, Entry{"F3", "Long lines"},
                      Entry{"F4", "Slide shows and menus"}}) {
    Scenario scenario;
    scenario.document = SampleText();
    scenario.keys = entry.key;
    RunResult screen = RunScenario(scenario);
    EXPECT_EQ(screen.Row(1), entry.heading) << entry.key;
    EXPECT_EQ(screen.Row(0), std::string(31, ' ') + "A tour of tildoc") << entry.key;
  }
}

constexpr const char* slides_title = "                      Slides and a menu, made with tildoc";
constexpr const char* menu = "                         A menu that runs itself";
constexpr const char* menu_help = "F1 Menu  F2 Notes  F3 Slides  Esc Leave";
constexpr const char* slide_help = "Any key: next slide  Esc: leave";

struct SlidesCase {
  const char* keys;
  int row;               // a row that shows where the reader is
  const char* text;      // that row's text, from its start
  const char* help;      // the footer's help text
  const char* position;  // the footer's Row= and Col=, as drawn
};

// Every case runs on the host core and as the DOS program. A key that a "W"
// waits for comes a second after the key before, as a reader's would. While a
// slide waits, the footer still shows the place before the jump.
TEST(Sample, SlidesMenuLocksAndTheSlidesStayBehindTheirWalls) {
  for (const SlidesCase& c : {
           SlidesCase{"", 3, menu, menu_help, "Row=0001,Col=001"},
           // The menu locks the keys: PgDn and Down do nothing.
           SlidesCase{"PgDn Down", 3, menu, menu_help, "Row=0001,Col=001"},
           SlidesCase{"F2", 1, "Notes  (the keys are free again", menu_help, "Row=0024,Col=001"},
           SlidesCase{"F2 Down", 2, "  The menu's first line sets", menu_help, "Row=0025,Col=001"},
           // A wall ends the notes: the view stops with their last line in row 23.
           SlidesCase{"F2 Down Down", 17, "  Press F3 for the slides", menu_help,
                      "Row=0025,Col=001"},
           SlidesCase{"F3", 3, "   1/3   One document, one program", slide_help,
                      "Row=0001,Col=001"},
           SlidesCase{"F3 wait:20 Space", 3, "   2/3   Markup with a tilde", slide_help,
                      "Row=0050,Col=001"},
           SlidesCase{"F3 wait:20 Space wait:20 Space", 3, "   3/3   The last slide", slide_help,
                      "Row=0075,Col=001"},
           // A wait counts from the slide's own wait for a key, after the jump
           // has drawn it: one tick is enough.
           SlidesCase{"F3 wait:1 x", 3, "   2/3   Markup with a tilde", slide_help,
                      "Row=0050,Col=001"},
           SlidesCase{"F3 wait:1 x wait:1 x", 3, "   3/3   The last slide", slide_help,
                      "Row=0075,Col=001"},
           // The last slide's key goes back to the menu, locked again.
           SlidesCase{"F3 wait:20 Space wait:20 Space wait:20 Space wait:20 PgDn", 3, menu,
                      menu_help, "Row=0001,Col=001"},
           // End passes the walls and lands on the last slide, below its key
           // help's line; it waits.
           SlidesCase{"F2 End", 1, "   3/3   The last slide", menu_help, "Row=0024,Col=001"},
       }) {
    Scenario scenario;
    scenario.document = SampleText("slides.txt");
    scenario.keys = c.keys;
    RunResult screen = RunScenario(scenario);
    EXPECT_EQ(screen.Row(0), slides_title) << c.keys;
    EXPECT_EQ(screen.Row(c.row).substr(0, std::string(c.text).size()), c.text) << c.keys;
    EXPECT_EQ(screen.Row(24).substr(0, std::string(c.help).size()), c.help) << c.keys;
    EXPECT_EQ(screen.Position(), c.position) << c.keys;
  }
}

}  // namespace
}  // namespace tildoc::test
