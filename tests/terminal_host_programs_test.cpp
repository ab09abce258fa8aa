// The host side of DOS EXEC and the printer devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temporary_directory.h"
#include "terminal/host_programs.h"

namespace tildoc::terminal {
namespace {

TEST(HostText, ConvertsCodePage437AndDisarmsControlBytes) {
  EXPECT_EQ(HostText("echo caf\x82", true), "echo caf\xC3\xA9");
  EXPECT_EQ(HostText("a\tb", true), "a\tb");
  EXPECT_EQ(HostText("\x1B[2J", true), "\xE2\x86\x90[2J");  // Esc shows as its arrow
  EXPECT_EQ(HostText("caf\x82 \xC4", false), "cafe -");
  for (int byte = 0; byte < 256; ++byte) {
    // Building the string by count keeps the zero byte, which a C string would end at.
    const std::string text = HostText(std::string(1, static_cast<char>(byte)), false);
    ASSERT_EQ(text.size(), 1u) << byte;
    if (byte != '\t') {
      EXPECT_TRUE(text[0] >= 0x20 && text[0] < 0x7F) << byte;
    }
  }
}

TEST(PrintableText, GivesUtf8LinesForTheSpooler) {
  // The literal is broken after \x0C because a hex escape takes every hex digit that follows, and
  // the c, a and f of "caf" are all hex digits.
  const std::string document =
      "Title\r\n\x0C"
      "caf\x82\tend\r\nbox \xDA\xC4\xBF\r\n";
  const std::vector<uint8_t> bytes(document.begin(), document.end());
  EXPECT_EQ(PrintableText(bytes),
            "Title\n\x0C"
            "caf\xC3\xA9\tend\nbox \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n");
  // Unlike tab and form feed, which pass through above, these bytes come out as their glyphs, with
  // NUL as a space.
  const std::vector<uint8_t> controls{0x00, 0x01, 0x1B, 'x'};
  EXPECT_EQ(PrintableText(controls), " \xE2\x98\xBA\xE2\x86\x90x");
}

class SpoolerTest : public test::WithTemporaryDirectory {
 protected:
  void SetUp() override {
    WithTemporaryDirectory::SetUp();
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
  }
  // PATH belongs to the whole process, so it is put back before later tests look up programs.
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    WithTemporaryDirectory::TearDown();
  }
  // Scripts run with PATH cut down to the temporary directory, so they must name tools in full, as
  // in /bin/cat.
  void Install(const std::string& name, const std::string& script) {
    Write(name, "#!/bin/sh\n" + script + "\n");
    chmod(Path(name).c_str(), 0755);
  }
  std::string saved_path_;
};

TEST_F(SpoolerTest, PrefersLpAndSendsItTheText) {
  // This lpr fails, so choosing it over lp would show up below.
  Install("lpr", "exit 1");
  Install("lp", "/bin/cat > " + Path("printed"));
  setenv("PATH", directory_.c_str(), 1);
  const std::optional<std::vector<std::string>> spooler = FindPrintSpooler();
  ASSERT_TRUE(spooler.has_value());
  EXPECT_EQ(spooler->front(), Path("lp"));
  EXPECT_TRUE(SendToSpooler(*spooler, "one\ntwo\n"));
  EXPECT_EQ(Read("printed"), "one\ntwo\n");
}

TEST_F(SpoolerTest, FallsBackToLprAndReportsItsFailure) {
  // The script reads all its input first, which leaves exit status 3 as the only sign of failure.
  Install("lpr", "/bin/cat > /dev/null; exit 3");
  setenv("PATH", directory_.c_str(), 1);
  const std::optional<std::vector<std::string>> spooler = FindPrintSpooler();
  ASSERT_TRUE(spooler.has_value());
  EXPECT_EQ(spooler->front(), Path("lpr"));
  EXPECT_FALSE(SendToSpooler(*spooler, "text\n"));
}

TEST_F(SpoolerTest, NoneWithoutASpooler) {
  setenv("PATH", directory_.c_str(), 1);
  EXPECT_FALSE(FindPrintSpooler().has_value());
}

TEST_F(SpoolerTest, ASpoolerThatLeavesUnreadHasNotPrinted) {
  Install("lp", "exit 0");
  setenv("PATH", directory_.c_str(), 1);
  // More than a pipe holds: the write meets the closed pipe, which must
  // neither kill the process nor count as printed.
  const std::string big(1 << 20, 'x');
  // The script exits with 0, so a good exit status alone must not count as success.
  EXPECT_FALSE(SendToSpooler(*FindPrintSpooler(), big));
}

TEST(IsExecutable, OnlyRunnableFiles) {
  EXPECT_TRUE(IsExecutable("/bin/sh"));
  // A directory may carry execute bits too, so the permission bits alone do not decide.
  EXPECT_FALSE(IsExecutable("/bin"));
  EXPECT_FALSE(IsExecutable("/etc/passwd"));
  EXPECT_FALSE(IsExecutable(""));
  EXPECT_FALSE(IsExecutable("/no/such/shell"));
}

}  // namespace
}  // namespace tildoc::terminal
