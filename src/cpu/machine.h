// The emulated CPU as its interrupt services see it: the registers as the
// program's INT left them, the PC that answers the call, and the program's
// memory block. Each interrupt family decodes its registers in a file of its
// own (video.cpp, keyboard.cpp, clock.cpp, dos.cpp); the run itself is in
// cpu.cpp. Host only, inside the CPU library.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace tildoc::cpu {

constexpr uint32_t page_size = 0x1000;
constexpr uint32_t RoundUp(uint32_t value) { return (value + page_size - 1) & ~(page_size - 1); }
constexpr uint32_t Linear(uint16_t segment, uint32_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

class Machine {
 public:
  explicit Machine(pc::Pc& pc) : pc_(pc) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  pc::Pc& pc() { return pc_; }

  uint32_t Get(int reg);
  uint16_t Get16(int reg) { return static_cast<uint16_t>(Get(reg)); }
  uint8_t High(int reg) { return static_cast<uint8_t>(Get(reg) >> 8); }
  uint8_t Low(int reg) { return static_cast<uint8_t>(Get(reg)); }
  void Set(int reg, uint32_t value);
  // The low 16 bits of a register; the high ones stay.
  void Set16(int reg, uint16_t value) { Set(reg, (Get(reg) & 0xFFFF0000u) | value); }
  void SetCarry(bool on) { SetFlag(0x0001, on); }
  void SetZero(bool on) { SetFlag(0x0040, on); }

  // " at CS:IP", for a fault's message.
  std::string Place();
  // Stops the run with a CpuFault.
  [[noreturn]] void Fault(const std::string& what);
  // The service in AH of the interrupt is not one the emulated PC gives.
  [[noreturn]] void Unsupported(uint32_t number);
  // The program's block now ends at linear address end: what it gave up is
  // unmapped, so any later access stops the run.
  void ShrinkBlock(uint32_t end);

 protected:
  void SetFlag(uint32_t flag, bool on);

  pc::Pc& pc_;
  uc_engine* uc_ = nullptr;
  uint32_t block_end_ = 0;  // linear, the mapped block's end
};

// The services of one interrupt each. The program's end (interrupt 20h, DOS
// 4Ch) throws pc::ProgramExit, as the host core's does.
void VideoService(Machine& machine);      // 10h
void KeyboardService(Machine& machine);   // 16h
void ClockService(Machine& machine);      // 1Ah
void TerminateService(Machine& machine);  // 20h
void DosService(Machine& machine);        // 21h

}  // namespace tildoc::cpu
