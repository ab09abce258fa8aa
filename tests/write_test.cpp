// T: the document written to a file or a printer, and the message when the
// write fails. Each test works in a directory of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/image/layout.h"
#include "file_text.h"
#include "pc/dos_files.h"
#include "pc/script.h"
#include "scenario.h"
#include "temporary_directory.h"

namespace tildoc::test {
namespace {

// Markup and all: the file gets the text as the image holds it.
constexpr const char* document_text = "~/H{Own title}first ~4Eline\nsecond ~~ line\n";
// The tests' text has bare line feeds, and each comes out as CR LF. The colour code, the title
// markup and the doubled tilde stay as they are.
constexpr const char* written_text = "~/H{Own title}first ~4Eline\r\nsecond ~~ line\r\n";

// Bytes into the program's segment, for calling the DOS services directly.
void Put(pc::Pc& machine, uint16_t offset, const std::string& bytes) {
  // Nothing is appended, so a caller that passes a DOS name must count its closing zero byte in
  // the string.
  for (size_t i = 0; i < bytes.size(); ++i) {
    machine.At(pc::Pc::program_segment, static_cast<uint16_t>(offset + i)) =
        static_cast<uint8_t>(bytes[i]);
  }
}

// Everything in the test's directory, by name: no temporary file may stay.
std::set<std::string> Entries(const std::filesystem::path& directory) {
  // The set makes the comparison independent of the order in which the host lists the directory.
  // Subdirectories are named too, but not entered, so a test that makes one has to expect it.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Writes past this many bytes of any file fail as on a full disk. The limit
// holds for root too, so the failure cannot be overridden.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered: an ordinary process may raise it again up to the hard limit,
  // which the destructor relies on. SIGXFSZ has to be ignored, since by default it ends the
  // process; ignored, the write returns an error as it does on a full disk.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  // The limit goes back first. If the signal's old action returned before it, a write in between
  // could still end the test program.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  // A copy would lift the limit at its own end while the first object is still meant to hold it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_signal_)(int) = SIG_DFL;
};

// The names typed in the scripts are relative and the results are looked up under directory_, so
// these tests depend on the base fixture making that directory the current one.
class Write : public InTemporaryDirectory {
 protected:
  // With the test's printer, when it sets one.
  RunResult View(const std::string& keys, const std::string& document = document_text) {
    // The call must be qualified, because inside the class the plain name finds this method and
    // not the free function. printer_ is copied into the settings, so a test can call View several
    // times with the same printer.
    Scenario settings;
    settings.printer = printer_;
    settings.host_files = host_files_;
    return test::View(document, keys, std::move(settings));
  }

  // Called with the device's name and the bytes to print; false means that the printer refuses
  // them. Left empty, there is no printer, and writing to LPT2 ends in "Write failed".
  std::function<bool(const std::string&, const std::vector<uint8_t>&)> printer_;
  // Files already there, directories and devices of the host.
  bool host_files_ = false;
};

TEST_F(Write, PromptsInTheTextWindowWithTheFieldAtRowFiveColumnNine) {
  RunResult screen = View("T");
  // The title comes from the document's own title markup and starts at column 0, unlike the
  // centred one of the default scenario.
  EXPECT_EQ(screen.Row(0), "Own title");
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.Row(2), "  If you want to write to a file enter the file name.");
  EXPECT_EQ(screen.Row(3), "  If you want to print the file enter LPT1 or LPT2");
  EXPECT_EQ(screen.Row(4), "");
  EXPECT_EQ(screen.Row(5), "  ENTER:");
  EXPECT_EQ(screen.Attribute(2, 2), 0x4E);  // the colour last drawn clears the window
  EXPECT_EQ(screen.Attribute(5, 8), 0x4E);
  // The field is 64 cells wide, columns 9 to 72. Column 73 is checked next to show that the
  // field's colour ends there.
  for (int column = 9; column < 9 + 64; ++column) EXPECT_EQ(screen.Attribute(5, column), 0x71);
  EXPECT_EQ(screen.Attribute(5, 73), 0x4E);
  EXPECT_EQ(screen.cursor_row, 5);
  EXPECT_EQ(screen.cursor_column, 9);
  // The footer row stays as it was.
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
}

TEST_F(Write, PromptGoesThroughTheBiosCursorOnTheDirectPathToo) {
  RunResult screen = View("S T");
  EXPECT_EQ(screen.Row(2), "  If you want to write to a file enter the file name.");
  // Drawing through the direct path leaves the BIOS cursor where it was, so a cursor in the field
  // shows that the prompt did not take that path.
  EXPECT_EQ(screen.cursor_row, 5);
  EXPECT_EQ(screen.cursor_column, 9);
}

TEST_F(Write, EnterWritesTheRawDocumentAndRedrawsTheViewSilently) {
  RunResult screen = View("T \"out.txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "out.txt"), written_text);
  EXPECT_EQ(screen.Row(1), "first line");
  // On the screen the doubled tilde is a single one, while the file keeps both: the write takes
  // the document's bytes and not what is displayed.
  EXPECT_EQ(screen.Row(2), "second ~ line");
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, ExistingLongerFileEndsUpHoldingExactlyTheDocument) {
  // The old content is far longer than the document, so any of it left behind would show as a tail
  // of z's.
  std::ofstream(directory_ / "out.txt", std::ios::binary) << std::string(5000, 'z');
  View("T \"out.txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "out.txt"), written_text);
}

TEST_F(Write, ViewAfterTheWriteIsTheViewBefore) {
  std::string document = NumberedLines(60);
  RunResult screen = View("PgDn Right T \"lines.txt\" Enter", document);
  EXPECT_EQ(Top(screen), 23);
  EXPECT_EQ(screen.Row(1), "");
  EXPECT_EQ(screen.Position(), "Row=0024,Col=021");
  // The length kept in the image counts the bytes as they are written, CR LF included, so it must
  // equal the size of the file.
  EXPECT_EQ(std::filesystem::file_size(directory_ / "lines.txt"),
            screen.Word(layout::document_length.offset));
}

TEST_F(Write, EscWritesNothingAndEmptiesTheField) {
  // The second T opens the prompt again; without it the test could not tell whether the typed name
  // survived the Esc. After Enter it does, as NameLastConfirmedIsShownAgain checks.
  RunResult screen = View("T \"out.txt\" Esc T");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "out.txt"));
  EXPECT_EQ(screen.Row(5), "  ENTER:");
  EXPECT_EQ(screen.Byte(layout::file_field.cells()), 0);
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, NameLastConfirmedIsShownAgain) {
  RunResult screen = View("T \"out.txt\" Enter T");
  EXPECT_EQ(screen.Row(5), "  ENTER: out.txt");
  // A name offered again has attribute 0x70, whereas the empty field is drawn in 0x71.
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
  RunResult screen = View("T \"lpt1\" Enter");
  // The name was typed in small letters; the printer is told the device's name in capitals.
  EXPECT_EQ(device, "LPT1");
  EXPECT_EQ(std::string(printed.begin(), printed.end()), written_text);
  EXPECT_EQ(screen.bells, 0);
}

TEST_F(Write, PrinterThatRefusesTheDocumentShowsTheFailure) {
  printer_ = [](const std::string&, const std::vector<uint8_t>&) { return false; };
  RunResult screen = View("T \"LPT2\" Enter");
  EXPECT_EQ(screen.Row(24), "Write failed");
  EXPECT_EQ(screen.bells, 1);
}

TEST_F(Write, DeviceWithoutAnEndIsWrittenSilently) {
  host_files_ = true;
  RunResult screen = View("T \"/dev/null\" Enter");
  EXPECT_EQ(screen.bells, 0);
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
}

// When the name can only be opened, the write lands on the file's start; the
// write of no bytes that follows ends the file there. On the host 3Ch takes
// nearly every file that 3Dh could open (not one in a directory the user
// cannot write to), so this step is shown on the DOS services.
TEST_F(Write, WriteOfNoBytesEndsAnOpenedFileAtThePosition) {
  std::ofstream(directory_ / "old.txt", std::ios::binary) << std::string(300, 'z');
  pc::ScriptHost driver({});
  pc::Pc machine(driver);
  const uint16_t segment = pc::Pc::program_segment;
  // The length 8 takes in the zero byte after the seven characters, because a DOS name ends at it.
  Put(machine, 0x200, std::string("old.txt", 8));
  Put(machine, 0x300, std::string(10, 'a'));
  uint16_t handle = 0;
  uint16_t written = 0;
  // Opening, unlike creating, keeps the 300 old bytes. The first write replaces 10 of them and
  // leaves the position at 10 with 290 still behind it; the write of 0 bytes cuts those off.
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
  const char* plain_file = nullptr;  // made first, as a regular file
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Failures : public Write, public ::testing::WithParamInterface<FailureCase> {};

// Each case is run twice from the start: once ending with the message on the screen, once with one
// more key. The second run can repeat the first because a failed write leaves the directory as it
// was.
TEST_P(Failures, ShowWriteFailedUntilTheNextKey) {
  host_files_ = true;
  // The file has to be there before the viewer runs, so that a path that goes through it fails for
  // having a file where a directory is needed.
  if (GetParam().plain_file != nullptr) std::ofstream(directory_ / GetParam().plain_file) << "x";
  RunResult screen = View(GetParam().keys);
  EXPECT_EQ(screen.FullRow(24), "Write failed" + std::string(68, ' '));
  for (int column = 0; column < 80; ++column) EXPECT_EQ(screen.Attribute(24, column), 0x70);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.cursor_row, 24);
  // The message has 12 characters, and the cursor stays right behind them.
  EXPECT_EQ(screen.cursor_column, 12);

  RunResult after = View(std::string(GetParam().keys) + " x");
  EXPECT_EQ(after.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
  EXPECT_EQ(after.Row(1), "first line");
  // Still one bell: the key that ends the message does not ring another, and the footer and the
  // text are back.
  EXPECT_EQ(after.bells, 1);
  EXPECT_EQ(after.exit_code, std::nullopt);
}

// C++ halves the backslashes of these literals, so the key script holds two of them for one
// separator in the name.
INSTANTIATE_TEST_SUITE_P(
    Names, Failures,
    ::testing::Values(FailureCase{"MissingDirectory", "T \"nowhere/out.txt\" Enter"},
                      FailureCase{"EmptyName", "T Enter"},
                      FailureCase{"Directory", "T \".\" Enter"},
                      FailureCase{"FullDisk", "T \"/dev/full\" Enter"},
                      FailureCase{"PrinterThatIsNotThere", "T \"LPT2\" Enter"},
                      FailureCase{"ParentIsAFile", "T \"plain\\\\out.txt\" Enter", "plain"},
                      FailureCase{"SerialPort", "T \"com1\" Enter"},
                      FailureCase{"AuxWithExtension", "T \"Aux.txt\" Enter"},
                      FailureCase{"DeviceInAMissingDirectory", "T \"nowhere\\\\nul\" Enter"},
                      FailureCase{"Wildcard", "T \"*.txt\" Enter"},
                      FailureCase{"ColonInsideTheName", "T \"a:b:c\" Enter"}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return failure.param.name; });

TEST_F(Write, FailedWriteCreatesNothing) {
  // The last key ends the message, so the check covers the whole course of a failed write. A
  // missing directory must not be made on the way.
  View("T \"nowhere/out.txt\" Enter x");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "nowhere"));
}

// A created file is written beside the old one and takes its place only when
// closed after a complete write.
TEST_F(Write, FailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  host_files_ = true;
  std::ofstream(directory_ / "out.txt", std::ios::binary) << "the old text";
  RunResult screen;
  {
    // The block keeps the limit to the run of the viewer. It holds for the whole process, so
    // beyond the block it could also stop the test's own output when that goes to a file.
    const FileSizeLimit full(16);  // the document has more
    screen = View("T \"out.txt\" Enter");
  }
  EXPECT_EQ(screen.Row(24), "Write failed");
  EXPECT_EQ(FileText(directory_ / "out.txt"), "the old text");
  // Comparing the whole directory also catches a half-written temporary file, which a look at
  // out.txt alone would miss.
  EXPECT_EQ(Entries(directory_), std::set<std::string>{"out.txt"});
}

TEST_F(Write, FailedWriteOfANewFileCreatesNone) {
  host_files_ = true;
  RunResult screen;
  {
    const FileSizeLimit full(16);
    screen = View("T \"new.txt\" Enter");
  }
  EXPECT_EQ(screen.Row(24), "Write failed");
  // There is no old file to keep here, so neither the name itself nor a temporary file may remain.
  EXPECT_TRUE(Entries(directory_).empty());
}

TEST_F(Write, WriteLeavesOnlyTheFile) {
  std::ofstream(directory_ / "out.txt", std::ios::binary) << std::string(5000, 'z');
  View("T \"out.txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "out.txt"), written_text);
  EXPECT_EQ(Entries(directory_), std::set<std::string>{"out.txt"});
}

TEST_F(Write, ReplacedFileKeepsItsPermissionsAndOwner) {
  const std::filesystem::path file = directory_ / "private.txt";
  std::ofstream(file) << "old";
  // chmod sets the bits exactly, while the mode of a newly made file also depends on the umask.
  // The file that takes the old one's place is a new one, so these bits have to be carried over to
  // it.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Giving a file to another user needs root, so the owner is set and checked only then. The
  // numbers need no accounts on the host.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
  }
  View("T \"private.txt\" Enter");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // st_mode also holds the file's type; the mask leaves the permission bits and the set-id and
  // sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  }
  EXPECT_EQ(FileText(file), written_text);
}

TEST_F(Write, ThroughASymbolicLinkTheFileItNamesIsReplaced) {
  std::filesystem::create_directory(directory_ / "real");
  std::ofstream(directory_ / "real" / "doc.txt") << "old";
  // The target is relative to the link's own directory. If the new file were put in place of
  // link.txt itself, the link would become a regular file and real/doc.txt would keep its old
  // text.
  std::filesystem::create_symlink("real/doc.txt", directory_ / "link.txt");
  View("T \"link.txt\" Enter");
  EXPECT_TRUE(std::filesystem::is_symlink(directory_ / "link.txt"));
  EXPECT_EQ(FileText(directory_ / "real" / "doc.txt"), written_text);
  // Nothing but the document may be left beside the link's target either.
  EXPECT_EQ(Entries(directory_ / "real"), std::set<std::string>{"doc.txt"});
}

TEST_F(Write, ReadOnlyFileIsNotReplaced) {
  host_files_ = true;
  // DOS's read-only attribute: refused whoever asks, root too.
  const std::filesystem::path file = directory_ / "locked.txt";
  std::ofstream(file) << "old";
  // Putting a new file in the place of an old one needs write permission on the directory, not on
  // the file, so the host would not refuse it by itself. The write has to look at the mode first.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  RunResult screen = View("T \"locked.txt\" Enter");
  EXPECT_EQ(screen.Row(24), "Write failed");
  EXPECT_EQ(FileText(file), "old");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// Names are DOS names in code page 437.
struct NameCase {
  const char* name;
  // The quotes are part of the script, because characters given by code, such as key:82:00 for the
  // accented e, stand outside them as separate keys.
  std::string typed;  // the key script for the name
  std::string host_path;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class Names : public Write, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, WriteTheHostFileDosWould) {
  host_files_ = true;
  // Made for every case, so that the names with a directory find it. The cases without one must
  // then leave it untouched.
  std::filesystem::create_directory(directory_ / "sub");
  RunResult screen = View("T " + GetParam().typed + " Enter");
  EXPECT_EQ(screen.bells, 0);
  EXPECT_EQ(FileText(directory_ / GetParam().host_path), written_text);
  std::set<std::string> expected{"sub"};
  // Entries sees the top level only, so the first part of the path is what counts: "sub/out.txt"
  // gives "sub", which the set already holds, and a path without a slash is taken whole.
  const std::string first = GetParam().host_path.substr(0, GetParam().host_path.find('/'));
  expected.insert(first);
  EXPECT_EQ(Entries(directory_), expected);
}

// The drive letter is dropped, whichever it is, and a directory is found in any case, while a new
// file keeps the spelling typed. com5 and nullify.txt are ordinary files: the first is beyond the
// four serial ports, the second merely begins with a device's name.
INSTANTIATE_TEST_SUITE_P(
    CodePage437, Names,
    ::testing::Values(NameCase{"Accented", "\"caf\" key:82:00 \".txt\"", "caf\u00e9.txt"},
                      NameCase{"BoxAndGreek", "key:C9:00 key:E3:00", "\u2554\u03c0"},
                      NameCase{"Backslash", "\"sub\\\\out.txt\"", "sub/out.txt"},
                      NameCase{"DriveLetter", "\"C:out.txt\"", "out.txt"},
                      NameCase{"DriveAndDirectory", "\"z:sub\\\\OUT.TXT\"", "sub/OUT.TXT"},
                      NameCase{"DirectoryInAnyCase", "\"SUB\\\\S3.TXT\"", "sub/S3.TXT"},
                      NameCase{"NotADevice", "\"com5\"", "com5"},
                      NameCase{"DeviceNameInside", "\"nullify.txt\"", "nullify.txt"}),
    [](const ::testing::TestParamInfo<NameCase>& name) { return name.param.name; });

// As on DOS, a name finds a file or directory whatever the case of its
// letters; one that is there as written comes first.
TEST_F(Write, NamesFindFilesInAnyCase) {
  host_files_ = true;
  std::filesystem::create_directories(directory_ / "Sub" / "deeper");
  std::ofstream(directory_ / "Sub" / "deeper" / "notes.txt") << "old";
  // The old file keeps the spelling it had on the host; its content is replaced and no second file
  // appears beside it.
  View("T \"sub\\\\DEEPER\\\\Notes.Txt\" Enter");
  EXPECT_EQ(FileText(directory_ / "Sub" / "deeper" / "notes.txt"), written_text);
  EXPECT_EQ(Entries(directory_ / "Sub" / "deeper"), std::set<std::string>{"notes.txt"});

  std::ofstream(directory_ / "Sub" / "NOTES.TXT") << "upper";
  std::ofstream(directory_ / "Sub" / "notes.txt") << "lower";
  View("T \"SUB\\\\NOTES.TXT\" Enter");
  EXPECT_EQ(FileText(directory_ / "Sub" / "NOTES.TXT"), written_text);
  EXPECT_EQ(FileText(directory_ / "Sub" / "notes.txt"), "lower");
  // The write above left the document in this file, so it gets other text again; otherwise the
  // next write could not be seen.
  std::ofstream(directory_ / "Sub" / "NOTES.TXT") << "upper";
  // In byte order capitals come before small letters: the second letter O (0x4F) of NOTES.TXT
  // sorts before o (0x6F).
  View("T \"SUB\\\\Notes.txt\" Enter");  // not there as written: the first in byte order
  EXPECT_EQ(FileText(directory_ / "Sub" / "NOTES.TXT"), written_text);
  EXPECT_EQ(FileText(directory_ / "Sub" / "notes.txt"), "lower");
  EXPECT_EQ(Entries(directory_ / "Sub"),
            (std::set<std::string>{"NOTES.TXT", "deeper", "notes.txt"}));
}

// Device names, in any case and with any extension, are devices.
struct DeviceCase {
  const char* name;
  const char* typed;
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class Discarded : public Write, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(Discarded, AsWrittenToNul) {
  // One case names the device in this directory, which must exist: the same name in a missing
  // directory is a failure.
  std::filesystem::create_directory(directory_ / "sub");
  RunResult screen = View(std::string("T \"") + GetParam().typed + "\" Enter");
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
  EXPECT_EQ(screen.bells, 0);
  // No file with the device's name may appear, whatever extension, colon or drive came with it.
  EXPECT_EQ(Entries(directory_), std::set<std::string>{"sub"});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Discarded,
    ::testing::Values(DeviceCase{"Nul", "nul"}, DeviceCase{"WithExtension", "NUL.TXT"},
                      DeviceCase{"WithColon", "Nul:"}, DeviceCase{"OnADrive", "c:nul"},
                      DeviceCase{"InADirectory", "sub\\\\nul.doc"}),
    [](const ::testing::TestParamInfo<DeviceCase>& device) { return device.param.name; });

class Printed : public Write, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(Printed, GoToThePrinter) {
  std::string device;
  // The lambda stores into a local variable of the test, which is still there when the checks
  // below read it. The bytes are ignored; PrinterGetsTheDocumentsBytes compares them.
  printer_ = [&](const std::string& name, const std::vector<uint8_t>&) {
    device = name;
    return true;
  };
  RunResult screen = View(std::string("T \"") + GetParam().typed + "\" Enter");
  EXPECT_EQ(screen.bells, 0);
  EXPECT_FALSE(device.empty());
  EXPECT_TRUE(Entries(directory_).empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, Printed,
                         ::testing::Values(DeviceCase{"Prn", "prn"},
                                           DeviceCase{"Lpt3WithExtension", "Lpt3.txt"},
                                           DeviceCase{"Lpt1WithColon", "LPT1:"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& device) {
                           return device.param.name;
                         });

// CON is the screen, through the teletype as DOS writes it: the document's
// bell rings there (drawn on a page it is only a glyph).
TEST_F(Write, ConShowsTheDocumentThroughTheTeletype) {
  const std::string ringing = "ding\x07\n";
  // The run to NUL is the control: the same document is drawn and redrawn without a bell, so the
  // bell of the next run comes from the write to CON.
  EXPECT_EQ(View("T \"nul\" Enter", ringing).bells, 0);
  RunResult screen = View("T \"Con.txt\" Enter", ringing);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.FullRow(24), std::string(footer_help) + "Row=0001,Col=001 ");
  EXPECT_TRUE(Entries(directory_).empty());
}

TEST_F(Write, ConExpandsTabsAndMovesTheCursor) {
  pc::ScriptHost driver({});
  pc::Pc machine(driver);
  const uint16_t segment = pc::Pc::program_segment;
  // A tab goes on to the next multiple of 8, so c and e both land in column 8. CR LF leads from
  // row 3 to the start of row 4, and the cursor ends behind e in column 9.
  const std::string text = "ab\tc\r\nd\te";
  Put(machine, 0x200, std::string("CON", 4));
  Put(machine, 0x300, text);
  machine.VideoSetCursor(3, 0);
  uint16_t handle = 0;
  uint16_t written = 0;
  ASSERT_TRUE(machine.DosCreate(segment, 0x200, handle));
  ASSERT_TRUE(
      machine.DosWrite(handle, segment, 0x300, static_cast<uint16_t>(text.size()), written));
  // The count is that of the bytes passed, 9 here, and not of the cells that the tabs skipped.
  EXPECT_EQ(written, text.size());
  machine.DosClose(handle);
  EXPECT_EQ(machine.cell(3, 0).character, 'a');
  EXPECT_EQ(machine.cell(3, 8).character, 'c');
  EXPECT_EQ(machine.cell(4, 0).character, 'd');
  EXPECT_EQ(machine.cell(4, 8).character, 'e');
  EXPECT_EQ(machine.cursor().row, 4);
  EXPECT_EQ(machine.cursor().column, 9);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "CON"));
}

// As on DOS: the lowest free of the program's 20 handles, 5 to 19 for files.
TEST_F(Write, HandlesAreTheLowestFreeOfFifteen) {
  pc::ScriptHost driver({});
  pc::Pc machine(driver);
  const uint16_t segment = pc::Pc::program_segment;
  Put(machine, 0x200, std::string("NUL", 4));
  uint16_t handle = 0;
  // Handles 0 to 4 are the standard ones DOS gives a program. NUL serves for the rest, since it
  // can be opened many times without leaving files.
  for (uint16_t expected = 5; expected < 20; ++expected) {
    ASSERT_TRUE(machine.DosCreate(segment, 0x200, handle));
    EXPECT_EQ(handle, expected);
  }
  EXPECT_FALSE(machine.DosCreate(segment, 0x200, handle));
  // A handle from the middle is freed while the others stay open, so getting 7 back shows that the
  // lowest free one is taken and not the next in turn.
  machine.DosClose(7);
  ASSERT_TRUE(machine.DosOpen(segment, 0x200, 0x02, handle));
  EXPECT_EQ(handle, 7);
  // Set to a value other than 0 beforehand, so that the check below proves that the failed write
  // reports 0 bytes. Handle 20 is the first one out of range.
  uint16_t written = 1;
  EXPECT_FALSE(machine.DosWrite(20, segment, 0x200, 3, written));
  EXPECT_EQ(written, 0);
}

struct ResolveCase {
  const char* name;
  std::string dos_name;
  // Device::None is not a refusal: it stands for an ordinary file, and path is then its name on
  // the host. For devices path stays empty.
  std::optional<pc::DosName::Device> device;  // none: refused
  std::string path;                           // for files
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.name; }

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, TellsDevicesFilesAndRefusedNames) {
  const std::optional<pc::DosName> name = pc::ResolveDosName(GetParam().dos_name);
  ASSERT_EQ(name.has_value(), GetParam().device.has_value());
  // A refused name has nothing more to compare, and reading the result would not be valid.
  if (!name) return;
  EXPECT_EQ(name->device, *GetParam().device);
  EXPECT_EQ(name->path, GetParam().path);
}

using Device = pc::DosName::Device;
// The control byte's literal is in two pieces because a hex escape takes in every hex digit that
// follows: "\x01b" would be the single byte 0x1B. A backslash at the start, after the drive or
// without one, means the root. Serial ports count up to 4 and printers up to 3, so LPT4 is a file.
INSTANTIATE_TEST_SUITE_P(
    DosNames, Resolve,
    ::testing::Values(ResolveCase{"Plain", "out.txt", Device::None, "out.txt"},
                      ResolveCase{"Root", "C:\\DOCS\\A.TXT", Device::None, "/DOCS/A.TXT"},
                      ResolveCase{"HighBytes", "\x82t\xE9", Device::None, "\u00e9t\u0398"},
                      ResolveCase{"ControlByte",
                                  "a\x01"
                                  "b",
                                  std::nullopt, ""},
                      ResolveCase{"Escape", "\x1B[2J", std::nullopt, ""},
                      ResolveCase{"DriveAlone", "C:", std::nullopt, ""},
                      ResolveCase{"DirectoryOnly", "sub\\", std::nullopt, ""},
                      ResolveCase{"Plus", "a+b", std::nullopt, ""},
                      ResolveCase{"Con", "con", Device::Console, ""},
                      ResolveCase{"Com4", "COM4.X", Device::Serial, ""},
                      ResolveCase{"Aux", "aux:", Device::Serial, ""},
                      ResolveCase{"Prn", "Prn", Device::Printer, ""},
                      ResolveCase{"Lpt4IsAFile", "LPT4", Device::None, "LPT4"},
                      ResolveCase{"DeviceUnderRoot", "\\nul", Device::Nul, ""}),
    [](const ::testing::TestParamInfo<ResolveCase>& resolve) { return resolve.param.name; });

// The key that ends the message does nothing else: Esc quits only after it.
TEST_F(Write, KeyThatEndsTheMessageIsUsedUp) {
  // Enter on the empty field fails and brings up the message. The first Esc ends it, so the viewer
  // is still running when the script is over; the second quits.
  RunResult screen = View("T Enter Esc");
  EXPECT_EQ(screen.exit_code, std::nullopt);
  RunResult quit = View("T Enter Esc Esc");
  EXPECT_EQ(quit.exit_code, 0);
}

// Why a write failed, as the reader is told once the viewer has ended: the
// viewer's own way to write, create and then open, with DOS names.
struct ReasonCase {
  const char* name;
  std::string dos_name;
  std::vector<std::string> messages;  // empty: written
  bool printer = false;
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

class FailureReasons : public Write, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(FailureReasons, NameTheFileAndTheHostsReason) {
  // This file lies in the way of the ReadOnly case and is not used by the others.
  std::ofstream("locked.txt") << "old";
  std::filesystem::permissions("locked.txt", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  pc::DosFiles files(
      {.printer_attached = [](const std::string&) { return false; }, .print = {}, .console = {}});
  uint16_t handle = 0;
  // Open is tried only if Create fails, in the viewer's order. When both fail, one message is
  // expected and it gives the reason of Create.
  if (files.Create(GetParam().dos_name, handle) || files.Open(GetParam().dos_name, handle)) {
    const std::vector<uint8_t> text = {'a', 'b', '\r', '\n'};
    uint16_t written = 0;
    // The write must succeed even for /dev/full, whose case still expects a failure. The reasons
    // are therefore read after Close and not from this result.
    EXPECT_TRUE(files.Write(handle, text, written));
    files.Close(handle);
  }
  std::vector<std::string> messages;
  for (const pc::FileFailure& failure : files.failures()) {
    messages.push_back(failure.message);
    EXPECT_EQ(failure.printer, GetParam().printer) << failure.message;
  }
  EXPECT_EQ(messages, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FailureReasons,
    ::testing::Values(
        ReasonCase{"Written", "out.txt", {}},
        ReasonCase{"MissingDirectory",
                   "nowhere\\out.txt",
                   {"cannot create nowhere\\out.txt: No such file or directory"}},
        ReasonCase{"NoName", "", {"cannot create a file without a name"}},
        ReasonCase{"Directory", ".", {"cannot create .: Is a directory"}},
        ReasonCase{"ReadOnly", "locked.txt", {"cannot create locked.txt: the file is read-only"}},
        ReasonCase{"FullDisk", "/dev/full", {"cannot write /dev/full: No space left on device"}},
        ReasonCase{"NotADosName", "a+b", {"cannot create a+b: not a name DOS allows"}},
        // A control byte in the name reaches the reader's terminal as its glyph.
        ReasonCase{
            "EscapeInTheName", "\x1B[2J", {"cannot create \u2190[2J: not a name DOS allows"}},
        ReasonCase{"NoPrinter", "LPT1", {"cannot print on LPT1: no printer is attached"}, true}));

TEST_F(Write, PrinterThatRefusesTheDocumentGivesItsReason) {
  pc::DosFiles files(
      {.printer_attached = [](const std::string&) { return true; },
       .print = [](const std::string&, const std::vector<uint8_t>&) { return false; },
       .console = {}});
  uint16_t handle = 0;
  ASSERT_TRUE(files.Create("PRN", handle));
  uint16_t written = 0;
  const std::vector<uint8_t> text = {'a'};
  // Both writes are accepted although the printer will refuse the document. The refusal is
  // recorded once for the handle, not once for each write.
  EXPECT_TRUE(files.Write(handle, text, written));
  EXPECT_TRUE(files.Write(handle, text, written));
  files.Close(handle);
  ASSERT_EQ(files.failures().size(), 1u);
  EXPECT_EQ(files.failures()[0].message, "cannot print on PRN: the printer refused it");
  EXPECT_TRUE(files.failures()[0].printer);
}

// A failed Create with the failed Open after it counts as one write, so the four failing calls
// leave two reasons. The file written in between must neither add a reason nor remove the first
// one.
TEST_F(Write, EachFailedWriteHasItsReason) {
  pc::DosFiles files({});
  uint16_t handle = 0;
  EXPECT_FALSE(files.Create("a\\b.txt", handle));
  EXPECT_FALSE(files.Open("a\\b.txt", handle));
  ASSERT_TRUE(files.Create("ok.txt", handle));
  files.Close(handle);
  EXPECT_FALSE(files.Create("c\\d.txt", handle));
  EXPECT_FALSE(files.Open("c\\d.txt", handle));
  ASSERT_EQ(files.failures().size(), 2u);
  EXPECT_EQ(files.failures()[0].message, "cannot create a\\b.txt: No such file or directory");
  EXPECT_EQ(files.failures()[1].message, "cannot create c\\d.txt: No such file or directory");
}

}  // namespace
}  // namespace tildoc::test
