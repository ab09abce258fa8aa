// Where tildoc build puts an executable: what -o may replace and what it
// must not, standard input and output, and an interrupted build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/build.h"
#include "convert/errors.h"
#include "convert/image_check.h"
#include "temporary_directory.h"

namespace tildoc::convert {
namespace {

// The span points at the caller's characters and copies nothing, so the text has to outlive it.
// Callers here pass it on within the same expression, where even a temporary string still exists.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
// Copies by length, so zero bytes inside an executable survive the trip into a string, both for
// comparing with captured output and for feeding it to a child.
std::string AsString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Reads until end of file. On a pipe that comes once no process holds the write end open any more,
// which is why the callers close their own copies first. An interrupted read is tried again;
// another error ends the loop, and what has arrived so far is returned.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

class OutputFile : public test::WithTemporaryDirectory {
 protected:
  // Uses lstat, so a symbolic link is reported as a link and not as the file it leads to. A
  // failure is recorded under the file's name, but the test goes on.
  struct stat Stat(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(lstat(Path(name).c_str(), &info), 0) << name;
    return info;
  }
  // Turns the outcome into text to compare: a write that succeeds yields "(no error)", which then
  // shows up in the failed expectation. An exception of another type passes through to the test
  // framework.
  std::string MessageOf(const std::string& path, std::string_view bytes) {
    try {
      WriteFileAtomically(path, AsBytes(bytes));
    } catch (const FileError& error) {
      return error.what();
    }
    return "(no error)";
  }
};

TEST_F(OutputFile, SymbolicLinksAreFollowedAndStay) {
  // link -> sub/inner -> ../real.exe: the file at the end is replaced.
  std::filesystem::create_directory(Path("sub"));
  Write("real.exe", "old");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so the check below can
  // tell a kept mode from a fresh one.
  ASSERT_EQ(chmod(Path("real.exe").c_str(), 0640), 0);
  // A relative target counts from the directory that holds the link, so "../real.exe" in sub leads
  // back up to real.exe. Resolved from the working directory it would miss.
  std::filesystem::create_symlink("../real.exe", Path("sub/inner"));
  std::filesystem::create_symlink("sub/inner", Path("link.exe"));
  WriteFileAtomically(Path("link.exe"), AsBytes("new"));
  EXPECT_TRUE(S_ISLNK(Stat("link.exe").st_mode));
  EXPECT_TRUE(S_ISLNK(Stat("sub/inner").st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(Path("link.exe")), "sub/inner");
  EXPECT_TRUE(S_ISREG(Stat("real.exe").st_mode));
  EXPECT_EQ(Stat("real.exe").st_mode & 07777, 0640u);
  EXPECT_EQ(Read("real.exe"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.exe", "real.exe", "sub"}));
  // Counts the entries of sub: inner alone, so no temporary file was left beside the link in the
  // middle of the chain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("sub")), {}), 1);
}

TEST_F(OutputFile, ADanglingLinkGetsItsFile) {
  std::filesystem::create_symlink("made.exe", Path("link.exe"));
  WriteFileAtomically(Path("link.exe"), AsBytes("new"));
  EXPECT_TRUE(S_ISLNK(Stat("link.exe").st_mode));
  EXPECT_EQ(Read("made.exe"), "new");
}

TEST_F(OutputFile, ALoopOfLinksIsAnError) {
  std::filesystem::create_symlink("b", Path("a"));
  std::filesystem::create_symlink("a", Path("b"));
  // The message carries the path as the caller gave it, followed by the system's text for ELOOP.
  EXPECT_EQ(MessageOf(Path("a"), "x"),
            "cannot write " + Path("a") + ": Too many levels of symbolic links");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(OutputFile, AReplacedFileKeepsItsPermissionBits) {
  // 0444 denies writing even to the owner, yet a rename over the file asks for permission on the
  // directory, not on the file. 02755 adds the set-group-ID bit, which the mask 07777 keeps in the
  // comparison where 0777 would drop it.
  for (mode_t mode : {0600u, 0644u, 0751u, 0444u, 02755u}) {
    Write("out.exe", "old");
    ASSERT_EQ(chmod(Path("out.exe").c_str(), mode), 0);
    WriteFileAtomically(Path("out.exe"), AsBytes("new"));
    EXPECT_EQ(Stat("out.exe").st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(Read("out.exe"), "new");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.exe"});
}

TEST_F(OutputFile, ANewFileHasTheUsualModeUnderTheUmask) {
  // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
  // whole process, so the old one is put back before anything is checked.
  const mode_t previous = umask(027);
  WriteFileAtomically(Path("new.exe"), AsBytes("x"));
  umask(previous);
  EXPECT_EQ(Stat("new.exe").st_mode & 07777, 0640u);
}

TEST_F(OutputFile, AReplacedFileKeepsItsOwnerWhenRootWrites) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  Write("out.exe", "old");
  // Plain numbers need no account behind them, and they differ from root's own 0, so a file that
  // had merely been created anew by root would show.
  ASSERT_EQ(chown(Path("out.exe").c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(Path("out.exe").c_str(), 0604), 0);
  WriteFileAtomically(Path("out.exe"), AsBytes("new"));
  EXPECT_EQ(Stat("out.exe").st_uid, 4321u);
  EXPECT_EQ(Stat("out.exe").st_gid, 8765u);
  EXPECT_EQ(Stat("out.exe").st_mode & 07777, 0604u);
  EXPECT_EQ(Read("out.exe"), "new");
}

TEST_F(OutputFile, AFifoIsWrittenInPlace) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for reading blocks until someone opens it for writing, and the other way round.
  // Both ends in one thread would wait for ever, so the reader gets its own.
  std::thread reader([&] {
    const int fd = open(Path("pipe").c_str(), O_RDONLY);
    received = ReadAll(fd);
    close(fd);
  });
  WriteFileAtomically(Path("pipe"), AsBytes("through the fifo"));
  // The join comes before the string is looked at: until then the reader may still be appending to
  // it. It also shows that the writer closed its end, since ReadAll returns at end of file.
  reader.join();
  EXPECT_EQ(received, "through the fifo");
  EXPECT_TRUE(S_ISFIFO(Stat("pipe").st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFile, ACharacterDeviceIsWrittenInPlace) {
  // A node of its own where that is possible, so that a fault here cannot
  // replace the system's /dev/null.
  std::string device = "/dev/null";
  if (geteuid() == 0) {
    device = Path("null");
    // On Linux, major 1 and minor 3 are the null device, so the st_rdev check below holds for this
    // node and for /dev/null alike.
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  WriteFileAtomically(device, AsBytes("discarded"));
  struct stat info {};
  // Called directly, not through Stat, which looks names up in the temporary directory; the device
  // may be the system's own.
  ASSERT_EQ(lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
  // A device that refuses the bytes is an error, as a file would be.
  EXPECT_EQ(MessageOf("/dev/full", "x"), "cannot write /dev/full: No space left on device");
}

TEST_F(OutputFile, ASocketIsWrittenInPlace) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Path("socket");
  // sun_path is a fixed array, and a long temporary directory could overrun it. The strict
  // comparison leaves room for the closing zero copied below: with 108 bytes, as on Linux, the
  // longest path is 107.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the write, so a connection made before the reader reaches accept waits
  // in the queue and is not refused.
  ASSERT_EQ(listen(listener, 1), 0);
  std::string received;
  std::thread reader([&] {
    const int connection = accept(listener, nullptr, nullptr);
    received = ReadAll(connection);
    close(connection);
  });
  WriteFileAtomically(path, AsBytes("through the socket"));
  reader.join();
  close(listener);
  EXPECT_EQ(received, "through the socket");
  EXPECT_TRUE(S_ISSOCK(Stat("socket").st_mode));
}

TEST_F(OutputFile, ADirectoryIsAnErrorNamingIt) {
  std::filesystem::create_directory(Path("dir"));
  std::filesystem::create_symlink("dir", Path("link"));
  EXPECT_EQ(MessageOf(Path("dir"), "x"), "cannot write " + Path("dir") + ": Is a directory");
  // The link is named in the message, not the directory it leads to: the user sees the path that
  // was typed.
  EXPECT_EQ(MessageOf(Path("link"), "x"), "cannot write " + Path("link") + ": Is a directory");
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir", "link"}));
  EXPECT_TRUE(std::filesystem::is_empty(Path("dir")));
}

// ---- tildoc build with standard streams and signals ----------------------

struct Child {
  // The raw status from waitpid, to be read with the W macros. It stays -1 when the pipes cannot
  // be made; WIFEXITED is then false and WEXITSTATUS gives 255.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tildoc with the given standard input; stdout and stderr are pipes
// unless a terminal is given for stdout. before_exec runs in the child.
Child RunTildoc(const std::vector<std::string>& args, const std::string& input, int terminal = -1,
                bool new_session = false) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    // With a terminal given, nobody writes to the out pipe. Both processes close its write end, so
    // the parent's read ends at once and child.out stays empty.
    dup2(terminal >= 0 ? terminal : out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // The child keeps just the three duplicated descriptors. Were in[1] left open, it would hold
    // the write end of its own standard input and never see it end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (new_session) setsid();  // no controlling terminal
    std::vector<char*> argv;
    std::string binary = TILDOC_BINARY;
    argv.push_back(binary.data());
    // execv takes pointers to modifiable characters, so the arguments are copied. The copies must
    // stay in place until the exec, and the vector is not resized once pointers into it are taken.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached when the exec fails. _exit skips the exit handlers and buffered output inherited
    // from the test process, which would otherwise run or appear twice.
    _exit(127);
  }
  close(in[0]);
  // The parent's copies of the write ends must go before reading, or ReadAll would wait for ever
  // after the child has ended.
  close(out[1]);
  close(err[1]);
  // Input, output and errors are served at the same time. A pipe holds a limited amount, so if one
  // thread did them in turn, the child could block on a full pipe while the parent blocked on
  // another.
  std::thread feeder([&] {
    (void)!write(in[1], input.data(), input.size());
    // Closing marks the end of the input; with an empty input the child sees end of file straight
    // away.
    close(in[1]);
  });
  Child child;
  std::thread err_reader([&] { child.err = ReadAll(err[0]); });
  child.out = ReadAll(out[0]);
  feeder.join();
  err_reader.join();
  close(out[0]);
  close(err[0]);
  // Waits after the streams are drained: a child blocked on a full pipe would never exit. This
  // also reaps it.
  waitpid(pid, &child.status, 0);
  return child;
}

// Builds in this process what the child should have written, so the byte comparisons rely on equal
// text and title giving equal executables. For a named input the title expected is the bare file
// name, such as "doc.txt".
std::vector<uint8_t> BuiltExe(std::string_view text, std::string title) {
  BuildOptions options;
  options.title = std::move(title);
  return BuildExecutable(AsBytes(text), options).exe;
}

TEST_F(OutputFile, BuildWritesStandardOutputForADash) {
  Write("doc.txt", "Hello\n");
  const Child child = RunTildoc({"build", Path("doc.txt"), "-o", "-"}, "");
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.err;
  // The summary goes to standard error because standard output carries the executable; mixed in,
  // it would spoil the comparison below.
  EXPECT_EQ(child.err, "wrote standard output: 11 of 59 544 bytes used, 1 line\n");
  EXPECT_EQ(child.out, AsString(BuiltExe("Hello\n", "doc.txt")));
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.txt"});
}

TEST_F(OutputFile, BuildWritesNoExecutableToATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Write("doc.txt", "Hello\n");
  const Child child = RunTildoc({"build", Path("doc.txt"), "-o", "-"}, "", slave);
  close(slave);
  close(master);
  EXPECT_EQ(WEXITSTATUS(child.status), 1);
  EXPECT_EQ(child.err,
            "tildoc build: cannot write to standard output: it is a terminal (redirect it to a "
            "file)\n");
}

// Writing over the file being read would lose it, whatever name reaches it.
TEST_F(OutputFile, NoCommandWritesOverTheFileItReads) {
  Write("doc.txt", "Hello\n");
  Write("notice.txt", "(c) me\n");
  std::string two_pages;
  for (int line = 1; line <= 30; ++line) two_pages += "line " + std::to_string(line) + "\n";
  // The name that render --pages with -o pages.txt gives its second page. Thirty lines need more
  // than one page, so the clash comes from a derived name that the command line never shows.
  Write("pages-002.txt", two_pages);
  ASSERT_EQ(symlink(Path("doc.txt").c_str(), Path("link.txt").c_str()), 0);
  // A hard link is the same file under an equal name of its own, with no link to resolve:
  // comparing paths cannot reveal it, comparing device and inode can.
  ASSERT_EQ(link(Path("doc.txt").c_str(), Path("hard.txt").c_str()), 0);
  ASSERT_EQ(RunTildoc({"build", Path("doc.txt"), "-o", Path("doc.exe")}, "").status, 0);
  ASSERT_EQ(symlink(Path("doc.exe").c_str(), Path("exe-link").c_str()), 0);
  const std::vector<uint8_t> exe = ReadFile(Path("doc.exe"));
  struct Case {
    std::vector<std::string> args;
    std::string kept;  // the file that must stay as it was
    int status;
  };
  const Case cases[] = {
      {{"build", Path("doc.txt"), "-o", Path("doc.txt")}, "doc.txt", 1},
      {{"build", Path("doc.txt"), "-o", Path("link.txt")}, "doc.txt", 1},
      {{"build", Path("link.txt"), "-o", Path("hard.txt")}, "doc.txt", 1},
      {{"build", Path("doc.txt"), "--notice", Path("notice.txt"), "-o", Path("notice.txt")},
       "notice.txt",
       1},
      {{"build", Path("doc.exe"), "--html", "-o", Path("exe-link")}, "doc.exe", 1},
      {{"extract", Path("doc.exe"), "-o", Path("doc.exe")}, "doc.exe", 1},
      {{"extract", Path("doc.exe"), "-o", Path("x.txt"), "--notice", Path("doc.exe")},
       "doc.exe",
       1},
      {{"render", Path("doc.txt"), "-o", Path("doc.txt")}, "doc.txt", 2},
      {{"render", Path("doc.txt"), "-o", Path("link.txt")}, "doc.txt", 2},
      {{"render", Path("doc.exe"), "-o", Path("exe-link")}, "doc.exe", 2},
      {{"render", Path("pages-002.txt"), "--pages", "-o", Path("pages.txt")}, "pages-002.txt", 2},
  };
  for (const Case& test : cases) {
    const std::string before = Read(test.kept);
    const Child child = RunTildoc(test.args, "");
    EXPECT_EQ(WEXITSTATUS(child.status), test.status) << test.args[0] << " " << test.args.back();
    // An exit code alone could come from some other failure; the message shows that the command
    // stopped for this reason.
    EXPECT_NE(child.err.find("the file being read"), std::string::npos) << child.err;
    EXPECT_EQ(Read(test.kept), before) << test.args.back();
  }
  EXPECT_EQ(ReadFile(Path("doc.exe")), exe);
  // In these cases the clash is with the second output, so both checks show that it is found
  // before the first one is written.
  EXPECT_FALSE(std::filesystem::exists(Path("x.txt")));
  EXPECT_FALSE(std::filesystem::exists(Path("pages-001.txt")));
}

TEST_F(OutputFile, NoCommandTakesAnEndlessInput) {
  // /dev/zero never ends and reports no useful size, so a command has to count the bytes it reads
  // and stop by itself.
  for (const char* command : {"build", "check", "info", "run", "pages", "render"}) {
    std::vector<std::string> args{command, "/dev/zero"};
    if (std::string_view(command) == "build" || std::string_view(command) == "render") {
      args.insert(args.end(), {"-o", Path("out")});
    }
    const Child child = RunTildoc(args, "");
    EXPECT_NE(WEXITSTATUS(child.status), 0) << command;
    EXPECT_EQ(child.err, "tildoc " + std::string(command) + ": /dev/zero: too large: more than " +
                             std::to_string(most_input_bytes) + " bytes, and a document holds " +
                             std::to_string(document_room) + "\n");
  }
  // The same limit through a pipe, passed by just 100 bytes; a pipe cannot tell its length in
  // advance either.
  const Child child =
      RunTildoc({"build", "-", "-o", Path("out")}, std::string(most_input_bytes + 100, '\n'));
  EXPECT_EQ(WEXITSTATUS(child.status), 1);
  EXPECT_EQ(child.err, "tildoc build: standard input: too large: more than " +
                           std::to_string(most_input_bytes) + " bytes, and a document holds " +
                           std::to_string(document_room) + "\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// Two outputs of one command that land on the same file: one would be lost.
TEST_F(OutputFile, NoCommandWritesTwoOutputsToOneFile) {
  Write("doc.txt", "Hello\n");
  ASSERT_EQ(RunTildoc({"build", Path("doc.txt"), "-o", Path("doc.exe")}, "").status, 0);
  // The target does not exist yet, so there is no inode to compare: the link has to be followed by
  // name to see that both outputs meet.
  ASSERT_EQ(symlink(Path("same.txt").c_str(), Path("to-same").c_str()), 0);
  for (const std::string& notice : {Path("same.txt"), Path("to-same"), Path("./same.txt")}) {
    const Child child =
        RunTildoc({"extract", Path("doc.exe"), "-o", Path("same.txt"), "--notice", notice}, "");
    EXPECT_EQ(WEXITSTATUS(child.status), 1) << notice;
    EXPECT_EQ(child.err, "tildoc extract: cannot write " + notice + ": it is also the output " +
                             Path("same.txt") + "; choose another output\n");
    // Refused before anything is written. This also leaves the link dangling for the next round.
    EXPECT_FALSE(std::filesystem::exists(Path("same.txt")));
  }
}

TEST_F(OutputFile, BuildReadsStandardInputForADash) {
  // Standard input has no name to put in the title row.
  const Child child = RunTildoc({"build", "-", "-o", Path("out.exe")}, "from a pipe\n");
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.err;
  EXPECT_EQ(ReadFile(Path("out.exe")), BuiltExe("from a pipe\n", ""));
  const Child titled = RunTildoc({"build", "-", "-o", "-", "--title", "Piped"}, "x\n");
  EXPECT_EQ(titled.out, AsString(BuiltExe("x\n", "Piped")));
  // E9h opens a three-byte UTF-8 sequence, and the line feed after it cannot continue one. Three
  // letters come first, hence column 4 in the message.
  const Child bad = RunTildoc({"build", "-", "-o", Path("bad.exe")}, "caf\xE9\n");
  EXPECT_EQ(WEXITSTATUS(bad.status), 1);
  EXPECT_EQ(bad.err,
            "standard input:1:4: error: byte E9h is not valid UTF-8; it reads as Windows-1252 "
            "(Latin-1): build with --encoding cp1252 "
            "[invalid-utf-8]\n"
            "tildoc build: standard input: 1 error, 0 warnings; 9 of 59 544 bytes used; nothing "
            "written\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.exe"});
}

TEST_F(OutputFile, RunReadsADocumentOrAnExecutableFromStandardInput) {
  const Child text = RunTildoc({"run", "-"}, "piped text\n");
  ASSERT_TRUE(WIFEXITED(text.status) && WEXITSTATUS(text.status) == 0) << text.err;
  // A row is printed as 80 columns and a line feed, 81 characters, so the first row under the
  // title starts at offset 81.
  EXPECT_EQ(text.out.substr(81, 10), "piped text");
  const Child exe = RunTildoc({"run", "-"}, AsString(BuiltExe("built\n", "Title")));
  ASSERT_TRUE(WIFEXITED(exe.status) && WEXITSTATUS(exe.status) == 0) << exe.err;
  // The title is centred: 80 - 5 leaves 75 columns, 37 before it and the odd one after it, 38.
  EXPECT_EQ(exe.out.substr(0, 81), std::string(37, ' ') + "Title" + std::string(38, ' ') + "\n");
  EXPECT_EQ(exe.out.substr(81, 5), "built");
}

TEST_F(OutputFile, ViewTakesADocumentFromAPipeAndKeysFromTheTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Without a controlling terminal there is nowhere to read keys from.
  const Child child = RunTildoc({"view", "-"}, "piped\n", slave, true);
  close(slave);
  close(master);
  EXPECT_EQ(WEXITSTATUS(child.status), 2);
  EXPECT_EQ(child.err,
            "tildoc view: no terminal to read keys from (/dev/tty: No such device or address)\n");
}

// A child build stopped between writing its temporary file and renaming it:
// a preloaded fsync reports on a pipe and waits for the signal.
class InterruptedBuild : public OutputFile, public testing::WithParamInterface<int> {
 protected:
  // Starts the build of doc.txt into out.exe and returns once its temporary
  // file is complete. With ignore_hangup, it starts as nohup starts it.
  pid_t StartPausedBuild(bool ignore_hangup = false) {
    Write("doc.txt", "Hello\n");
    Write("out.exe", "old executable");
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      // The dynamic linker finds the preloaded fsync before the C library's. The write end of the
      // pipe stays open across the exec, so its number in the environment is enough to reach it.
      setenv("LD_PRELOAD", TILDOC_PAUSE_IN_FSYNC, 1);
      setenv("TILDOC_TEST_READY_FD", std::to_string(ready[1]).c_str(), 1);
      // A sanitizer build would refuse to start with a library before it.
      setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      // An ignored signal stays ignored across an exec, while a handler would be reset to the
      // default.
      if (ignore_hangup) signal(SIGHUP, SIG_IGN);
      const std::string input = Path("doc.txt"), output = Path("out.exe");
      execl(TILDOC_BINARY, TILDOC_BINARY, "build", input.c_str(), "-o", output.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // With this copy closed, a build that ends without reaching fsync makes the read below return
    // 0 and fail the check, where it would otherwise hang.
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the build never reached fsync";
    close(ready[0]);
    // The temporary file is there, complete, beside the old executable.
    std::vector<std::string> names = Names();
    // The temporary file, doc.txt and out.exe. The leading dot sorts before the letters, which
    // puts the temporary file first.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(names[0].starts_with(".out.exe.tmp-")) << names[0];
    EXPECT_EQ(ReadFile(Path(names[0])), BuiltExe("Hello\n", "doc.txt"));
    return pid;
  }
  // Waits for the build and returns the signal that ended it.
  int EndingSignal(pid_t pid) {
    // The build must die of the signal itself. One that tidied up and then exited with a code
    // would fail here, since its parent could not see that it was interrupted.
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    return WTERMSIG(status);
  }
  void ExpectTheOldFilesOnly() {
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "out.exe"}));
    EXPECT_EQ(Read("out.exe"), "old executable");
  }
};

TEST_P(InterruptedBuild, LeavesNoTemporaryFileAndTheOldExecutable) {
  const pid_t pid = StartPausedBuild();
  // A failed start gives -1, and kill with -1 signals all processes the user may signal, so the
  // test has to stop here.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam()), 0);
  EXPECT_EQ(EndingSignal(pid), GetParam());
  ExpectTheOldFilesOnly();
}

TEST_F(InterruptedBuild, AnIgnoredHangupStaysIgnored) {
  const pid_t pid = StartPausedBuild(true);
  ASSERT_GT(pid, 0);
  // Both pending at once, the hangup would come first and end it.
  ASSERT_EQ(kill(pid, SIGHUP), 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // A build that set its own hangup handler without regard to the inherited setting would end by
  // SIGHUP instead.
  EXPECT_EQ(EndingSignal(pid), SIGTERM);
  ExpectTheOldFilesOnly();
}

// Stopped with the text staged and the notice complete: both temporary
// files go, and neither output appears.
TEST_P(InterruptedBuild, ExtractLeavesNeitherOutputNorTemporaryFile) {
  Write("doc.txt", "Hello\n");
  Write("notice.txt", "(c) me\n");
  ASSERT_EQ(
      RunTildoc({"build", Path("doc.txt"), "--notice", Path("notice.txt"), "-o", Path("doc.exe")},
                "")
          .status,
      0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    setenv("LD_PRELOAD", TILDOC_PAUSE_IN_FSYNC, 1);
    setenv("TILDOC_TEST_READY_FD", std::to_string(ready[1]).c_str(), 1);
    // The first fsync counts 1, less than 2, and returns at once; the second counts 2 and pauses.
    // By then both temporary files exist.
    setenv("TILDOC_TEST_PAUSE_AT", "2", 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    const std::string input = Path("doc.exe"), text = Path("t.txt"), notice = Path("n.txt");
    execl(TILDOC_BINARY, TILDOC_BINARY, "extract", input.c_str(), "-o", text.c_str(), "--notice",
          notice.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1) << "extract never reached its second fsync";
  close(ready[0]);
  std::vector<std::string> names = Names();
  // An assertion that ends the test, because the lines below index into the list. Expected are two
  // temporary files, doc.exe, doc.txt and notice.txt.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_TRUE(names[0].starts_with(".n.txt.tmp-")) << names[0];
  EXPECT_TRUE(names[1].starts_with(".t.txt.tmp-")) << names[1];
  ASSERT_EQ(kill(pid, GetParam()), 0);
  EXPECT_EQ(EndingSignal(pid), GetParam());
  EXPECT_EQ(Names(), (std::vector<std::string>{"doc.exe", "doc.txt", "notice.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedBuild, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param_info) {
                           // Gives the short name, such as "INT" for SIGINT, which has just the
                           // letters a test name may hold. The function is a GNU extension.
                           return std::string(sigabbrev_np(param_info.param));
                         });

}  // namespace
}  // namespace tildoc::convert
