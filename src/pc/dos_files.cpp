#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "text/compiler.h"
#include "text/host_text.h"

namespace tildoc::pc {

namespace {

constexpr uint16_t first_handle = 5;
constexpr uint16_t handles = 20;
// Enough of the target's name to tell whose a left-over temporary file is.
constexpr size_t temporary_name_kept = 64;
// Characters DOS refuses in a name; a colon may only follow a drive letter
// or end a device name.
constexpr std::string_view refused_in_names = "\"*+,:;<=>?[]|";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<DosName> DeviceNamed(std::string_view stem) {
  std::string upper;
  for (char c : stem) upper.push_back(Upper(c));
  DosName name;
  name.device_name = upper;
  if (upper == "NUL") {
    name.device = DosName::Device::Nul;
  } else if (upper == "CON") {
    name.device = DosName::Device::Console;
  } else if (upper == "PRN" || upper == "LPT1" || upper == "LPT2" || upper == "LPT3") {
    name.device = DosName::Device::Printer;
  } else if (upper == "AUX" || (upper.size() == 4 && upper.starts_with("COM") && upper[3] >= '1' &&
                                upper[3] <= '4')) {
    name.device = DosName::Device::Serial;
  } else {
    return std::nullopt;
  }
  return name;
}

// A file larger than the host allows (ulimit -f) or a FIFO whose reader has
// gone is a failed write, not a reason for the process to die.
class QuietWriteFailures {
 public:
  QuietWriteFailures() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &file_size_);
    ::sigaction(SIGPIPE, &ignore, &pipe_);
  }
  ~QuietWriteFailures() {
    ::sigaction(SIGXFSZ, &file_size_, nullptr);
    ::sigaction(SIGPIPE, &pipe_, nullptr);
  }
  QuietWriteFailures(const QuietWriteFailures&) = delete;
  QuietWriteFailures& operator=(const QuietWriteFailures&) = delete;

 private:
  struct sigaction file_size_ {
  }, pipe_{};
};

bool WriteAll(int fd, std::span<const uint8_t> data, size_t& done) {
  const QuietWriteFailures quiet;
  done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A device or special file written where it is. Never blocks (a FIFO
// without a reader fails) and never reaches a terminal raw: the program's
// way to the screen is CON.
int OpenInPlace(const std::string& path, int access) {
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::isatty(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// DOS's read-only attribute: no write permission for anyone. Root, too, is
// refused such a file, as every user is on DOS.
bool ReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A name as the reader typed it, for a message on the host's terminal.
std::string Shown(std::string_view dos_name) {
  return text::HostText(dos_name, text::HostUse::Screen).value_or(std::string(dos_name));
}

std::string Because(const std::string& what, const std::string& shown, int error) {
  return what + " " + shown + ": " + std::strerror(error);
}

std::string Because(const std::string& what, std::string_view dos_name, int error) {
  return Because(what, Shown(dos_name), error);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The entry of a directory that DOS would take for a name: the name itself
// when it is there, else the first, in byte order, that differs from it only
// in the case of its letters; none when neither is there.
std::optional<std::string> EntryIgnoringCase(const std::string& directory,
                                             const std::string& name) {
  struct stat status {};
  const std::string exact = directory.empty() ? name : directory + "/" + name;
  if (::lstat(exact.c_str(), &status) == 0) return name;
  DIR* entries = ::opendir(directory.empty() ? "." : directory.c_str());
  if (entries == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  ::closedir(entries);
  return found;
}

// A host path with each of its parts as DOS would find it, letters in any
// case: "SUB/S3.TXT" is sub/s3.txt where those are there. A part that is
// not there in any case stays as written, and so does everything after it.
std::string MatchCase(const std::string& path) {
  std::string matched = path.starts_with('/') ? "/" : "";
  std::string directory = matched;
  bool missing = false;
  for (size_t start = matched.size(); start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!missing && !part.empty() && part != "." && part != "..") {
      if (std::optional<std::string> entry = EntryIgnoringCase(directory, part)) {
        part = std::move(*entry);
      } else {
        missing = true;
      }
    }
    matched += part;
    if (end == path.size()) break;
    matched += '/';
    directory = matched.substr(0, matched.size() - 1);
    TILDOC_GCC_BUG_105329_BEGIN
    if (directory.empty()) directory = "/";
    TILDOC_GCC_BUG_105329_END
    start = end + 1;
  }
  return matched;
}

}  // namespace

std::optional<DosName> ResolveDosName(std::string_view cp437) {
  std::string name(cp437);
  if (name.size() >= 2 && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z' && name[1] == ':') {
    name.erase(0, 2);  // one drive: the current directory's
  }
  const size_t separator = name.find_last_of("\\/");
  std::string_view last = std::string_view(name).substr(separator + 1);
  // A device is the same device in every directory, with any extension.
  std::string_view stem = last.substr(0, last.find('.'));
  if (stem.ends_with(':') && stem.size() == last.size()) stem.remove_suffix(1);
  if (std::optional<DosName> device = DeviceNamed(stem)) {
    // The device is there only in a directory that is: DIR\NUL tells
    // whether DIR exists.
    if (separator == std::string::npos) return device;
    std::string directory = name.substr(0, separator + 1);
    for (char& c : directory) {
      if (c == '\\') c = '/';
    }
    std::optional<std::string> path = text::HostText(directory, text::HostUse::FileName);
    struct stat status {};
    if (path) *path = MatchCase(*path);
    if (!path || ::stat(path->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return std::nullopt;
    }
    return device;
  }

  if (last.empty() || name.find_first_of(refused_in_names) != std::string::npos)
    return std::nullopt;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::optional<std::string> path = text::HostText(name, text::HostUse::FileName);
  if (!path) return std::nullopt;
  DosName file;
  file.path = MatchCase(*path);
  return file;
}

DosFiles::DosFiles(DosDevices devices) : devices_(std::move(devices)) {}

DosFiles::~DosFiles() {
  for (auto& [handle, file] : files_) Discard(file);
}

std::optional<DosFiles::OpenFile> DosFiles::OpenDevice(const DosName& name) {
  if (name.device == DosName::Device::Serial) {
    Failed("cannot open " + name.device_name + ": there is no serial port");
    return std::nullopt;
  }
  if (name.device == DosName::Device::Printer &&
      !(devices_.printer_attached && devices_.printer_attached(name.device_name))) {
    Failed("cannot print on " + name.device_name + ": no printer is attached", true);
    return std::nullopt;
  }
  OpenFile file;
  file.device = name.device;
  file.device_name = name.device_name;
  file.shown = name.device_name;
  return file;
}

bool DosFiles::Failed(std::string message, bool printer) {
  failures_.push_back({std::move(message), printer});
  return false;
}

bool DosFiles::Add(OpenFile file, uint16_t& handle) {
  // As DOS: the lowest free entry of the program's 20 handles, 0 to 4
  // being the standard devices.
  uint16_t free = first_handle;
  while (files_.contains(free)) ++free;
  if (free >= handles) {
    Discard(file);
    return false;
  }
  handle = free;
  files_[handle] = std::move(file);
  return true;
}

bool DosFiles::Create(std::string_view dos_name, uint16_t& handle) {
  failed_create_.reset();
  const size_t failures_before = failures_.size();
  const bool created = CreateNamed(dos_name, handle);
  if (!created && failures_.size() > failures_before) {
    failed_create_ = {std::string(dos_name), failures_.size() - 1};
  }
  return created;
}

bool DosFiles::CreateNamed(std::string_view dos_name, uint16_t& handle) {
  const std::optional<DosName> name = ResolveDosName(dos_name);
  if (dos_name.empty()) return Failed("cannot create a file without a name");
  if (!name) return Failed("cannot create " + Shown(dos_name) + ": not a name DOS allows");
  if (name->device != DosName::Device::None) {
    std::optional<OpenFile> device = OpenDevice(*name);
    return device && Add(std::move(*device), handle);
  }
  OpenFile file;
  file.shown = Shown(dos_name);
  struct stat old {};
  const bool exists = ::stat(name->path.c_str(), &old) == 0;
  const int stat_error = errno;
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Failed(Because("cannot create", dos_name, EISDIR));
    if (!S_ISREG(old.st_mode)) {
      file.fd = OpenInPlace(name->path, O_WRONLY);
      if (file.fd < 0) return Failed(Because("cannot write to", dos_name, errno));
      return Add(std::move(file), handle);
    }
    if (ReadOnly(old)) return Failed("cannot create " + file.shown + ": the file is read-only");
    if (::access(name->path.c_str(), W_OK) != 0) {
      return Failed(Because("cannot create", dos_name, errno));
    }
    // Through a symbolic link the file it names is replaced; the link stays.
    char resolved[PATH_MAX];
    if (::realpath(name->path.c_str(), resolved) == nullptr) {
      return Failed(Because("cannot create", dos_name, errno));
    }
    file.target = resolved;
  } else {
    struct stat link {};
    if (stat_error != ENOENT) return Failed(Because("cannot create", dos_name, stat_error));
    // A link to nothing: replacing the link would not write where it points.
    if (::lstat(name->path.c_str(), &link) == 0) {
      return Failed("cannot create " + file.shown + ": a symbolic link to nothing is there");
    }
    file.target = name->path;
  }
  const size_t slash = file.target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : file.target.substr(0, slash);
  const std::string base = slash == std::string::npos ? file.target : file.target.substr(slash + 1);
  std::string pattern = directory + "/." + base.substr(0, temporary_name_kept) + ".XXXXXX";
  file.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (file.fd < 0) return Failed(Because("cannot create", dos_name, errno));
  file.temporary = pattern;
  if (exists) {
    // The new file takes the old one's place with its owner and permissions.
    if (::geteuid() == 0) {
      // Best effort: where the owner cannot be given, the bits still follow.
      [[maybe_unused]] const int owned = ::fchown(file.fd, old.st_uid, old.st_gid);
    }
    ::fchmod(file.fd, old.st_mode & 07777);
  } else {
    ::fchmod(file.fd, NewFileMode());
  }
  return Add(std::move(file), handle);
}

bool DosFiles::Open(std::string_view dos_name, uint16_t& handle) {
  // DOS programs open what they could not create: the create's reason is
  // then the one to give, and an open that works leaves no failure at all.
  std::optional<size_t> create_failure;
  if (failed_create_ && failed_create_->name == dos_name) create_failure = failed_create_->index;
  failed_create_.reset();
  const size_t failures_before = failures_.size();
  const bool opened = OpenNamed(dos_name, handle);
  if (create_failure) {
    failures_.resize(failures_before);
    if (opened) failures_.erase(failures_.begin() + static_cast<ptrdiff_t>(*create_failure));
  }
  return opened;
}

bool DosFiles::OpenNamed(std::string_view dos_name, uint16_t& handle) {
  const std::optional<DosName> name = ResolveDosName(dos_name);
  if (dos_name.empty()) return Failed("cannot open a file without a name");
  if (!name) return Failed("cannot open " + Shown(dos_name) + ": not a name DOS allows");
  if (name->device != DosName::Device::None) {
    std::optional<OpenFile> device = OpenDevice(*name);
    return device && Add(std::move(*device), handle);
  }
  OpenFile file;
  file.shown = Shown(dos_name);
  file.fd = OpenInPlace(name->path, O_RDWR);
  if (file.fd < 0) return Failed(Because("cannot open", dos_name, errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || ReadOnly(status)) {
    ::close(file.fd);
    return Failed("cannot open " + file.shown + ": the file is read-only");
  }
  return Add(std::move(file), handle);
}

void DosFiles::ToConsole(std::span<const uint8_t> data) {
  if (!devices_.console) return;
  for (uint8_t byte : data) devices_.console(byte);
}

bool DosFiles::Write(uint16_t handle, std::span<const uint8_t> data, uint16_t& written) {
  written = 0;
  auto found = files_.find(handle);
  if (found == files_.end()) return false;
  OpenFile& file = found->second;
  const auto count = static_cast<uint16_t>(data.size());
  switch (file.device) {
    case DosName::Device::Nul:
      written = count;
      return true;
    case DosName::Device::Console:
      ToConsole(data);
      written = count;
      return true;
    case DosName::Device::Printer:
      // Each write goes to the printer at once, so a printer that refuses it
      // shows as a write of nothing.
      if (!data.empty() && !devices_.print(file.device_name, {data.begin(), data.end()})) {
        if (!file.failed)
          Failed("cannot print on " + file.device_name + ": the printer refused it", true);
        file.failed = true;
        return true;
      }
      written = count;
      return true;
    case DosName::Device::Serial:
      return false;  // never opened
    case DosName::Device::None:
      break;
  }
  if (data.empty()) {
    // A write of no bytes ends the file at the current position; a device
    // has no end to move, and the call succeeds.
    struct stat status {};
    if (::fstat(file.fd, &status) == 0 && !S_ISREG(status.st_mode)) return true;
    const off_t position = ::lseek(file.fd, 0, SEEK_CUR);
    // The new file is complete here: what the disk cannot keep fails now,
    // while the program can still tell the reader.
    const bool ended = position >= 0 && ::ftruncate(file.fd, position) == 0 &&
                       (file.temporary.empty() || ::fsync(file.fd) == 0);
    if (!ended) Fail(file, errno);
    return ended;
  }
  size_t done = 0;
  if (!WriteAll(file.fd, data, done)) Fail(file, errno);
  written = static_cast<uint16_t>(done);
  return true;
}

void DosFiles::Fail(OpenFile& file, int error) {
  if (!file.failed) Failed(Because("cannot write", file.shown, error));
  file.failed = true;
}

void DosFiles::Discard(OpenFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  file.temporary.clear();
}

void DosFiles::Close(uint16_t handle) {
  auto found = files_.find(handle);
  if (found == files_.end()) return;
  OpenFile& file = found->second;
  if (!file.temporary.empty() && !file.failed) {
    if (::fsync(file.fd) == 0 && ::close(file.fd) == 0) {
      file.fd = -1;
      if (::rename(file.temporary.c_str(), file.target.c_str()) == 0) file.temporary.clear();
    }
    if (!file.temporary.empty()) Fail(file, errno);
  }
  Discard(file);
  files_.erase(found);
}

}  // namespace tildoc::pc
