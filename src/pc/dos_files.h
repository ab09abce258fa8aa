// DOS's files and devices on the host, as the emulated PC's create, open,
// write and close give them to the program. Names are code page 437 and
// follow DOS: a drive letter is dropped, "\" separates directories, and the
// device names (NUL, CON, AUX, COM1-COM4, PRN, LPT1-LPT3) are devices in any
// case and with any extension. A created file replaces the old one only when
// it is closed after a complete write, so a failed write loses nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tildoc::pc {

// Where the devices lead.
struct DosDevices {
  // Whether a printer is attached: without one, PRN and LPTn cannot be opened.
  std::function<bool(const std::string& device)> printer_attached;
  // One write to a printer device; whether the printer took it.
  std::function<bool(const std::string& device, const std::vector<uint8_t>& data)> print;
  // A byte written to CON, as it is (the machine expands tabs as DOS does).
  std::function<void(uint8_t)> console;
};

// What a DOS name means here: a device, or a host path. None: DOS would
// refuse it (a character DOS does not allow, a device in a directory that is
// not there).
struct DosName {
  enum class Device : uint8_t { None, Nul, Console, Printer, Serial };
  Device device = Device::None;
  std::string device_name;  // "LPT1", "NUL", ...: for devices
  std::string path;         // the host path in UTF-8: for files
};
std::optional<DosName> ResolveDosName(std::string_view cp437);

// Why the program could not write a file or device, in the host's words,
// for the reader once the program has ended: DOS tells the program no more
// than that it failed.
struct FileFailure {
  std::string message;   // one line: "cannot create x/y.txt: No such file or directory"
  bool printer = false;  // a printer device that is not there or refused the bytes
};

class DosFiles {
 public:
  explicit DosFiles(DosDevices devices);
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  // Files still open are closed as after a failed write: nothing replaced.
  ~DosFiles();

  // 3Ch: a new, empty file (the old one stays until the new one is closed),
  // or a device. False when DOS would refuse it.
  bool Create(std::string_view name, uint16_t& handle);
  // 3Dh: an existing file, written in place from its start, or a device.
  bool Open(std::string_view name, uint16_t& handle);
  // 40h: written is what was stored. No bytes: the file ends at the current
  // position. False for a handle that is not open.
  bool Write(uint16_t handle, std::span<const uint8_t> data, uint16_t& written);
  // 3Eh: a created file that every write stored whole replaces the old one.
  void Close(uint16_t handle);

  // Every write that failed, in order. A create that failed and the open
  // that DOS programs try next count as one.
  const std::vector<FileFailure>& failures() const { return failures_; }

 private:
  struct OpenFile {
    int fd = -1;
    DosName::Device device = DosName::Device::None;
    std::string device_name;
    std::string temporary;  // a created file being written, beside its target
    std::string target;     // what it replaces when closed
    bool failed = false;    // a write did not store everything
    std::string shown;      // the name in failure messages
  };

  std::optional<OpenFile> OpenDevice(const DosName& name);
  bool Add(OpenFile file, uint16_t& handle);
  void Discard(OpenFile& file);
  void ToConsole(std::span<const uint8_t> data);
  bool CreateNamed(std::string_view dos_name, uint16_t& handle);
  bool OpenNamed(std::string_view dos_name, uint16_t& handle);
  // Records a failure; false, for returning.
  bool Failed(std::string message, bool printer = false);
  // A write to the file failed: the first failure is recorded.
  void Fail(OpenFile& file, int error);

  DosDevices devices_;
  std::map<uint16_t, OpenFile> files_;
  std::vector<FileFailure> failures_;
  // The last create, when it failed: its name and its entry in failures_.
  struct FailedCreate {
    std::string name;
    size_t index;
  };
  std::optional<FailedCreate> failed_create_;
};

}  // namespace tildoc::pc
