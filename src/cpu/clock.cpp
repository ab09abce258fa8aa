// Interrupt 1Ah: the BIOS tick count, in CX:DX.
#include "cpu/machine.h"

namespace tildoc::cpu {

void ClockService(Machine& m) {
  if (m.High(UC_X86_REG_EAX) != 0x00) m.Unsupported(0x1A);
  const bios::TickCount ticks = m.pc().TimerRead();
  m.Set16(UC_X86_REG_CX, ticks.high);
  m.Set16(UC_X86_REG_DX, ticks.low);
  m.Set16(UC_X86_REG_AX, 0);  // AL: midnight not passed
}

}  // namespace tildoc::cpu
