/*
 * Moves register values between the emulator and the interrupt services, turns a refused call into
 * a CpuFault carrying CS:IP, and unmaps memory the program gives back. Flag changes read EFLAGS,
 * alter the given mask and write the rest back. Faults leave by exception, so a service goes no
 * further.
 */
#include "cpu/machine.h"

#include <stdexcept>

#include "cpu/cpu.h"
#include "text/binary.h"

namespace tildoc::cpu {

uint32_t Machine::Get(int reg) {
  uint32_t value = 0;
  uc_reg_read(uc_, reg, &value);
  return value;
}

void Machine::Set(int reg, uint32_t value) { uc_reg_write(uc_, reg, &value); }

void Machine::SetFlag(uint32_t flag, bool on) {
  const uint32_t flags = Get(UC_X86_REG_EFLAGS);
  Set(UC_X86_REG_EFLAGS, on ? flags | flag : flags & ~flag);
}

std::string Machine::Place() {
  return " at " + text::HexDigits(Get16(UC_X86_REG_CS), 4) + ":" +
         text::HexDigits(Get16(UC_X86_REG_IP), 4);
}

void Machine::Fault(const std::string& what) { throw CpuFault(what + Place()); }

void Machine::Unsupported(uint32_t number) {
  Fault("interrupt " + text::Hex(number, 2) + " service " + text::Hex(High(UC_X86_REG_EAX), 2) +
        ", which the emulated PC does not give");
}

void Machine::ShrinkBlock(uint32_t end) {
  // A partly used last page stays mapped. An end at or above the current one changes nothing, so
  // the block never grows here.
  end = RoundUp(end);
  if (end >= block_end_) return;
  if (uc_mem_unmap(uc_, end, block_end_ - end) != UC_ERR_OK) {
    throw std::runtime_error("the CPU emulator cannot unmap the freed memory");
  }
  block_end_ = end;
}

}  // namespace tildoc::cpu
