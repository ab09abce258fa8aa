// tildoc build: the files it reads and writes, its default title, its
// warnings, and the one-line errors that leave nothing written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "convert/build.h"
#include "convert/image_check.h"
#include "convert_support.h"
#include "temporary_directory.h"

namespace tildoc::convert {
namespace {

using namespace test;

class BuildCommand : public WithTemporaryDirectory {
 protected:
  // Runs `tildoc build ARGS...`; returns the exit code, stderr in err_.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tildoc", "build"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    CLI::App app;
    app.require_subcommand(1);
    int exit_code = -1;
    cli::AddBuildCommand(app, exit_code);
    testing::internal::CaptureStderr();
    app.parse(static_cast<int>(argv.size()), argv.data());
    err_ = testing::internal::GetCapturedStderr();
    return exit_code;
  }

  std::string err_;
};

TEST_F(BuildCommand, WritesTheExecutable) {
  Write("notes.txt", "Hello\n\tworld\n");
  Write("notice.txt", "Line one\r\nLine two");
  // The 24 bytes reported are 7 for the first line, 11 for the second with its tab widened to 4
  // spaces, and 3 table entries of 2 bytes, one entry more than there are lines.
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("NOTES.EXE"), "--title", "My notes", "--notice",
                 Path("notice.txt"), "--tabs", "4"}),
            0)
      << err_;
  // Hello CR LF, four spaces, world CR LF, and three LineTable entries.
  EXPECT_EQ(err_, "wrote " + Path("NOTES.EXE") + ": 24 of 59 544 bytes used, 2 lines\n");
  // The same options go straight to Build, so a flag the command dropped or misread shows as a
  // byte difference. The notice's last line has no line end and still counts.
  BuildOptions options;
  options.title = "My notes";
  options.notice_lines = {"Line one", "Line two"};
  options.tabs = 4;
  const BuildResult expected = Build("Hello\n\tworld\n", options);
  EXPECT_EQ(ReadFile(Path("NOTES.EXE")), expected.exe);
  // The whole directory is compared, so a leftover temporary file would fail the test as well.
  EXPECT_EQ(Names(), (std::vector<std::string>{"NOTES.EXE", "notes.txt", "notice.txt"}));
}

TEST_F(BuildCommand, DefaultTitleIsTheFileName) {
  Write("notes.txt", "x\n");
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("out.exe")}), 0) << err_;
  const std::vector<uint8_t> image = ImageFromExecutable(ReadFile(Path("out.exe")));
  // Nine characters centred in 80 columns start at (80 - 9) / 2 = 35, rounded down.
  EXPECT_EQ(At(image, 0x1095 + 35, 9), "notes.txt");
  // An explicit empty title stays empty.
  ASSERT_EQ(Run({Path("notes.txt"), "-o", Path("out.exe"), "--title", ""}), 0) << err_;
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("out.exe"))), 0x1095, 81), Zeros(81));
}

TEST_F(BuildCommand, AnyFileNameMakesADefaultTitle) {
  const std::string name = "caf\xE9 \u20AC " + std::string(90, 'n') + ".txt";
  Write(name, "x\n");
  ASSERT_EQ(Run({Path(name), "-o", Path("out.exe")}), 0) << err_;
  // The stray byte E9 and the euro sign each become '?'. That makes 7 characters, so 73 of the 90
  // n's fill the 80 columns and a zero byte ends the field.
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("out.exe"))), 0x1095, 81),
            "caf? ? " + std::string(73, 'n') + Zeros(1));
  // A title given is still checked.
  EXPECT_EQ(Run({Path(name), "-o", Path("out.exe"), "--title", "\u20AC"}), 1);
  EXPECT_EQ(err_, "tildoc build: " + Path(name) +
                      ": title, column 1: U+20AC euro sign has no code page 437 form; write "
                      "'EUR' (--replace does it)\n");
}

TEST_F(BuildCommand, Cp437InputIsTakenAsItIs) {
  Write("dos.txt", "\xC9\xCD\xBB\r\n");
  ASSERT_EQ(Run({Path("dos.txt"), "-o", Path("d.exe"), "--cp437"}), 0) << err_;
  EXPECT_EQ(At(ImageFromExecutable(ReadFile(Path("d.exe"))), layout::document_start, 5),
            "\xC9\xCD\xBB\r\n");
  // As UTF-8 the same bytes are one error, which names --cp437; what follows
  // the bad byte reads as a character of two bytes, and is no character the
  // author wrote.
  EXPECT_EQ(Run({Path("dos.txt"), "-o", Path("e.exe")}), 1);
  EXPECT_EQ(err_, Path("dos.txt") +
                      ":1:1: error: byte C9h is not valid UTF-8; it holds code page 437 box "
                      "drawing: build with --cp437 [invalid-utf-8]\n"
                      "tildoc build: " +
                      Path("dos.txt") +
                      ": 1 error, 0 warnings; 6 of 59 544 bytes used; nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(Path("e.exe")));
}

TEST_F(BuildCommand, WarnsAboutDroppedNoticeLines) {
  Write("notes.txt", "x\n");
  std::string notice;
  for (int i = 0; i < 10; ++i) notice += std::string(40, 'n') + "\n";
  Write("notice.txt", notice);
  ASSERT_EQ(
      Run({Path("notes.txt"), "-o", Path("out.exe"), "--notice", Path("notice.txt"), "--quiet"}),
      0);
  // The comparison is exact, so it also shows that --quiet drops the "wrote" line but keeps this
  // warning.
  EXPECT_EQ(err_,
            "tildoc build: warning: the banner has room for 6 of the 10 notice lines; the last 4 "
            "are left out\n");
  EXPECT_TRUE(std::filesystem::exists(Path("out.exe")));
}

// The test replaces a leading "DIR/" in an argument, and each "DIR/" in the message, with the
// temporary directory's path.
struct CommandErrorCase {
  const char* name;
  std::vector<std::string> args;  // NAME stands for the directory's path
  std::string message;            // after "tildoc build: "
};

void PrintTo(const CommandErrorCase& c, std::ostream* out) { *out << c.name; }

class BuildCommandError : public BuildCommand,
                          public testing::WithParamInterface<CommandErrorCase> {};

TEST_P(BuildCommandError, OneLineAndNothingWritten) {
  Write("good.txt", "fine\n");
  Write("bad.txt", "caf\xE9\n");
  // The output exists beforehand, so a failed build that truncated or replaced it would be
  // noticed.
  Write("old.exe", "previous contents");
  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    if (arg.starts_with("DIR/")) arg = Path(arg.substr(4));
    args.push_back(arg);
  }
  EXPECT_EQ(Run(args), 1);
  std::string message = GetParam().message;
  // The search restarts from the beginning after each replacement, so it ends because the
  // directory's own path holds no "DIR/".
  for (size_t at; (at = message.find("DIR/")) != std::string::npos;) {
    message.replace(at, 4, directory_.string() + "/");
  }
  EXPECT_EQ(err_, "tildoc build: " + message + "\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"bad.txt", "good.txt", "old.exe"}));
  EXPECT_EQ(AsString(ReadFile(Path("old.exe"))), "previous contents");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BuildCommandError,
    testing::Values(CommandErrorCase{"MissingInput",
                                     {"DIR/none.txt", "-o", "DIR/old.exe"},
                                     "cannot read DIR/none.txt: No such file or directory"},
                    CommandErrorCase{
                        "LongTitle",
                        {"DIR/good.txt", "-o", "DIR/old.exe", "--title", std::string(81, 't')},
                        "DIR/good.txt: the title has 81 columns; the title row has 80"},
                    CommandErrorCase{"MissingNotice",
                                     {"DIR/good.txt", "-o", "DIR/old.exe", "--notice", "DIR/n"},
                                     "cannot read DIR/n: No such file or directory"},
                    CommandErrorCase{"OutputDirectoryMissing",
                                     {"DIR/good.txt", "-o", "DIR/no/such.exe"},
                                     "cannot write DIR/no/such.exe: No such file or directory"}),
    [](const testing::TestParamInfo<CommandErrorCase>& param_info) {
      // GoogleTest builds the test's name from this, so case names must be unique and made of
      // letters and digits.
      return param_info.param.name;
    });

}  // namespace
}  // namespace tildoc::convert
