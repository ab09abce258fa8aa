// The tildoc command itself: subcommand names, mistakes in them, the version.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "cli/subcommand_names.h"
#include "cli/version.h"
#include "file_text.h"
#include "tildoc_command.h"

namespace tildoc::cli {
namespace {

using Output = test::CommandResult;

// Standard error apart: the tests say which stream a message goes to.
Output Tildoc(const std::string& arguments) { return test::Tildoc(arguments, test::Errors::Apart); }

// The lines of a --help section ("Options:", "Subcommands:") up to the next
// section or the end.
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream stream(help);
  bool inside = false;
  for (std::string line; std::getline(stream, line);) {
    // A non-empty line that does not begin with a space counts as a heading, so the next heading
    // ends the section. Blank lines inside it are kept, and the callers have to pass over them.
    if (!line.empty() && line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The names come from the help the command really prints, so the tests that loop over them take in
// a new subcommand without being edited.
std::vector<std::string> Subcommands() {
  std::vector<std::string> names;
  for (const std::string& line : HelpSection(Tildoc("--help").out, "Subcommands:")) {
    // "  name   description"
    if (line.size() > 2 && line[2] >= 'a' && line[2] <= 'z') {
      // For "  build   text" the first space from index 2 on is at 7, which gives 5 characters,
      // "build". With no space after the name the count runs past the end and substr stops at the
      // end of the line.
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// Every option a subcommand's --help names, but --help itself.
std::vector<std::string> Options(const std::string& subcommand) {
  std::vector<std::string> options;
  for (const std::string& line : HelpSection(Tildoc(subcommand + " --help").out, "Options:")) {
    // "  -o,--output TEXT   description"
    if (line.size() < 3 || line[2] != '-') continue;
    // "  -o,--output TEXT" is cut at the space at index 13 to "-o,--output"; splitting that at the
    // comma yields both spellings, each checked on its own later.
    std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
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

// GoogleTest finds this by argument-dependent lookup and shows the typed word in place of the raw
// bytes of the struct.
void PrintTo(const Typo& typo, std::ostream* out) { *out << '\'' << typo.typed << '\''; }

class Suggestion : public ::testing::TestWithParam<Typo> {};

TEST_P(Suggestion, NamesTheSubcommandMeant) {
  // A fixed list, so the expected suggestions do not shift when the program gains a subcommand.
  const std::vector<std::string> names = {"build", "run", "view", "version", "check", "extract"};
  const std::optional<std::string> meant = ClosestName(GetParam().typed, names);
  if (GetParam().meant == nullptr) {
    // The streamed message is evaluated only if the expectation fails, which is just when there is
    // a value to dereference.
    EXPECT_FALSE(meant) << *meant;
  } else {
    // A missing suggestion turns into "(none)" and fails as a readable mismatch, without
    // dereferencing an empty optional.
    EXPECT_EQ(meant.value_or("(none)"), GetParam().meant);
  }
}

// The misspellings are one edit away from the name meant, apart from "BUILD", which shows that
// case is ignored. "vi" is two insertions short of "view" and must get no suggestion.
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
  // Counted as two substitutions this would be 2; the swap of "d" and "l" makes it 1.
  EXPECT_EQ(EditDistance("buidl", "build"), 1u);
  EXPECT_EQ(EditDistance("bld", "build"), 2u);
  EXPECT_EQ(EditDistance("", "run"), 3u);
  // "a" and "c" are not neighbours, so the swap does not apply and two substitutions are needed.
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

// Sets up a fresh app and returns the names in the order of registration. Nothing is parsed, so no
// subcommand runs.
std::vector<std::string> Registered(std::string_view first_argument) {
  CLI::App app;
  int exit_code = 0;
  AddSubcommands(app, first_argument, exit_code);
  std::vector<std::string> names;
  // The empty filter asks CLI11 for all registered subcommands; the overload without an argument
  // lists only those parsed, which would be none here.
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

TEST(CommandLine, ASubcommandNamedFirstIsTheOnlyOneSetUp) {
  const std::vector<std::string> all = Registered("");
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(Registered("--help"), all);
  // A word that is no subcommand gets the full set, as an option or no argument does.
  EXPECT_EQ(Registered("buidl"), all);
  for (const std::string& name : all) {
    const std::vector<std::string> alone = Registered(name);
    if (name == "help") {
      EXPECT_EQ(alone, all);  // help tells of them all
    } else if (name == "version") {
      EXPECT_EQ(alone, std::vector<std::string>{"version"});
    } else {
      // The vectors are compared in order, so "version" has to be registered after the named
      // subcommand.
      EXPECT_EQ(alone, (std::vector<std::string>{name, "version"})) << name;
    }
  }
}

TEST(CommandLine, HelpPrintsTheHelpOfTildocOrOfASubcommand) {
  const Output whole = Tildoc("help");
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, Tildoc("--help").out);
  // Two empty outputs would also be equal, so the text is checked for real content.
  EXPECT_NE(whole.out.find("Subcommands:"), std::string::npos);
  for (const std::string& subcommand : Subcommands()) {
    const Output one = Tildoc("help " + subcommand);
    EXPECT_EQ(one.status, 0) << subcommand;
    EXPECT_EQ(one.err, "") << subcommand;
    EXPECT_EQ(one.out, Tildoc(subcommand + " --help").out) << subcommand;
  }
}

TEST(CommandLine, HelpOfAnUnknownSubcommandNamesTheOneMeant) {
  const Output result = Tildoc("help veiw");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tildoc help: unknown subcommand 'veiw'; did you mean 'view'?\n");
}

TEST(CommandLine, VersionFlagAndSubcommandPrintTheProjectVersion) {
  const std::string expected = "tildoc " + version::Text() + "\n";
  // rfind from position 0 can match only at the start, so this tests a prefix: the version text
  // may go on after the project version.
  EXPECT_EQ(expected.rfind(std::string("tildoc ") + version::project, 0), 0u);
  for (const char* arguments : {"--version", "version"}) {
    const Output result = Tildoc(arguments);
    EXPECT_EQ(result.status, 0) << arguments;
    EXPECT_EQ(result.out, expected) << arguments;
  }
}

TEST(Documentation, TheManualPageDescribesEverySubcommandAndOption) {
  const std::string page = test::SourceText("doc/tildoc.1.scd");
  ASSERT_FALSE(page.empty());
  const std::vector<std::string> subcommands = Subcommands();
  ASSERT_GE(subcommands.size(), 3u);
  for (const std::string& subcommand : subcommands) {
    // The newlines on both sides demand a whole heading line, so a longer name that begins the
    // same does not count.
    EXPECT_NE(page.find("\n## " + subcommand + "\n"), std::string::npos)
        << "no section for " << subcommand;
    for (const std::string& option : Options(subcommand)) {
      // The asterisks, bold in the page's source, delimit the name: "--re" is not found in
      // "*--replace*". The whole page is searched, not just the subcommand's section.
      EXPECT_NE(page.find("*" + option + "*"), std::string::npos) << subcommand << ' ' << option;
    }
  }
}

TEST(Documentation, BashCompletesEverySubcommandAndOption) {
  const std::string script = test::SourceText("completion/tildoc.bash");
  ASSERT_FALSE(script.empty());
  // The quoted text after a marker, up to the next quote.
  const auto quoted_after = [&script](const std::string& marker) -> std::optional<std::string> {
    // A missing marker gives nullopt, while a quote directly after the marker gives an empty
    // string; the callers assert on the first only.
    const size_t start = script.find(marker);
    if (start == std::string::npos) return std::nullopt;
    const size_t from = start + marker.size();
    return script.substr(from, script.find('"', from) - from);
  };
  // The marker swallows "build", so the result starts after it and the check in the loop puts the
  // word back in front.
  const std::optional<std::string> names = quoted_after("local subcommands=\"build");
  ASSERT_TRUE(names);
  // The options of how a text is read, shared by the subcommands' lines.
  const std::optional<std::string> text = quoted_after("local text=\"");
  ASSERT_TRUE(text);
  const auto expanded = [&text](std::string line) {
    // Replaces each "$text", 5 characters long, in the lambda's own copy. The shared text must not
    // contain "$text" itself, or the loop would not end.
    for (size_t at; (at = line.find("$text")) != std::string::npos;) line.replace(at, 5, *text);
    return line;
  };
  for (const std::string& subcommand : Subcommands()) {
    EXPECT_NE((" build" + *names + " ").find(" " + subcommand + " "), std::string::npos)
        << subcommand;
    // The marker includes the line break, the indent of four spaces and the spacing before the
    // quote, so the script's layout must stay as it is here.
    const std::optional<std::string> options = quoted_after("\n    " + subcommand + ") options=\"");
    ASSERT_TRUE(options) << "no options line for " << subcommand;
    const std::string listed = " " + expanded(*options) + " ";
    for (const std::string& option : Options(subcommand)) {
      // Spaces around both strings make this a whole-word match, at the ends of the list too.
      EXPECT_NE(listed.find(" " + option + " "), std::string::npos) << subcommand << ' ' << option;
    }
  }
}

// What bash offers after the words, one candidate a line, sorted.
std::string Completion(const std::string& directory, const std::string& words) {
  // The script lies beside the directory, not in it, where it could turn up among the files
  // offered.
  const std::string script_file =
      directory + "/../" + std::filesystem::path(directory).filename().string() + ".sh";
  // The temporary stream closes at the end of this statement, before bash reads the file. The
  // words are pasted in as shell source, so '' becomes an empty last word: "tildoc build ''" has
  // three words and COMP_CWORD is 2. Sorting in the C locale puts capitals first, hence SHOW.EXE
  // before docs.
  std::ofstream(script_file) << "cd '" << directory << "' || exit 1\n"
                             << "source '" << TILDOC_SOURCE_DIR << "/completion/tildoc.bash'\n"
                             << "COMP_WORDS=(" << words << ")\n"
                             << "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             << "_tildoc\n"
                             << "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
  // popen runs its command through sh, so bash has to be called by name for the arrays the script
  // uses.
  FILE* pipe = popen(("bash '" + script_file + "'").c_str(), "r");
  if (pipe == nullptr) return {};
  const std::string out = test::ReadAll(pipe);
  pclose(pipe);
  std::filesystem::remove(script_file);
  return out;
}

TEST(Documentation, BashOffersTheFilesEachSubcommandReads) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/tildoc-completion-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  for (const char* name : {"notes.txt", "SHOW.EXE", "shot.png"}) {
    std::ofstream(directory + "/" + name) << "x";
  }
  // The directory is expected in each list of files below, whichever types of file the subcommand
  // takes.
  std::filesystem::create_directory(directory + "/docs");
  EXPECT_EQ(Completion(directory, "tildoc bu"), "build\n");
  EXPECT_EQ(Completion(directory, "tildoc help re"), "render\n");
  // The empty word stands for a cursor after a space. Of the three files only the text is offered
  // to build, and only the program to extract in the next check.
  EXPECT_EQ(Completion(directory, "tildoc build ''"), "docs\nnotes.txt\n");
  EXPECT_EQ(Completion(directory, "tildoc extract ''"), "SHOW.EXE\ndocs\n");
  EXPECT_EQ(Completion(directory, "tildoc view ''"), "SHOW.EXE\ndocs\nnotes.txt\nshot.png\n");
  // The word after -o is completed as an output name, so the limit to text files does not apply.
  EXPECT_EQ(Completion(directory, "tildoc build -o ''"), "SHOW.EXE\ndocs\nnotes.txt\nshot.png\n");
  EXPECT_EQ(Completion(directory, "tildoc info --format ''"), "json\ntext\n");
  EXPECT_EQ(Completion(directory, "tildoc view --re"), "--replace\n--restore-screen\n");
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace tildoc::cli
