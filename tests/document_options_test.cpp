// How the subcommands that read a document take it: the same options of how
// a text is read everywhere, and a text that code page 437 cannot all show.
#include "cli/document_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/errors.h"
#include "core/image/layout.h"
#include "temporary_directory.h"
#include "text/binary.h"
#include "tildoc_command.h"

namespace tildoc::cli {
namespace {

using test::CommandResult;

// U+2010 HYPHEN (plain form "-") as man pages formatted as text have it, and
// U+2603 SNOWMAN, which has no plain form.
constexpr const char* hyphen = "\xE2\x80\x90";
constexpr const char* snowman = "\xE2\x98\x83";

class DocumentOptionsTest : public test::WithTemporaryDirectory {
 protected:
  // The document's first line as the image holds it.
  static std::string FirstLine(const std::vector<uint8_t>& image) {
    const size_t start = layout::document_start - layout::image_start;
    const auto* begin = image.data() + start;
    const auto* end = std::find(begin, image.data() + image.size(), '\r');
    return std::string(begin, end);
  }
};

TEST_F(DocumentOptionsTest, ReadingShowsPlainFormsAndQuestionMarksAndCountsThem) {
  Write("man.txt", std::string("re") + hyphen + "read " + snowman + " and " + hyphen + "\n");
  DocumentOptions options;
  options.file = Path("man.txt");
  size_t replaced = 99;
  const std::vector<uint8_t> image = LoadImageToRead(options, false, &replaced);
  EXPECT_EQ(FirstLine(image), "re-read ? and -");
  EXPECT_EQ(replaced, 3u);
}

TEST_F(DocumentOptionsTest, ReadingAPlainTextReplacesNothing) {
  Write("plain.txt", "nothing to replace\n");
  DocumentOptions options;
  options.file = Path("plain.txt");
  size_t replaced = 99;
  EXPECT_EQ(FirstLine(LoadImageToRead(options, false, &replaced)), "nothing to replace");
  EXPECT_EQ(replaced, 0u);
}

TEST_F(DocumentOptionsTest, StrictReadingRefusesAsBuildDoes) {
  Write("man.txt", std::string("re") + hyphen + "read\n");
  DocumentOptions options;
  options.file = Path("man.txt");
  size_t replaced = 0;
  EXPECT_THROW(LoadImageToRead(options, true, &replaced), convert::ConvertError);
  options.replace = true;
  EXPECT_EQ(FirstLine(LoadImageToRead(options, true, &replaced)), "re-read");
  EXPECT_EQ(replaced, 1u);
  // --replace ends in "?" for a character with no plain form at all.
  Write("snow.txt", std::string("a ") + snowman + "\n");
  options.file = Path("snow.txt");
  EXPECT_EQ(FirstLine(LoadImageToRead(options, true, &replaced)), "a ?");
  EXPECT_EQ(replaced, 1u);
}

TEST_F(DocumentOptionsTest, AGivenTitleIsReadTheSameWay) {
  Write("doc.txt", "text\n");
  DocumentOptions options;
  options.file = Path("doc.txt");
  options.title = std::string("A ") + snowman + " title";
  options.title_given = true;
  size_t replaced = 0;
  const std::vector<uint8_t> image = LoadImageToRead(options, false, &replaced);
  EXPECT_EQ(replaced, 1u);
  const size_t title = layout::header_text.offset - layout::image_start;
  const std::string row(image.begin() + static_cast<ptrdiff_t>(title),
                        image.begin() + static_cast<ptrdiff_t>(title + 80));
  EXPECT_NE(row.find("A ? title"), std::string::npos) << row;
}

// A watched file is read again at each save: whatever stands at its name
// then must not make the viewer wait, as opening a FIFO for reading would.
TEST_F(DocumentOptionsTest, AWatchedDocumentMustBeARegularFile) {
  ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.txt"));
  Write("file.txt", "a regular file\n");
  DocumentOptions options;
  size_t replaced = 0;
  for (const char* name : {"fifo.txt", "folder.txt"}) {
    options.file = Path(name);
    try {
      LoadImageToRead(options, false, &replaced, true);
      ADD_FAILURE() << name << " was read";
    } catch (const convert::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(", not a regular file"), std::string::npos)
          << error.what();
    }
  }
  options.file = Path("file.txt");
  EXPECT_EQ(FirstLine(LoadImageToRead(options, false, &replaced, true)), "a regular file");
}

// The subcommands that show what the executable would show refuse what it
// could not hold, unless given --replace, which each of them takes.
struct StrictCase {
  const char* name;
  const char* arguments;  // after the document; {dir} is the test's directory
};

void PrintTo(const StrictCase& c, std::ostream* out) { *out << c.name; }

class StrictSubcommand : public test::WithTemporaryDirectory,
                         public ::testing::WithParamInterface<StrictCase> {
 protected:
  CommandResult Run(const std::string& extra) {
    Write("man.txt", std::string("LS(1)  User Commands  LS(1)\n  ls ") + hyphen + " list\n");
    std::string arguments = GetParam().arguments;
    if (const size_t at = arguments.find("{dir}"); at != std::string::npos) {
      arguments.replace(at, 5, directory_.string());
    }
    return test::Tildoc(
        std::string(GetParam().name) + " " + Path("man.txt") + " " + arguments + extra,
        test::Errors::Apart);
  }
};

TEST_P(StrictSubcommand, RefusesACharacterWithoutACodePage437Form) {
  const CommandResult result = Run("");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("U+2010"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(--replace does it)"), std::string::npos) << result.err;
}

TEST_P(StrictSubcommand, TakesReplace) {
  const CommandResult result = Run(" --replace");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Subcommands, StrictSubcommand,
                         ::testing::Values(StrictCase{"run", ""}, StrictCase{"pages", ""},
                                           StrictCase{"render", "-o {dir}/page.png"},
                                           StrictCase{"info", ""},
                                           StrictCase{"build", "-q -o {dir}/MAN.EXE"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DocumentOptionsTest, RunWithReplaceShowsThePlainForm) {
  Write("man.txt", std::string("  ls ") + hyphen + " list\n");
  const CommandResult result = test::Tildoc("run " + Path("man.txt") + " --replace");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::Lines(result.out).at(1).substr(0, 11), "  ls - list");
}

// Every subcommand that reads a document lists the same options of how a
// text is read in its help.
TEST(DocumentOptionsHelp, EverySubcommandThatReadsADocumentTakesThem) {
  for (const char* subcommand : {"build", "check", "run", "view", "info", "pages", "render"}) {
    const CommandResult result = test::Tildoc(std::string(subcommand) + " --help");
    for (const char* option : {"--cp437", "--tabs", "--replace"}) {
      EXPECT_NE(result.out.find(option), std::string::npos) << subcommand << ' ' << option;
    }
    EXPECT_EQ(result.out.find("--title") != std::string::npos, std::string(subcommand) != "check")
        << subcommand;
  }
}

}  // namespace
}  // namespace tildoc::cli
