// The emulated PC: 1 MiB of memory, a text frame buffer that the BIOS writes
// into, a CRT status register, the BIOS key buffer and clock, and DOS with its
// files, PSP, environment block and program execution. Host only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/bios.h"
#include "pc/dos_files.h"
#include "pc/text_video.h"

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
struct ExecRequest;

// Whatever runs the emulated PC: a key script on a virtual clock (tests,
// `tildoc run`), the terminal on a real one (`tildoc view`). Every upcall the
// PC makes is one of these; the PC makes each from the service it belongs to
// and says itself whether the program works, polls or waits. From any upcall
// but Idle the host may bring keys in (Pc::PushKey) and may end the run by
// throwing (ScriptEnded, or an exception of its own, which propagates out of
// RunHostViewer and cpu::RunOnCpu).
class PcHost {
 public:
  virtual ~PcHost() = default;

  // The BIOS tick count: ticks since midnight, about 18.2 a second.
  virtual uint32_t Ticks() = 0;
  // The program called a service that does work (video, DOS, the CRT status
  // port, a store into the frame buffer), once per call, before it acts.
  virtual void Worked(Pc& pc) = 0;
  // The program looked at the keyboard or the clock without waiting. For the
  // keyboard the answer is taken after this call: a key brought in here is
  // seen at once.
  virtual void Polled(Pc& pc, Poll what) = 0;
  // The program waits for a key (service 00h) and the buffer is empty; called
  // again until a key is in it.
  virtual void WaitsForKey(Pc& pc) = 0;
  // The program took a key from the buffer.
  virtual void KeyRead(Pc& pc, Key key);
  // The screen is complete for now: the program is about to wait for a key,
  // or has ended. A host that shows the screen draws it here.
  virtual void Idle(Pc& pc);
  // DOS EXEC (4Bh): runs the request's program and says whether it ran. By
  // default nothing runs, and the call fails as when the program cannot be found.
  virtual bool Execute(Pc& pc, ExecRequest& request);
  // Whether a printer device (PRN, LPT1 to LPT3) opens, and each write to
  // it, which says whether the printer took the bytes. By default there is no
  // printer: the device does not open.
  virtual bool HasPrinter(const std::string& device);
  virtual bool Print(const std::string& device, std::span<const uint8_t> data);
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

class Pc {
 public:
  static constexpr uint32_t memory_size = 0x100000;
  static constexpr uint16_t program_segment = loaded_program_segment;
  static constexpr uint16_t environment_segment = loaded_environment_segment;
  static constexpr uint16_t environment_size = loaded_environment_size;
  static constexpr size_t key_buffer_size = KeyBuffer::capacity;

  explicit Pc(PcHost& host);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Loads an image (bytes from segment offset 100h on) into the program's
  // memory block behind a PSP as DOS would, with an environment block holding the
  // given "NAME=value" strings.
  void Load(std::span<const uint8_t> image, const std::vector<std::string>& environment);

  // Memory.
  std::span<uint8_t> memory() {
    untouched_ = false;
    return {memory_.get(), memory_size};
  }
  uint8_t* segment() {
    untouched_ = false;
    return &memory_[static_cast<uint32_t>(program_segment) << 4];
  }
  uint8_t SegmentByte(uint16_t offset) const;
  uint16_t SegmentWord(uint16_t offset) const;
  // Whether the viewer's document loops: since it last read a key, its
  // commands have brought the view back to where it was. A host that runs
  // documents headless asks this during or after the run.
  bool DocumentLoops() const;

  // Video.
  uint8_t video_mode() const { return state_.video_mode; }
  void set_video_mode(uint8_t mode) { state_.video_mode = mode; }
  uint16_t frame_segment() const {
    return state_.video_mode == bios::mono_mode ? bios::mono_frame_segment
                                                : bios::colour_frame_segment;
  }
  Cell cell(uint8_t row, uint8_t column) const;
  bios::CursorPosition cursor() const { return state_.cursor; }
  int bells() const { return state_.bells; }

  // Keys: the BIOS buffer holds 15; PushKey refuses one more.
  bool PushKey(Key key);
  // Empties the BIOS buffer.
  void DiscardKeys() { state_.keys.Clear(); }
  size_t buffered_keys() const { return state_.keys.size(); }
  PcHost& host() { return host_; }

  // DOS.
  const std::vector<ExecRequest>& exec_requests() const { return exec_requests_; }
  // Why writes to files and devices failed, for the reader after the run.
  const std::vector<FileFailure>& file_failures() const { return dos_files_.failures(); }
  const std::vector<ResizeRequest>& resize_requests() const { return resize_requests_; }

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
  // Tells the host the program has ended; the caller stops it (the host core
  // by throwing ProgramExit, the CPU emulator by stopping).
  void DosTerminate();

  // A byte of memory at segment:offset.
  uint8_t& At(uint16_t segment, uint16_t offset) {
    untouched_ = false;
    return memory_[((static_cast<uint32_t>(segment) << 4) + offset) & (memory_size - 1)];
  }

 private:
  std::string ReadAsciiz(uint16_t segment, uint16_t offset);
  // The machine's link to the host.
  struct Upcalls {
    Pc& pc;
    uint8_t* Frame() { return &pc.At(pc.frame_segment(), 0); }
    void Worked() { pc.host_.Worked(pc); }
    void Polled(Poll what) { pc.host_.Polled(pc, what); }
    void WaitsForKey() { pc.host_.WaitsForKey(pc); }
    void KeyRead(Key key) { pc.host_.KeyRead(pc, key); }
    void Idle() { pc.host_.Idle(pc); }
    uint32_t Ticks() { return pc.host_.Ticks(); }
  };
  BiosMachine<Upcalls> Bios() { return {state_, {*this}}; }

  struct Free {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  PcHost& host_;
  // Zeroed by the allocator, so the pages nothing writes are never touched:
  // a viewer uses little of its 1 MiB. Until the first load or any write
  // from outside, the program's block is known to be zero.
  std::unique_ptr<uint8_t[], Free> memory_;
  bool untouched_ = true;
  MachineState state_;
  DosFiles dos_files_;
  std::vector<ExecRequest> exec_requests_;
  std::vector<ResizeRequest> resize_requests_;
};

// Attaches a PC to the core for as long as it lives: the host's bios:: and
// dos:: functions answer from it, and the core's segment is its program
// segment. Scopes nest: at its end the PC it replaced (or none) is attached
// again. RunHostViewer attaches its PC itself; a core function called outside
// any scope finds no PC (std::logic_error).
class AttachedPc {
 public:
  explicit AttachedPc(Pc& pc);
  ~AttachedPc();
  AttachedPc(const AttachedPc&) = delete;
  AttachedPc& operator=(const AttachedPc&) = delete;

 private:
  Pc* previous_pc_;
  uint8_t* previous_segment_;
};

}  // namespace tildoc::pc
