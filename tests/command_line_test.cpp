// The tildoc command itself: subcommand names, mistakes in them, the version.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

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

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(TILDOC_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of a --help section ("Options:", "Subcommands:") up to the next
// section or the end.
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream stream(help);
  bool inside = false;
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Subcommands() {
  std::vector<std::string> names;
  for (const std::string& line : HelpSection(Tildoc("--help").out, "Subcommands:")) {
    std::smatch match;
    if (std::regex_search(line, match, std::regex("^  ([a-z]+) "))) names.push_back(match[1]);
  }
  return names;
}

// Every option a subcommand's --help names, but --help itself.
std::vector<std::string> Options(const std::string& subcommand) {
  std::vector<std::string> options;
  for (const std::string& line : HelpSection(Tildoc(subcommand + " --help").out, "Options:")) {
    std::smatch match;
    if (!std::regex_search(line, match, std::regex("^  (-[^ ]+)"))) continue;
    std::istringstream names(match[1].str());
    for (std::string name; std::getline(names, name, ',');) {
      if (name != "-h" && name != "--help") options.push_back(name);
    }
  }
  return options;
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

TEST(Documentation, TheManualPageDescribesEverySubcommandAndOption) {
  const std::string page = SourceFile("doc/tildoc.1.scd");
  ASSERT_FALSE(page.empty());
  const std::vector<std::string> subcommands = Subcommands();
  ASSERT_GE(subcommands.size(), 3u);
  for (const std::string& subcommand : subcommands) {
    EXPECT_NE(page.find("\n## " + subcommand + "\n"), std::string::npos)
        << "no section for " << subcommand;
    for (const std::string& option : Options(subcommand)) {
      EXPECT_NE(page.find("*" + option + "*"), std::string::npos) << subcommand << ' ' << option;
    }
  }
}

TEST(Documentation, BashCompletesEverySubcommandAndOption) {
  const std::string script = SourceFile("completion/tildoc.bash");
  ASSERT_FALSE(script.empty());
  std::smatch names;
  ASSERT_TRUE(std::regex_search(script, names, std::regex("compgen -W \"(build[^\"]*)\"")));
  for (const std::string& subcommand : Subcommands()) {
    EXPECT_NE((" " + names[1].str() + " ").find(" " + subcommand + " "), std::string::npos)
        << subcommand;
    std::smatch line;
    ASSERT_TRUE(std::regex_search(script, line,
                                  std::regex("\n    " + subcommand + "\\) options=\"([^\"]*)\"")))
        << "no options line for " << subcommand;
    const std::string listed = " " + line[1].str() + " ";
    for (const std::string& option : Options(subcommand)) {
      EXPECT_NE(listed.find(" " + option + " "), std::string::npos) << subcommand << ' ' << option;
    }
  }
}

// What bash offers after the words, one candidate a line, sorted.
std::string Completion(const std::string& directory, const std::string& words) {
  const std::string script_file =
      directory + "/../" + std::filesystem::path(directory).filename().string() + ".sh";
  std::ofstream(script_file) << "cd '" << directory << "' || exit 1\n"
                             << "source '" << TILDOC_SOURCE_DIR << "/completion/tildoc.bash'\n"
                             << "COMP_WORDS=(" << words << ")\n"
                             << "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             << "_tildoc\n"
                             << "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
  FILE* pipe = popen(("bash '" + script_file + "'").c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  std::filesystem::remove(script_file);
  return out;
}

TEST(Documentation, BashOffersTheFilesEachSubcommandReads) {
  char pattern[] = "/tmp/tildoc-completion-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  for (const char* name : {"notes.txt", "SHOW.EXE", "shot.png"}) {
    std::ofstream(directory + "/" + name) << "x";
  }
  std::filesystem::create_directory(directory + "/docs");
  EXPECT_EQ(Completion(directory, "tildoc bu"), "build\n");
  EXPECT_EQ(Completion(directory, "tildoc build ''"), "docs\nnotes.txt\n");
  EXPECT_EQ(Completion(directory, "tildoc extract ''"), "SHOW.EXE\ndocs\n");
  EXPECT_EQ(Completion(directory, "tildoc view ''"), "SHOW.EXE\ndocs\nnotes.txt\nshot.png\n");
  EXPECT_EQ(Completion(directory, "tildoc build -o ''"), "SHOW.EXE\ndocs\nnotes.txt\nshot.png\n");
  EXPECT_EQ(Completion(directory, "tildoc info --format ''"), "json\ntext\n");
  EXPECT_EQ(Completion(directory, "tildoc view --re"), "--restore-screen\n");
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace tildoc::cli
