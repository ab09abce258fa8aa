// X: the command shell escape, the EXEC request it makes, and the host's
// handler that runs the command only with the reader's consent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/image/layout.h"
#include "pc/shell_exec.h"
#include "scenario.h"
#include "temporary_directory.h"
#include "tildoc_command.h"

namespace tildoc::test {
namespace {

constexpr const char* press_any_key = "Press any key to continue.......";
constexpr uint16_t program_segment = pc::Pc::program_segment;

std::vector<uint8_t> Tail(const std::string& text) {
  std::string bytes = std::string(1, static_cast<char>(3 + text.size())) + "/C " + text + "\r";
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Replaces the environment block with these strings.
void SetEnvironment(pc::Pc& machine, const std::vector<std::string>& strings) {
  uint16_t at = 0;
  for (int i = 0; i < 0x400; ++i)
    machine.At(pc::Pc::environment_segment, static_cast<uint16_t>(i)) = 0;
  for (const std::string& entry : strings) {
    for (char c : entry) machine.At(pc::Pc::environment_segment, at++) = static_cast<uint8_t>(c);
    machine.At(pc::Pc::environment_segment, at++) = 0;
  }
}

// The request as the program makes it: COMSPEC's program, the tail and the
// parameter block with the program's segment filled in.

struct TailCase {
  const char* name;
  std::string line;
  std::string passed;  // the command text after "/C "
};

void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }

class Tails : public ::testing::TestWithParam<TailCase> {};

TEST_P(Tails, AreHandedToTheCommandInterpreter) {
  RunResult screen = View(GetParam().line + "\nnext\n");
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  const pc::ExecRequest& request = screen.exec_requests[0];
  EXPECT_EQ(request.program, "/bin/sh");
  EXPECT_EQ(request.tail, Tail(GetParam().passed));
  EXPECT_EQ(request.environment_segment, 0);
  EXPECT_EQ(request.tail_segment, program_segment);
  EXPECT_EQ(request.tail_offset, layout::command_tail.offset);
  EXPECT_EQ(request.fcb1_segment, program_segment);
  EXPECT_EQ(request.fcb1_offset, layout::psp_fcb1);
  EXPECT_EQ(request.fcb2_segment, program_segment);
  EXPECT_EQ(request.fcb2_offset, layout::psp_fcb2);
  EXPECT_FALSE(request.ran);
  EXPECT_EQ(size_t{screen.Byte(layout::command_tail.offset)}, 3 + GetParam().passed.size());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Tails,
    ::testing::Values(TailCase{"Empty", "~/X{}", ""},
                      TailCase{"Plain", "before~/X{dir /w}after", "dir /w"},
                      TailCase{"WithoutClosingBrace", "~/X{echo to the end", "echo to the end"},
                      TailCase{"MarkupIsLiteral", "~/X{a~~b~4E~/Q}", "a~~b~4E~/Q"},
                      TailCase{"LongestPassedWhole", "~/X{" + std::string(123, 'c') + "}",
                               std::string(123, 'c')},
                      TailCase{"LongerIsCut", "~/X{" + std::string(120, 'c') + "defghij}",
                               std::string(120, 'c') + "def"}),
    [](const ::testing::TestParamInfo<TailCase>& tail) { return tail.param.name; });

TEST(Shell, ClearsTheScreenInBrightWhiteOnBlueAndWaitsWithTheMessage) {
  // The script ends at the key wait: the screen is the one the reader sees.
  RunResult screen = View("~4E~/X{}rest\n");
  EXPECT_EQ(screen.Row(0), "");
  EXPECT_EQ(screen.Row(1), press_any_key);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) ASSERT_EQ(screen.Attribute(row, column), 0x1F);
  }
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_column, 32);
  EXPECT_EQ(screen.exit_code, std::nullopt);
}

TEST(Shell, ShrinksTheMemoryToTheImage) {
  RunResult screen = View("~/X{}\n");
  ASSERT_EQ(screen.resize_requests.size(), 1u);
  EXPECT_EQ(screen.resize_requests[0].segment, program_segment);
  EXPECT_EQ(screen.resize_requests[0].paragraphs, KeptParagraphs(screen));
}

TEST(Shell, WithoutABraceRunsNothingShowsNothingAndGoesHome) {
  RunResult screen = View(Lines(60, {{30, "~/Xdir"}}), "PgDn");
  EXPECT_TRUE(screen.exec_requests.empty());
  ASSERT_EQ(screen.resize_requests.size(), 1u);
  EXPECT_EQ(screen.resize_requests[0].paragraphs, KeptParagraphs(screen));
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Attribute(1, 0), 0x1F);
}

TEST(Shell, KeyAfterTheMessageGoesHomeWithTheLeadingColour) {
  RunResult screen = View("~2F" + Lines(60, {{30, "~4E~/X{cls}"}}), "PgDn Right x");
  EXPECT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Word(layout::column_offset.offset), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Attribute(1, 0), 0x2F);
  EXPECT_EQ(screen.Position(), "Row=0001,Col=001");
}

TEST(Shell, CommandsOutputStartsAtTheTopLeftOnEitherPath) {
  auto print = [](pc::Pc& machine, pc::ExecRequest&) {
    for (char c : std::string("out\r\n")) machine.VideoTeletype(static_cast<uint8_t>(c));
    return true;
  };
  Scenario printing;
  printing.exec_handler = print;
  for (const char* keys : {"PgDn", "S PgDn"}) {
    RunResult screen = View(Lines(60, {{30, "~/X{ver}"}}), keys, printing);
    EXPECT_EQ(screen.Row(0), "out") << keys;
    EXPECT_EQ(screen.Row(2), press_any_key) << keys;
    EXPECT_EQ(screen.Word(layout::video_offset.offset), 0) << keys;
    ASSERT_EQ(screen.exec_requests.size(), 1u);
    EXPECT_TRUE(screen.exec_requests[0].ran);
  }
}

TEST(Shell, KeyLeftInTheBufferByTheCommandEndsTheWaitAtOnce) {
  Scenario type_ahead;
  type_ahead.exec_handler = [](pc::Pc& machine, pc::ExecRequest&) {
    return machine.PushKey({'y', 0x15});
  };
  RunResult screen = View(Lines(60, {{30, "~/X{ver}"}}), "PgDn", type_ahead);
  EXPECT_EQ(Top(screen), 0);
  EXPECT_EQ(screen.Row(1), "Line 1");
}

TEST(Shell, WithoutComspecNothingRunsButTheMessageAndWaitFollow) {
  auto no_comspec = [](pc::Pc& machine) {
    SetEnvironment(machine, {"PATH=/bin", "SHELL=/bin/sh"});
  };
  RunResult screen = View("~/X{ver}\n", "", no_comspec);
  EXPECT_TRUE(screen.exec_requests.empty());
  EXPECT_EQ(screen.Row(1), press_any_key);
}

TEST(Shell, ComspecIsTheVariableOfThatWholeName) {
  auto tricky = [](pc::Pc& machine) {
    SetEnvironment(machine, {"XCOMSPEC=/x", "COMSPECS=/y", "comspec=/z", "COMSPEC=/bin/dash"});
  };
  RunResult screen = View("~/X{ver}\n", "", tricky);
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_EQ(screen.exec_requests[0].program, "/bin/dash");
}

// The host's handler.

struct TextCase {
  const char* name;
  std::vector<uint8_t> tail;
  std::optional<std::string> text;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class CommandTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(CommandTexts, AreTakenFromSlashCTails) {
  EXPECT_EQ(pc::ShellCommandText(GetParam().tail), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandTexts,
    ::testing::Values(TextCase{"Command", Tail("echo hi"), "echo hi"},
                      TextCase{"Empty", Tail(""), ""},
                      TextCase{"LowerCaseSwitch", {5, '/', 'c', ' ', 'a', 'b', '\r'}, "ab"},
                      TextCase{"OtherSwitch", {5, '/', 'K', ' ', 'a', 'b', '\r'}, std::nullopt},
                      TextCase{"NoSwitch", {2, 'a', 'b', '\r'}, std::nullopt},
                      TextCase{"CountBeyondTheTail", {9, '/', 'C', ' ', 'a', '\r'}, std::nullopt},
                      TextCase{"NoTail", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<TextCase>& text) { return text.param.name; });

// The text every host shell is given, by tildoc run and tildoc view alike:
// UTF-8, tab kept, other control bytes as the glyphs the screen shows.
struct HostCommandCase {
  const char* name;
  std::string text;  // after "/C "
  std::string host;
};

void PrintTo(const HostCommandCase& c, std::ostream* out) { *out << c.name; }

class HostCommands : public ::testing::TestWithParam<HostCommandCase> {};

TEST_P(HostCommands, AreTheTextTheReaderSaw) {
  pc::ExecRequest request;
  request.program = "/bin/sh";
  request.tail = Tail(GetParam().text);
  const std::optional<pc::ShellCommand> command = pc::HostShellCommand(request);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->program, "/bin/sh");
  EXPECT_EQ(command->text, GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostCommands,
    ::testing::Values(HostCommandCase{"Plain", "dir /w", "dir /w"},
                      HostCommandCase{"Accent", "echo caf\x82", "echo caf\xC3\xA9"},
                      HostCommandCase{"Escape", "echo \x1B[2J", "echo \xE2\x86\x90[2J"},
                      HostCommandCase{"Nul", std::string("echo a\0b", 8), "echo a b"},
                      HostCommandCase{"Tab", "a\tb", "a\tb"},
                      HostCommandCase{"LineFeed", "a\nrm x", "a\xE2\x97\x99rm x"},
                      HostCommandCase{"NoBreakSpace",
                                      "a\xFF"
                                      "b",
                                      "a\xC2\xA0"
                                      "b"}),
    [](const ::testing::TestParamInfo<HostCommandCase>& c) { return c.param.name; });

TEST(HostShellCommand, NoneWithoutASlashCTailOrAProgram) {
  pc::ExecRequest request;
  request.program = "/bin/sh";
  request.tail = {2, 'a', 'b', '\r'};
  EXPECT_FALSE(pc::HostShellCommand(request).has_value());
  request.tail = Tail("ver");
  request.program.clear();
  EXPECT_FALSE(pc::HostShellCommand(request).has_value());
}

class HostShell : public InTemporaryDirectory {
 protected:
  // Runs a document whose first line is an X command, on the host's shell.
  RunResult Run(const std::string& command, bool consent,
                const std::vector<std::string>& environment = {"COMSPEC=/bin/sh",
                                                               "PATH=/usr/bin:/bin"}) {
    pc::ShellOptions options;
    if (consent) {
      options.consent = [this](const pc::ShellCommand& asked) {
        asked_.push_back(asked);
        return true;
      };
    }
    Scenario settings;
    settings.exec_handler = [options](pc::Pc& machine, pc::ExecRequest& request) {
      return pc::ShellExecHandler(machine, options)(request);
    };
    settings.setup = [&](pc::Pc& machine) { SetEnvironment(machine, environment); };
    // The command really runs: once, through the host's own service.
    settings.host_only = true;
    return View("~/X{" + command + "}\n", "", std::move(settings));
  }

  std::vector<pc::ShellCommand> asked_;
};

TEST_F(HostShell, RunsNothingWithoutConsent) {
  RunResult screen = Run("touch made.txt", false);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "made.txt"));
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_FALSE(screen.exec_requests[0].ran);
  EXPECT_EQ(screen.Row(1), press_any_key);
}

TEST_F(HostShell, RunsTheShellWithDashCAndTheCommandTextWithConsent) {
  RunResult screen = Run("touch made.txt; echo done", true);
  EXPECT_TRUE(std::filesystem::exists(directory_ / "made.txt"));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].program, "/bin/sh");
  EXPECT_EQ(asked_[0].text, "touch made.txt; echo done");
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_TRUE(screen.exec_requests[0].ran);
  EXPECT_EQ(screen.Row(0), "done");
  EXPECT_EQ(screen.Row(2), press_any_key);
}

TEST_F(HostShell, OutputShowsAsDosPrintsIt) {
  // Standard error too; LF starts a new line; tabs go to stops of eight.
  RunResult screen = Run("printf 'a\\tb\\n'; echo err >&2; printf 'caf\\303\\251'", true);
  EXPECT_EQ(screen.Row(0), "a       b");
  EXPECT_EQ(screen.Row(1), "err");
  EXPECT_EQ(screen.Row(2), "caf\x82");
  EXPECT_EQ(screen.Row(3), press_any_key);
}

TEST_F(HostShell, CommandTextBeyondAsciiReachesTheShellAsUtf8) {
  // The document's UTF-8 e-acute is code page 437's 82h in the image.
  RunResult screen = Run("printf '%s' \xC3\xA9 | od -An -tx1", true);
  EXPECT_EQ(screen.Row(0), " c3 a9");
}

TEST_F(HostShell, ControlBytesReachTheShellAsTheirGlyphs) {
  // Raw, 01h would be a byte the screen never showed; a NUL would cut the
  // command short.
  RunResult screen =
      Run("printf '%s' \x01 | od -An -tx1; echo a" + std::string(1, '\0') + "b", true);
  EXPECT_EQ(screen.Row(0), " e2 98 ba");
  EXPECT_EQ(screen.Row(1), "a b");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, "printf '%s' \xE2\x98\xBA | od -An -tx1; echo a b");
}

TEST_F(HostShell, CommandGetsTheEnvironmentBlock) {
  RunResult screen =
      Run("echo $TILDOC_FROM_BLOCK", true, {"COMSPEC=/bin/sh", "TILDOC_FROM_BLOCK=block value"});
  EXPECT_EQ(screen.Row(0), "block value");
}

TEST_F(HostShell, ProgramThatCannotStartFailsAsAMissingProgram) {
  RunResult screen = Run("echo never", true, {"COMSPEC=/nonexistent/shell"});
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_FALSE(screen.exec_requests[0].ran);
  EXPECT_EQ(screen.Row(0), "");
  EXPECT_EQ(screen.Row(1), press_any_key);
}

TEST_F(HostShell, CommandsFailureIsNotExamined) {
  RunResult screen = Run("echo failing; exit 3", true);
  ASSERT_EQ(screen.exec_requests.size(), 1u);
  EXPECT_TRUE(screen.exec_requests[0].ran);
  EXPECT_EQ(screen.Row(0), "failing");
}

// tildoc run runs a document's commands only when --allow-commands says so.

TEST_F(HostShell, TildocRunNeedsAllowCommands) {
  std::ofstream(directory_ / "doc.txt") << "~/X{touch made.txt; echo ran here}\nnext\n";
  std::string refused = test::Tildoc("run doc.txt").out;
  EXPECT_FALSE(std::filesystem::exists(directory_ / "made.txt"));
  // The screen shows no output of it; stderr names the command refused.
  EXPECT_EQ(refused.find("ran here "), std::string::npos) << refused;
  EXPECT_NE(refused.find("refused the document's command 'touch made.txt; echo ran here'"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find(press_any_key), std::string::npos) << refused;

  std::string allowed = test::Tildoc("run doc.txt --allow-commands").out;
  EXPECT_TRUE(std::filesystem::exists(directory_ / "made.txt"));
  EXPECT_EQ(allowed.substr(0, 9), "ran here ") << allowed;
}

}  // namespace
}  // namespace tildoc::test
