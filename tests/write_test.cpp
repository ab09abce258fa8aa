// T: the document written to a file or a printer, and the message when the
// write fails. Each test works in a directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/layout.h"
#include "platform/pc/script.h"
#include "scenario.h"
#include "temporary_directory.h"

namespace tildoc::test {
namespace {

constexpr const char* kHelp =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,";
// Markup and all: the file gets the text as the image holds it.
constexpr const char* kDocument = "~/H{Own title}first ~4Eline\nsecond ~~ line\n";
constexpr const char* kWritten = "~/H{Own title}first ~4Eline\r\nsecond ~~ line\r\n";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Write : public InTemporaryDirectory {
 protected:
  Screen View(const std::string& keys, const std::string& document = kDocument) {
    Scenario scenario;
    scenario.document = document;
    scenario.keys = keys;
    scenario.title = "Test";
    scenario.printer = printer_;
    return RunScenario(scenario);
  }

  std::function<bool(const std::string&, const std::vector<uint8_t>&)> printer_;
};

TEST_F(Write, PromptsInTheTextWindowWithTheFieldAtRowFiveColumnNine) {
  Screen screen = View("T");
  EXPECT_EQ(screen.Row(0), "Own title");
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.Row(2), "  If you want to write to a file enter the file name.");
  EXPECT_EQ(screen.Row(3), "  If you want to print the file enter LPT1 or LPT2");
  EXPECT_EQ(screen.Row(4), "");
  EXPECT_EQ(screen.Row(5), "  ENTER:");
  EXPECT_EQ(screen.Attribute(2, 2), 0x4E);  // the colour last drawn clears the window
  EXPECT_EQ(screen.Attribute(5, 8), 0x4E);
  for (int column = 9; column < 9 + 64; ++column) EXPECT_EQ(screen.Attribute(5, column), 0x71);
  EXPECT_EQ(screen.Attribute(5, 73), 0x4E);
  EXPECT_EQ(screen.cursor_row, 5);
  EXPECT_EQ(screen.cursor_column, 9);
  // The footer row stays as it was.
  EXPECT_EQ(screen.FullRow(24), std::string(kHelp) + "Row=0001,Col=001 ");
}

TEST_F(Write, PromptGoesThroughTheBiosCursorOnTheDirectPathToo) {
  Screen screen = View("S T");
  EXPECT_EQ(screen.Row(2), "  If you want to write to a file enter the file name.");
  EXPECT_EQ(screen.cursor_row, 5);
  EXPECT_EQ(screen.cursor_column, 9);
}

TEST_F(Write, EnterWritesTheRawDocumentAndRedrawsTheViewSilently) {
  Screen screen = View("T \"out.txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "out.txt"), kWritten);
  EXPECT_EQ(screen.Row(1), "first line");
  EXPECT_EQ(screen.Row(2), "second ~ line");
  EXPECT_EQ(screen.FullRow(24), std::string(kHelp) + "Row=0001,Col=001 ");
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, ExistingLongerFileEndsUpHoldingExactlyTheDocument) {
  std::ofstream(directory_ / "out.txt", std::ios::binary) << std::string(5000, 'z');
  View("T \"out.txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "out.txt"), kWritten);
}

TEST_F(Write, ViewAfterTheWriteIsTheViewBefore) {
  std::string document = NumberedLines(60);
  Screen screen = View("PgDn Right T \"lines.txt\" Enter", document);
  EXPECT_EQ(screen.Word(layout::top_line.offset), 23);
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.Position(), "Row=0024,Col=021");
  EXPECT_EQ(std::filesystem::file_size(directory_ / "lines.txt"),
            screen.Word(layout::document_length.offset));
}

TEST_F(Write, EscWritesNothingAndEmptiesTheField) {
  Screen screen = View("T \"out.txt\" Esc T");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "out.txt"));
  EXPECT_EQ(screen.Row(5), "  ENTER:");
  EXPECT_EQ(screen.Byte(layout::file_field.cells()), 0);
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, NameLastConfirmedIsShownAgain) {
  Screen screen = View("T \"out.txt\" Enter T");
  EXPECT_EQ(screen.Row(5), "  ENTER: out.txt");
  EXPECT_EQ(screen.Attribute(5, 9), 0x70);
}

TEST_F(Write, PrinterGetsTheDocumentsBytes) {
  std::string device;
  std::vector<uint8_t> printed;
  printer_ = [&](const std::string& name, const std::vector<uint8_t>& data) {
    device = name;
    printed = data;
    return true;
  };
  Screen screen = View("T \"lpt1\" Enter");
  EXPECT_EQ(device, "LPT1");
  EXPECT_EQ(std::string(printed.begin(), printed.end()), kWritten);
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, PrinterThatRefusesTheDocumentShowsTheFailure) {
  printer_ = [](const std::string&, const std::vector<uint8_t>&) { return false; };
  Screen screen = View("T \"LPT2\" Enter");
  EXPECT_EQ(screen.Row(24), "Write failed");
  EXPECT_EQ(screen.bells, 1);
}

TEST_F(Write, DeviceWithoutAnEndIsWrittenSilently) {
  Screen screen = View("T \"/dev/null\" Enter");
  EXPECT_EQ(screen.bells, 0);
  EXPECT_EQ(screen.FullRow(24), std::string(kHelp) + "Row=0001,Col=001 ");
}

// When the name can only be opened, the write lands on the file's start; the
// write of no bytes that follows ends the file there. On the host 3Ch empties
// any file that 3Dh could open, so this step is shown on the DOS services.
TEST_F(Write, WriteOfNoBytesEndsAnOpenedFileAtThePosition) {
  std::ofstream(directory_ / "old.txt", std::ios::binary) << std::string(300, 'z');
  pc::ScriptHost driver({});
  pc::Pc machine(driver);
  const uint16_t segment = pc::Pc::program_segment;
  const std::string name = "old.txt";
  for (size_t i = 0; i <= name.size(); ++i) {
    machine.At(segment, static_cast<uint16_t>(0x200 + i)) =
        i < name.size() ? static_cast<uint8_t>(name[i]) : uint8_t{0};
  }
  for (uint16_t i = 0; i < 10; ++i) machine.At(segment, static_cast<uint16_t>(0x300 + i)) = 'a';
  uint16_t handle = 0;
  uint16_t written = 0;
  ASSERT_TRUE(machine.DosOpen(segment, 0x200, 0x02, handle));
  ASSERT_TRUE(machine.DosWrite(handle, segment, 0x300, 10, written));
  EXPECT_EQ(written, 10);
  ASSERT_TRUE(machine.DosWrite(handle, segment, 0x300, 0, written));
  machine.DosClose(handle);
  EXPECT_EQ(FileText(directory_ / "old.txt"), std::string(10, 'a'));
}

// Names the document cannot be written to: the footer row says so, with a
// bell, until a key is pressed.
struct FailureCase {
  const char* name;
  const char* keys;
};

class Failures : public Write, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, ShowWriteFailedUntilTheNextKey) {
  Screen screen = View(GetParam().keys);
  EXPECT_EQ(screen.FullRow(24), "Write failed" + std::string(68, ' '));
  for (int column = 0; column < 80; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x70);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 12);

  Screen after = View(std::string(GetParam().keys) + " x");
  EXPECT_EQ(after.FullRow(24), std::string(kHelp) + "Row=0001,Col=001 ");
  EXPECT_EQ(after.Row(1), "first line");
  EXPECT_EQ(after.bells, 1);
  EXPECT_EQ(after.exit_code, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Failures,
    ::testing::Values(FailureCase{"MissingDirectory", "T \"nowhere/out.txt\" Enter"},
                      FailureCase{"EmptyName", "T Enter"},
                      FailureCase{"Directory", "T \".\" Enter"},
                      FailureCase{"FullDisk", "T \"/dev/full\" Enter"},
                      FailureCase{"PrinterThatIsNotThere", "T \"LPT2\" Enter"}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return failure.param.name; });

TEST_F(Write, FailedWriteCreatesNothing) {
  View("T \"nowhere/out.txt\" Enter x");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "nowhere"));
}

// The key that ends the message does nothing else: Esc quits only after it.
TEST_F(Write, KeyThatEndsTheMessageIsUsedUp) {
  Screen screen = View("T Enter Esc");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  Screen quit = View("T Enter Esc Esc");
  EXPECT_EQ(quit.exit_code, 0);
}

}  // namespace
}  // namespace tildoc::test
