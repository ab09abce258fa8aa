// Real texts in: plain text whose tildes are text, other encodings, man pages
// with overstrikes, characters replaced, long lines and form feeds, and texts
// too large for one executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/check.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::convert {
namespace {

using namespace std::string_literals;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
std::string AsString(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// "LINE:COLUMN severity [name]" for each diagnostic of the given kinds.
std::vector<std::string> Places(const CheckResult& result) {
  std::vector<std::string> places;
  for (const Diagnostic& d : result.diagnostics) {
    places.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
                     SeverityName(d.severity) + " [" + d.name + "]");
  }
  return places;
}

std::string Messages(const CheckResult& result) {
  std::string all;
  for (const Diagnostic& d : result.diagnostics) all += d.message + "\n";
  return all;
}

// ---- plain text --------------------------------------------------------

TEST(Plain, EveryTildeIsStoredDoubled) {
  BuildOptions options;
  options.plain = true;
  EXPECT_EQ(AsString(PrepareText(AsBytes("git merge @{-1}~22\n~/.bashrc ~~\n"), options)),
            "git merge @{-1}~~22\r\n~~/.bashrc ~~~~\r\n");
  // The text without other bytes takes the same way.
  EXPECT_EQ(AsString(PrepareText(AsBytes("~"), options)), "~~\r\n");
  // Code page 437 text too, and nothing else changes.
  options.cp437 = true;
  EXPECT_EQ(AsString(PrepareText(AsBytes("\xC9~\xBB\tx\n"), options)),
            "\xC9~~\xBB" + std::string(5, ' ') + "x\r\n");
}

TEST(Plain, ChecksClean) {
  BuildOptions options;
  options.plain = true;
  const CheckResult result =
      CheckDocument(AsBytes("~100.000 ~/Documents ~/X{rm} ~#12 ~22 ~\n"), options);
  EXPECT_EQ(Places(result), std::vector<std::string>{});
}

struct AccidentalCase {
  const char* name;
  std::string text;
  std::vector<std::string> places;
  std::string message_part;  // in the first diagnostic
};

void PrintTo(const AccidentalCase& c, std::ostream* out) { *out << c.name; }

class Accidental : public testing::TestWithParam<AccidentalCase> {};

TEST_P(Accidental, WarnsWithTheFix) {
  const CheckResult result = CheckDocument(AsBytes(GetParam().text), BuildOptions{});
  EXPECT_EQ(Places(result), GetParam().places);
  ASSERT_FALSE(result.diagnostics.empty());
  const std::string& message = result.diagnostics[0].message;
  EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
  for (const Diagnostic& d : result.diagnostics) {
    if (d.name == "plain-text") continue;
    EXPECT_NE(d.message.find("write '~~' for a tilde, or build with --plain"), std::string::npos)
        << d.message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Accidental,
    testing::Values(
        AccidentalCase{"InvisibleColour",
                       "git merge @{-1}~22 now\n",
                       {"1:16 warning [accidental-markup]"},
                       "'~22' sets colour 22h, whose foreground is its background"},
        AccidentalCase{"NumberAfterColour",
                       "~100.000 people\n",
                       {"1:1 warning [accidental-markup]"},
                       "'~10' is taken as a colour code, and a number follows it"},
        AccidentalCase{"PercentAfterColour",
                       "about ~50% of it\n",
                       {"1:7 warning [accidental-markup]"},
                       "a number follows it"},
        AccidentalCase{"HexDigitsAfterColour",
                       "~deadbeef\n",
                       {"1:1 warning [accidental-markup]"},
                       "a number follows it"},
        AccidentalCase{"WordAfterCommand",
                       "cd ~/Documents\n",
                       {"1:4 warning [accidental-markup]"},
                       "'~/D' is taken as a command, and the letters of a word follow it"},
        AccidentalCase{"WordAfterBracedCommand",
                       "~/Hello\n",
                       {"1:1 warning [accidental-markup]"},
                       "'~/H' is taken as a command"},
        AccidentalCase{"PathAfterTilde",
                       "edit ~/.bashrc\n",
                       {"1:6 warning [unknown-command]"},
                       "the three bytes do nothing and do not show"},
        AccidentalCase{"DigitsAfterMark",
                       "issue ~#123\n",
                       {"1:7 warning [accidental-markup]"},
                       "'~#1' is taken as a mark, and more digits follow it"},
        AccidentalCase{"MostlyAccidental",
                       "~/Src ~/Documents ~100 ~4Ehi\n",
                       {"1:1 warning [plain-text]", "1:1 warning [accidental-markup]",
                        "1:7 warning [accidental-markup]", "1:19 warning [accidental-markup]"},
                       "3 of the text's 4 tildes look like text, not markup: build it with "
                       "--plain"}));

TEST(Accidental, MarkupThatLooksMeantIsLeftAlone) {
  // A word after a colour code, a command before a space, a mark before text.
  const CheckResult result = CheckDocument(
      AsBytes("~#1~1EColours~1F\n~1EA menu~1F ~/S here ~/{find} ~/1 next\n~#1x\n"), BuildOptions{});
  EXPECT_EQ(Places(result), std::vector<std::string>{}) << Messages(result);
}

// ---- the commands ------------------------------------------------------

using test::Tildoc;

class ImportCommand : public test::InTemporaryDirectory {};

TEST_F(ImportCommand, PlainRoundTripsThroughExtract) {
  const std::string text = "git merge @{-1}~22\n~/Documents ~100.000 ~#1 ~~ ~\n";
  Write("notes.txt", text);
  const test::CommandResult built =
      Tildoc("build --plain notes.txt -o NOTES.EXE", test::Errors::Apart);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err.find("warning"), std::string::npos) << built.err;
  const test::CommandResult back = Tildoc("extract --plain NOTES.EXE", test::Errors::Apart);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out, text);
  EXPECT_EQ(back.err, "");
  // Every byte shows as it is.
  const test::CommandResult shown = Tildoc("run NOTES.EXE");
  EXPECT_NE(shown.out.find("git merge @{-1}~22"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("~/Documents ~100.000 ~#1 ~~ ~"), std::string::npos) << shown.out;
  // Run and check take the option as build does.
  EXPECT_NE(Tildoc("run --plain notes.txt").out.find("~/Documents ~100.000"), std::string::npos);
  EXPECT_EQ(Tildoc("check --plain notes.txt").status, 0);
}

TEST_F(ImportCommand, ExtractPlainKeepsMarkupItCannotTellFromText) {
  Write("doc.txt", "~4Ecolour~~ and ~~\n");
  ASSERT_EQ(Tildoc("build doc.txt -o DOC.EXE").status, 0);
  const test::CommandResult back = Tildoc("extract --plain DOC.EXE", test::Errors::Apart);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out, "~4Ecolour~ and ~\n");
  EXPECT_EQ(back.err,
            "tildoc extract: warning: line 1: 1 tilde is not doubled: the document holds markup, "
            "which --plain keeps as it is\n");
}

}  // namespace
}  // namespace tildoc::convert
