// The sample tour is the first document a new user sees: it must build
// cleanly and its menu keys must land on their sections.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scenario.h"

namespace tildoc::test {
namespace {

std::string SampleText() {
  std::ifstream file(std::string(TILDOC_SOURCE_DIR) + "/samples/tour.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Sample, BuildsWithoutWarnings) {
  std::string text = SampleText();
  ASSERT_FALSE(text.empty());
  convert::BuildOptions options;
  convert::BuildResult result = convert::BuildExecutable(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  EXPECT_TRUE(result.warnings.empty());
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
    Screen screen = RunScenario(scenario);
    EXPECT_EQ(screen.Row(1), entry.heading) << entry.key;
    EXPECT_EQ(screen.Row(0), std::string(31, ' ') + "A tour of tildoc") << entry.key;
  }
}

}  // namespace
}  // namespace tildoc::test
