// The README's figures that the build gives (scripts/figures.sh writes them)
// agree with this build.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "dos/program.h"
#include "file_text.h"
#if defined(TILDOC_HAVE_WEB)
#include "web/assets.h"
#endif

namespace tildoc {
namespace {

TEST(ReadmeFigures, TheCodeSegmentSizeIsTheBuilds) {
  const std::string all = test::SourceText("README.md");
  ASSERT_FALSE(all.empty()) << "no README.md";
  std::smatch found;
  ASSERT_TRUE(
      std::regex_search(all, found, std::regex("The DOS program's code segment: ([0-9]+) bytes")))
      << "the README does not give the code segment's size";
  EXPECT_EQ(std::stoul(found[1].str()), realmode::ViewerProgram().code.size())
      << "run scripts/figures.sh after a build that changes the DOS program's size";
}

#if defined(TILDOC_HAVE_WEB)
TEST(ReadmeFigures, TheWebModuleSizeIsTheBuilds) {
  const std::string all = test::SourceText("README.md");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(all, found, std::regex("the WebAssembly module is ([0-9]+) bytes")))
      << "the README does not give the web module's size";
  EXPECT_EQ(std::stoul(found[1].str()), web::ViewerModule().size())
      << "run scripts/figures.sh after a build that changes the web module's size";
}
#endif

}  // namespace
}  // namespace tildoc
