// tildoc run as a user calls it: the printed screen, its options and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tildoc_command.h"

namespace {

using Result = tildoc::test::CommandResult;
using tildoc::test::Lines;
using tildoc::test::Tildoc;

class RunCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("tildoc-run-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
    document_ = (directory_ / "doc.txt").string();
    std::ofstream file(document_);
    file << "~4Ecaf\xC3\xA9 \xE2\x98\xBA\n";
    for (int i = 2; i <= 40; ++i) file << "Line " << i << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_;
  std::string document_;
};

TEST_F(RunCommand, PrintsTwentyFiveRowsOfEightyGlyphs) {
  Result result = Tildoc("run " + document_ + " --keys 'Down'");
  ASSERT_EQ(result.status, 0) << result.out;
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[1], "Line 2" + std::string(74, ' '));
  EXPECT_EQ(lines[24].substr(lines[24].size() - 17), "Row=0002,Col=001 ");
  // A text file's name is its title, centred; the NUL fill shows as blanks.
  EXPECT_EQ(lines[0], std::string(36, ' ') + "doc.txt" + std::string(37, ' '));
}

TEST_F(RunCommand, ShowsGlyphsAsUtf8) {
  Result result = Tildoc("run " + document_);
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[1].substr(0, 11), "caf\xC3\xA9 \xE2\x98\xBA  ");
}

TEST_F(RunCommand, AttributesAndCursor) {
  Result result = Tildoc("run " + document_ + " --keys Esc --attrs --cursor");
  ASSERT_EQ(result.status, 0) << result.out;
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 25u + 1 + 25 + 1);
  EXPECT_EQ(lines[25], "");
  std::string title_row;
  for (int i = 0; i < 80; ++i) title_row += "70";
  EXPECT_EQ(lines[26], title_row);
  EXPECT_EQ(lines[27].substr(0, 4), "4E4E");
  std::string blank_footer;
  for (int i = 0; i < 80; ++i) blank_footer += "17";
  EXPECT_EQ(lines[50], blank_footer);
  EXPECT_EQ(lines[51], "cursor 23 0");
}

TEST_F(RunCommand, WrongModeExitsAfterTheMessage) {
  Result result = Tildoc("run " + document_ + " --mode 4");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Lines(result.out)[0].substr(0, 37), "Wrong video mode, cannot display text");
}

struct ErrorCase {
  const char* name;
  const char* arguments;  // after "run DOC"
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class RunErrors : public RunCommand, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RunErrors, SayWhatIsWrong) {
  Result result = Tildoc("run " + document_ + " " + GetParam().arguments);
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.out.find(GetParam().message), std::string::npos) << result.out;
  EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunErrors,
    ::testing::Values(ErrorCase{"UnknownKey", "--keys 'Down Sideways'", "Sideways"},
                      ErrorCase{"BadWait", "--keys 'wait:x'", "wait:x"},
                      ErrorCase{"BadKeyCode", "--keys 'key:1G:10'", "key:1G:10"},
                      ErrorCase{"UnterminatedString", "--keys '\"abc'", "unterminated"}),
    [](const ::testing::TestParamInfo<ErrorCase>& error) { return error.param.name; });

TEST_F(RunCommand, MissingFileIsAnError) {
  Result result = Tildoc("run " + (directory_ / "missing.txt").string());
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.out.find("missing.txt"), std::string::npos) << result.out;
}

TEST_F(RunCommand, NamesEachCommandItRefused) {
  std::ofstream(directory_ / "cmd.txt") << "~/X{echo \xE2\x94\x80}\nx\n";
  Result result = Tildoc("run " + (directory_ / "cmd.txt").string() + " --keys 'x x'");
  EXPECT_NE(result.out.find("tildoc run: refused the document's command 'echo \xE2\x94\x80' (3 "
                            "times); --allow-commands lets it run\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
