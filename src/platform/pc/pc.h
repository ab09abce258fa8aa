// The emulated PC: 1 MiB of memory, a text frame buffer that the BIOS writes
// into, a CRT status register, the BIOS key buffer and clock, and DOS with its
// files, PSP, environment block and program execution. Host only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/pc/dos_files.h"

namespace tildoc::pc {

using bios::Key;

// The program ended through DOS (4Ch or interrupt 20h).
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int code_;
};

// A key script has nothing more to give: the run ends here.
class ScriptEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "key script ended"; }
};

class Pc;

// Drives the clock and brings keys in. The virtual driver follows a key script
// with time that passes only while the program polls; the real one follows a
// monotonic clock and the terminal.
class Driver {
 public:
  virtual ~Driver() = default;
  // The current tick count.
  virtual uint32_t Ticks() = 0;
  // The program looked at the clock or the keyboard once, between other work.
  virtual void Poll(Pc& pc) = 0;
  // The program polls the clock or the keyboard again and again: it is waiting
  // for the next tick or a key.
  virtual void Spin(Pc& pc) = 0;
  // The program waits for a key and the buffer is empty.
  virtual void WaitForKey(Pc& pc) = 0;
};

struct Cell {
  uint8_t character;
  uint8_t attribute;
};

struct ExecRequest {
  std::string program;           // the ASCIIZ path
  std::vector<uint8_t> tail;     // count byte, text and CR as the block points at
  uint16_t environment_segment;  // word 0 of the parameter block
  uint16_t tail_segment, tail_offset;
  uint16_t fcb1_segment, fcb1_offset;
  uint16_t fcb2_segment, fcb2_offset;
  bool ran = false;
};

struct ResizeRequest {
  uint16_t segment;
  uint16_t paragraphs;
};

// Which service the program called last, to tell a spinning poll from a single one.
enum class Service : uint8_t { None, KeyStatus, Ticks, Other };

class Pc {
 public:
  static constexpr uint32_t memory_size = 0x100000;
  // The PSP, on a 4 KiB boundary.
  static constexpr uint16_t program_segment = 0x1000;
  // The environment block, in the first 4 KiB page with the vector table.
  static constexpr uint16_t environment_segment = 0x0050;
  static constexpr uint16_t environment_size = 0x1000 - 0x0500;
  static constexpr size_t key_buffer_size = 15;

  explicit Pc(Driver& driver);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Loads an image (bytes from segment offset 100h on) into the program's
  // memory block behind a PSP as DOS would, with an environment block holding the
  // given "NAME=value" strings, and points the core at it.
  void Load(std::span<const uint8_t> image, const std::vector<std::string>& environment);

  // Memory.
  std::span<uint8_t> memory() { return memory_; }
  uint8_t* segment() { return &memory_[static_cast<uint32_t>(program_segment) << 4]; }
  uint8_t SegmentByte(uint16_t offset) const;
  uint16_t SegmentWord(uint16_t offset) const;

  // Video.
  uint8_t video_mode() const { return video_mode_; }
  void set_video_mode(uint8_t mode) { video_mode_ = mode; }
  uint16_t frame_segment() const { return video_mode_ == 7 ? 0xB000 : 0xB800; }
  Cell cell(uint8_t row, uint8_t column) const;
  bios::CursorPosition cursor() const { return {cursor_row_, cursor_column_}; }
  int bells() const { return bells_; }

  // Keys: the BIOS buffer holds 15; PushKey refuses one more.
  bool PushKey(Key key);
  size_t buffered_keys() const { return keys_.size(); }
  Driver& driver() { return driver_; }

  // DOS.
  int exit_code() const { return exit_code_.value_or(-1); }
  bool ended() const { return exit_code_.has_value(); }
  const std::vector<ExecRequest>& exec_requests() const { return exec_requests_; }
  const std::vector<ResizeRequest>& resize_requests() const { return resize_requests_; }
  // Runs an executed program; returns whether it ran. Unset: nothing runs,
  // and the call fails as when the program cannot be found.
  std::function<bool(ExecRequest&)> exec_handler;
  // Receives each write to a printer device; returns whether the printer
  // took it. Unset: the device cannot be opened.
  std::function<bool(const std::string& device, const std::vector<uint8_t>& data)> printer;
  // Called whenever the frame buffer or the cursor may have changed and the
  // program is about to wait; the terminal draws from here.
  std::function<void()> on_idle;

  // The services, as the bios:: and dos:: functions and the CPU emulator's
  // interrupt hooks call them.
  uint8_t VideoGetMode();
  void VideoSetCursor(uint8_t row, uint8_t column);
  bios::CursorPosition VideoReadCursor();
  void VideoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count);
  void VideoTeletype(uint8_t character);
  void VideoScroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right);
  Key KeyboardRead();
  bool KeyboardStatus(Key& key);
  bios::TickCount TimerRead();
  uint8_t PortRead(uint16_t port);
  void StoreWord(uint16_t segment, uint16_t offset, uint16_t value);

  void DosDisplayString(uint16_t segment, uint16_t offset);
  bool DosCreate(uint16_t segment, uint16_t name, uint16_t& handle);
  bool DosOpen(uint16_t segment, uint16_t name, uint8_t access, uint16_t& handle);
  bool DosWrite(uint16_t handle, uint16_t segment, uint16_t data, uint16_t count,
                uint16_t& written);
  void DosClose(uint16_t handle);
  bool DosResize(uint16_t segment, uint16_t paragraphs);
  bool DosExecute(uint16_t path_segment, uint16_t path, uint16_t block_segment, uint16_t block);
  // Records the exit; the caller stops the program (the host core by the
  // ProgramExit this throws, the CPU emulator by stopping).
  void DosTerminate(int code);
  void RecordExit(int code) { exit_code_ = code; }

  // A byte of memory at segment:offset.
  uint8_t& At(uint16_t segment, uint16_t offset) {
    return memory_[((static_cast<uint32_t>(segment) << 4) + offset) & (memory_size - 1)];
  }

 private:
  void Called(Service service);
  std::string ReadAsciiz(uint16_t segment, uint16_t offset);
  void NewLine();

  Driver& driver_;
  std::vector<uint8_t> memory_;
  uint8_t video_mode_ = 3;
  uint8_t cursor_row_ = 0;
  uint8_t cursor_column_ = 0;
  uint8_t status_toggle_ = 0;
  int bells_ = 0;
  std::deque<Key> keys_;
  Service last_service_ = Service::None;
  DosFiles dos_files_;
  std::optional<int> exit_code_;
  std::vector<ExecRequest> exec_requests_;
  std::vector<ResizeRequest> resize_requests_;
};

// The PC that the host's bios:: and dos:: functions serve.
void SetCurrentPc(Pc* pc);
Pc& CurrentPc();

}  // namespace tildoc::pc
