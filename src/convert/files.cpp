// Reading documents and writing executables: whole or not at all, and never
// replacing what is not a regular file.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "convert/image_check.h"
#include "text/compiler.h"

namespace tildoc::convert {
namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " " + path + ": " + std::strerror(error);
}

std::vector<uint8_t> ReadAll(int fd, const std::string& name) {
  // Read straight into the result, in one piece where the file tells its size:
  // every page a copy would touch first costs a fault.
  struct stat info {};
  size_t step = 65536;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    step = static_cast<size_t>(info.st_size) + 1;  // the one more shows the end
  }
  std::vector<uint8_t> bytes;
  size_t used = 0;
  for (;;) {
    if (bytes.size() == used) bytes.resize(used + step);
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

// The temporary file of the write in progress, for the signal handlers: a
// reader's Ctrl-C, a closed terminal or a kill must not leave it behind.
std::array<char, 4096> pending_temporary{};
volatile sig_atomic_t temporary_pending = 0;
constexpr std::array<int, 3> cleanup_signals{SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (temporary_pending) ::unlink(pending_temporary.data());
  // The handler was reset to the default: once this returns, the signal
  // ends the process as it would have.
  ::raise(signal);
}

// Holds the handlers for as long as a temporary file may exist. A signal
// that was ignored (nohup) stays ignored.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < cleanup_signals.size(); ++i) {
      ::sigaction(cleanup_signals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(cleanup_signals[i], &action, nullptr);
    }
  }
  ~TemporaryFileGuard() {
    temporary_pending = 0;
    for (size_t i = 0; i < cleanup_signals.size(); ++i) {
      ::sigaction(cleanup_signals[i], &previous_[i], nullptr);
    }
  }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  // Creates the file with the signals held back, so that it never exists
  // unknown to the handlers. Returns the descriptor, or -1 with errno.
  int Create(const std::string& path, mode_t mode) {
    if (path.size() >= pending_temporary.size()) {
      errno = ENAMETOOLONG;
      return -1;
    }
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal : cleanup_signals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    if (fd >= 0) {
      std::memcpy(pending_temporary.data(), path.c_str(), path.size() + 1);
      temporary_pending = 1;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
  }
  // The file is gone (renamed or removed): nothing left to clean up.
  void Forget() { temporary_pending = 0; }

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

// A regular file, old or new, replaced whole by a rename; an old file's
// permission bits (and owner, where this process may set it) carry over.
void ReplaceFile(const std::string& path, const struct stat* old, std::span<const uint8_t> bytes,
                 const std::string& name) {
  const std::filesystem::path target(path);
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  TemporaryFileGuard guard;
  std::random_device random;
  std::string temporary;
  int fd = -1;
  // A new file gets the usual mode under the umask; a replacement is kept
  // private until it has its old file's mode.
  const mode_t create_mode = old != nullptr ? 0600 : 0666;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    TILDOC_GCC_BUG_105329_BEGIN
    temporary = (directory / ("." + target.filename().string() + ".tmp-" + suffix)).string();
    TILDOC_GCC_BUG_105329_END
    fd = guard.Create(temporary, create_mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw FileError(SystemError("write", name, errno));

  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    guard.Forget();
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
    ::unlink(temporary.c_str());
    guard.Forget();
    throw FileError(SystemError("write", name, error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    guard.Forget();
    throw FileError(SystemError("write", name, error));
  }
  guard.Forget();
}

}  // namespace

std::string InputName(const std::string& path) {
  return path == standard_stream ? "standard input" : path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(SystemError("read", path, errno));
  try {
    std::vector<uint8_t> bytes = ReadAll(fd, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::vector<uint8_t> ReadInput(const std::string& path) {
  if (path == standard_stream) return ReadAll(STDIN_FILENO, InputName(path));
  return ReadFile(path);
}

std::vector<uint8_t> ReadRegularFile(const std::string& path) {
  // Opening a FIFO would wait for a writer, and a terminal could become ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError(SystemError("read", path, errno));
  try {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileError(SystemError("read", path, errno));
    if (!S_ISREG(info.st_mode)) {
      const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                         : S_ISDIR(info.st_mode)  ? "a directory"
                         : S_ISSOCK(info.st_mode) ? "a socket"
                                                  : "a device";
      throw FileError(path + " is " + kind + ", not a regular file");
    }
    std::vector<uint8_t> bytes = ReadAll(fd, path);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  if (!std::filesystem::path(path).has_filename()) {
    throw FileError("cannot write " + path + ": not a file name");
  }
  const std::string target = FollowLinks(path, path);
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) throw FileError(SystemError("write", path, errno));
    ReplaceFile(target, nullptr, bytes, path);
  } else if (S_ISDIR(info.st_mode)) {
    throw FileError(SystemError("write", path, EISDIR));
  } else if (S_ISREG(info.st_mode)) {
    ReplaceFile(target, &info, bytes, path);
  } else {
    WriteInPlace(target, info, bytes, path);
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

void RefuseOutputOverInput(const std::string& input, const std::string& output) {
  if (input == standard_stream || output == standard_stream) return;
  struct stat in {
  }, out{};
  if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return;
  // A device such as /dev/stdout may be named twice on purpose.
  if (!S_ISREG(in.st_mode)) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw FileError("cannot write " + output + ": it is the file being read" +
                    (output == input ? "" : " (" + input + ")") + "; choose another output");
  }
}

}  // namespace tildoc::convert
