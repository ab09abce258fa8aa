// The tildoc command itself: subcommand names, mistakes in them, the version.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "cli/subcommand_names.h"
#include "cli/version.h"

namespace tildoc::cli {
namespace {

struct Output {
  std::string out;
  std::string err;
  int status = -1;
};

Output Tildoc(const std::string& arguments) {
  const std::string err_file = ::testing::TempDir() + "tildoc-command-line.err";
  const std::string command = std::string(TILDOC_BINARY) + " " + arguments + " 2>" + err_file;
  Output result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* err = fopen(err_file.c_str(), "r")) {
    while ((n = fread(buffer.data(), 1, buffer.size(), err)) > 0)
      result.err.append(buffer.data(), n);
    fclose(err);
  }
  return result;
}

struct Typo {
  const char* typed;
  const char* meant;  // nullptr: no suggestion
};

void PrintTo(const Typo& typo, std::ostream* out) { *out << '\'' << typo.typed << '\''; }

class Suggestion : public ::testing::TestWithParam<Typo> {};

TEST_P(Suggestion, NamesTheSubcommandMeant) {
  const std::vector<std::string> names = {"build", "run", "view", "version", "check", "extract"};
  const std::optional<std::string> meant = ClosestName(GetParam().typed, names);
  if (GetParam().meant == nullptr) {
    EXPECT_FALSE(meant) << *meant;
  } else {
    EXPECT_EQ(meant.value_or("(none)"), GetParam().meant);
  }
}

INSTANTIATE_TEST_SUITE_P(Typos, Suggestion,
                         ::testing::Values(Typo{"buidl", "build"}, Typo{"biuld", "build"},
                                           Typo{"bild", "build"}, Typo{"BUILD", "build"},
                                           Typo{"veiw", "view"}, Typo{"rn", "run"},
                                           Typo{"versoin", "version"}, Typo{"chekc", "check"},
                                           Typo{"extarct", "extract"}, Typo{"xyz", nullptr},
                                           Typo{"b", nullptr}, Typo{"compile", nullptr},
                                           Typo{"vi", nullptr}));

TEST(EditDistance, CountsASwapOfNeighboursAsOneEdit) {
  EXPECT_EQ(EditDistance("build", "build"), 0u);
  EXPECT_EQ(EditDistance("buidl", "build"), 1u);
  EXPECT_EQ(EditDistance("bld", "build"), 2u);
  EXPECT_EQ(EditDistance("", "run"), 3u);
  EXPECT_EQ(EditDistance("abc", "cba"), 2u);
}

TEST(CommandLine, AMistypedSubcommandIsNamedWithTheOneMeant) {
  const Output result = Tildoc("buidl doc.txt -o DOC.EXE");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tildoc: unknown subcommand 'buidl'; did you mean 'build'?\n");
  EXPECT_EQ(result.out, "");
}

TEST(CommandLine, AnUnknownWordPointsToTheHelp) {
  const Output result = Tildoc("frobnicate");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "tildoc: unknown subcommand 'frobnicate' (see tildoc --help)\n");
}

TEST(CommandLine, VersionFlagAndSubcommandPrintTheProjectVersion) {
  const std::string expected = "tildoc " + version::Text() + "\n";
  EXPECT_EQ(expected.rfind(std::string("tildoc ") + version::project, 0), 0u);
  for (const char* arguments : {"--version", "version"}) {
    const Output result = Tildoc(arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    EXPECT_EQ(result.out, expected) << arguments;
  }
}

}  // namespace
}  // namespace tildoc::cli
