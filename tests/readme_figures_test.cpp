// The README's figures that the build gives (scripts/figures.sh writes them)
// agree with this build.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "convert/realmode_program.h"

namespace tildoc {
namespace {

TEST(ReadmeFigures, TheCodeSegmentSizeIsTheBuilds) {
  std::ifstream readme(std::string(TILDOC_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "no README.md";
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  std::smatch found;
  ASSERT_TRUE(
      std::regex_search(all, found, std::regex("The DOS program's code segment: ([0-9]+) bytes")))
      << "the README does not give the code segment's size";
  EXPECT_EQ(std::stoul(found[1].str()), realmode::ViewerProgram().code.size())
      << "run scripts/figures.sh after a build that changes the DOS program's size";
}

}  // namespace
}  // namespace tildoc
