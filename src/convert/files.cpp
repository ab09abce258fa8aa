// Reading documents and writing executables: whole or not at all, and never
// replacing what is not a regular file.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "convert/image_check.h"
#include "text/compiler.h"

namespace tildoc::convert {
namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " " + path + ": " + std::strerror(error);
}

[[noreturn]] void TooLarge(const std::string& name) {
  throw FileError(name + ": too large: more than " + std::to_string(most_input_bytes) +
                  " bytes, and a document holds " + std::to_string(document_room));
}

std::vector<uint8_t> ReadAll(int fd, const std::string& name) {
  // Read straight into the result, in one piece where the file tells its size:
  // every page a copy would touch first costs a fault.
  struct stat info {};
  size_t step = 65536;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (static_cast<uintmax_t>(info.st_size) > most_input_bytes) TooLarge(name);
    step = static_cast<size_t>(info.st_size) + 1;  // the one more shows the end
  }
  std::vector<uint8_t> bytes;
  size_t used = 0;
  for (;;) {
    // A stream (a pipe, /dev/zero) is read no further than a document can
    // come from.
    if (used > most_input_bytes) TooLarge(name);
    if (bytes.size() == used) bytes.resize(std::min(used + step, most_input_bytes + 1));
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(SystemError("read", name, errno));
    if (got == 0) break;
    used += static_cast<size_t>(got);
    step = 65536;
  }
  bytes.resize(used);
  return bytes;
}

// Returns 0, or the errno of the failed write.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

// The temporary files of the writes in progress, for the signal handlers: a
// reader's Ctrl-C, a closed terminal or a kill must not leave them behind.
// Each entry is a byte that says whether the file still exists, its path
// and a NUL; entries change only while the signals are held back, so a
// handler never sees one half made.
std::vector<char> pending_temporaries;
const char* volatile pending_data = nullptr;
volatile size_t pending_size = 0;
constexpr std::array<int, 3> cleanup_signals{SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  const char* data = pending_data;
  const size_t size = pending_size;
  for (size_t at = 0; at < size;) {
    const char* path = data + at + 1;
    size_t length = 0;
    while (path[length] != 0) ++length;
    if (data[at] != 0) ::unlink(path);
    at += 2 + length;
  }
  // The handler was reset to the default: once this returns, the signal
  // ends the process as it would have.
  ::raise(signal);
}

// Holds the signals back for as long as it lives.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : cleanup_signals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

// Holds the handlers for as long as temporary files may exist. A signal
// that was ignored (nohup) stays ignored.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < cleanup_signals.size(); ++i) {
      ::sigaction(cleanup_signals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(cleanup_signals[i], &action, nullptr);
    }
  }
  ~TemporaryFileGuard() {
    {
      const HeldSignals held;
      pending_size = 0;
      pending_data = nullptr;
      pending_temporaries.clear();
    }
    for (size_t i = 0; i < cleanup_signals.size(); ++i) {
      ::sigaction(cleanup_signals[i], &previous_[i], nullptr);
    }
  }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  // Creates the file with the signals held back, so that it never exists
  // unknown to the handlers. Returns the descriptor, or -1 with errno; its
  // entry goes in *entry.
  int Create(const std::string& path, mode_t mode, size_t* entry) {
    const HeldSignals held;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    if (fd >= 0) {
      *entry = pending_temporaries.size();
      pending_temporaries.push_back(1);
      pending_temporaries.insert(pending_temporaries.end(), path.begin(), path.end());
      pending_temporaries.push_back(0);
      pending_data = pending_temporaries.data();
      pending_size = pending_temporaries.size();
    }
    errno = error;
    return fd;
  }
  // The file is gone (renamed or removed): nothing left to clean up.
  void Forget(size_t entry) {
    const HeldSignals held;
    pending_temporaries[entry] = 0;
  }

 private:
  std::array<struct sigaction, cleanup_signals.size()> previous_{};
};

// The path a write lands on: symbolic links followed to the file they name,
// which need not exist yet.
std::string FollowLinks(const std::string& path, const std::string& name) {
  std::filesystem::path current(path);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) throw FileError(SystemError("write", name, errno));
    const std::filesystem::path next(std::string(target.data(), static_cast<size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw FileError(SystemError("write", name, ELOOP));
}

// A device, FIFO or socket takes the bytes as they are: there is nothing to
// replace, and a rename would put a regular file in its place.
void WriteInPlace(const std::string& path, const struct stat& info, std::span<const uint8_t> bytes,
                  const std::string& name) {
  int fd;
  if (S_ISSOCK(info.st_mode)) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd >= 0 && path.size() >= sizeof address.sun_path) {
      ::close(fd);
      throw FileError(SystemError("write", name, ENAMETOOLONG));
    }
    if (fd >= 0) {
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(SystemError("write", name, error));
      }
    }
  } else {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) throw FileError(SystemError("write", name, errno));
  const int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) {
    throw FileError(SystemError("write", name, errno));
  }
  if (error != 0) throw FileError(SystemError("write", name, error));
}

// A regular file, old or new, written whole under a temporary name in its
// directory, ready to replace it by a rename; an old file's permission bits
// (and owner, where this process may set it) carry over.
struct StagedFile {
  std::string target;
  std::string name;  // for messages
  std::string temporary;
  size_t entry = 0;       // in the guard's list
  bool replaces = false;  // an old file is there
};

StagedFile Stage(TemporaryFileGuard& guard, const std::string& path, const struct stat* old,
                 std::span<const uint8_t> bytes, const std::string& name) {
  const std::filesystem::path target(path);
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  std::random_device random;
  StagedFile staged{path, name, {}, 0, old != nullptr};
  int fd = -1;
  // A new file gets the usual mode under the umask; a replacement is kept
  // private until it has its old file's mode.
  const mode_t create_mode = old != nullptr ? 0600 : 0666;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    TILDOC_GCC_BUG_105329_BEGIN
    staged.temporary = (directory / ("." + target.filename().string() + ".tmp-" + suffix)).string();
    TILDOC_GCC_BUG_105329_END
    fd = guard.Create(staged.temporary, create_mode, &staged.entry);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw FileError(SystemError("write", name, errno));

  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(staged.temporary.c_str());
    guard.Forget(staged.entry);
    throw FileError(SystemError("write", name, error));
  };
  if (old != nullptr) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) fail(errno);
    // Only root can give a file away; the owner goes first, as a change of
    // owner clears the set-user-ID bits.
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0 && ::geteuid() == 0) {
      fail(errno);
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) fail(errno);
  }
  if (const int error = WriteAll(fd, bytes); error != 0) fail(error);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(staged.temporary.c_str());
    guard.Forget(staged.entry);
    throw FileError(SystemError("write", name, error));
  }
  return staged;
}

// Where one file of a write goes, found before anything is written.
struct Destination {
  std::string target;  // links followed
  bool exists = false;
  struct stat info {};
};

Destination DestinationOf(const std::string& path) {
  if (!std::filesystem::path(path).has_filename()) {
    throw FileError("cannot write " + path + ": not a file name");
  }
  Destination destination;
  destination.target = FollowLinks(path, path);
  if (::stat(destination.target.c_str(), &destination.info) == 0) {
    destination.exists = true;
    if (S_ISDIR(destination.info.st_mode)) throw FileError(SystemError("write", path, EISDIR));
  } else if (errno != ENOENT) {
    throw FileError(SystemError("write", path, errno));
  }
  return destination;
}

bool Replaced(const Destination& destination) {
  return !destination.exists || S_ISREG(destination.info.st_mode);
}

// The rest of an open file; it is closed whatever happens. check, when
// given, looks at the file first and throws what it refuses.
std::vector<uint8_t> ReadAndClose(int fd, const std::string& path,
                                  void (*check)(int fd, const std::string& path) = nullptr) {
  try {
    if (check != nullptr) check(fd, path);
    std::vector<uint8_t> bytes = ReadAll(fd, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void RefuseAllButRegular(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw FileError(SystemError("read", path, errno));
  if (!S_ISREG(info.st_mode)) {
    const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                       : S_ISDIR(info.st_mode)  ? "a directory"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "a device";
    throw FileError(path + " is " + kind + ", not a regular file");
  }
}

}  // namespace

std::string InputName(const std::string& path) {
  return path == standard_stream ? "standard input" : path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(SystemError("read", path, errno));
  return ReadAndClose(fd, path);
}

std::vector<uint8_t> ReadInput(const std::string& path) {
  if (path == standard_stream) return ReadAll(STDIN_FILENO, InputName(path));
  return ReadFile(path);
}

std::vector<uint8_t> ReadRegularFile(const std::string& path) {
  // Opening a FIFO would wait for a writer, and a terminal could become ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError(SystemError("read", path, errno));
  return ReadAndClose(fd, path, RefuseAllButRegular);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const OutputFile file{path, bytes};
  WriteFilesAtomically(std::span(&file, 1));
}

void WriteFilesAtomically(std::span<const OutputFile> files) {
  std::vector<Destination> destinations;
  destinations.reserve(files.size());
  for (const OutputFile& file : files) destinations.push_back(DestinationOf(file.path));

  TemporaryFileGuard guard;
  std::vector<StagedFile> staged;
  auto discard = [&staged, &guard](size_t from) {
    for (size_t i = from; i < staged.size(); ++i) {
      ::unlink(staged[i].temporary.c_str());
      guard.Forget(staged[i].entry);
    }
  };
  try {
    for (size_t i = 0; i < files.size(); ++i) {
      const Destination& destination = destinations[i];
      if (!Replaced(destination)) continue;
      staged.push_back(Stage(guard, destination.target,
                             destination.exists ? &destination.info : nullptr, files[i].bytes,
                             files[i].path));
    }
    // Devices, FIFOs and sockets take their bytes once every file is ready.
    for (size_t i = 0; i < files.size(); ++i) {
      if (!Replaced(destinations[i])) {
        WriteInPlace(destinations[i].target, destinations[i].info, files[i].bytes, files[i].path);
      }
    }
  } catch (...) {
    discard(0);
    throw;
  }
  for (size_t i = 0; i < staged.size(); ++i) {
    if (::rename(staged[i].temporary.c_str(), staged[i].target.c_str()) != 0) {
      const int error = errno;
      discard(i);
      // What this write created goes again; a file it replaced cannot come back.
      for (size_t j = 0; j < i; ++j) {
        if (!staged[j].replaces) ::unlink(staged[j].target.c_str());
      }
      throw FileError(SystemError("write", staged[i].name, error));
    }
    guard.Forget(staged[i].entry);
  }
}

void WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (path != standard_stream) return WriteFileAtomically(path, bytes);
  // An executable's bytes would act on the terminal as escape sequences.
  if (::isatty(STDOUT_FILENO)) {
    throw FileError("cannot write to standard output: it is a terminal (redirect it to a file)");
  }
  if (const int error = WriteAll(STDOUT_FILENO, bytes); error != 0) {
    throw FileError(SystemError("write", "standard output", error));
  }
}

namespace {

std::optional<struct stat> StatusOf(const std::string& path) {
  struct stat info {};
  if (path == standard_stream || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a path lands once its links are followed, for outputs that need not
// exist yet.
std::string Landing(const std::string& path) {
  std::error_code error;
  const std::filesystem::path landing =
      std::filesystem::weakly_canonical(std::filesystem::absolute(FollowLinks(path, path)), error);
  return error ? path : landing.string();
}

}  // namespace

void RefuseOutputsOverInputs(std::span<const std::string> inputs,
                             std::span<const std::string> outputs) {
  std::vector<std::optional<struct stat>> read;
  for (const std::string& input : inputs) read.push_back(StatusOf(input));
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& output = outputs[i];
    if (output == standard_stream) continue;
    const std::optional<struct stat> written = StatusOf(output);
    for (size_t j = 0; written && j < inputs.size(); ++j) {
      // A device such as /dev/stdout may be named twice on purpose.
      if (!read[j] || !S_ISREG(read[j]->st_mode) || !SameFile(*read[j], *written)) continue;
      throw FileError("cannot write " + output + ": it is the file being read" +
                      (output == inputs[j] ? "" : " (" + inputs[j] + ")") +
                      "; choose another output");
    }
    if (written && !S_ISREG(written->st_mode)) continue;
    for (size_t j = 0; j < i; ++j) {
      if (outputs[j] == standard_stream) continue;
      const std::optional<struct stat> earlier = StatusOf(outputs[j]);
      const bool same = written && earlier ? SameFile(*written, *earlier)
                                           : Landing(output) == Landing(outputs[j]);
      if (same) {
        throw FileError("cannot write " + output + ": it is also the output " + outputs[j] +
                        "; choose another output");
      }
    }
  }
}

}  // namespace tildoc::convert
