// Interrupt 16h: the BIOS keyboard services, a key in AX as scan code and
// character.
#include "cpu/machine.h"

namespace tildoc::cpu {

void KeyboardService(Machine& m) {
  switch (m.High(UC_X86_REG_EAX)) {
    case 0x00: {
      const bios::Key key = m.pc().KeyboardRead();
      m.Set16(UC_X86_REG_AX, static_cast<uint16_t>(key.scan << 8 | key.ascii));
      return;
    }
    case 0x01: {
      bios::Key key{};
      const bool waiting = m.pc().KeyboardStatus(key);
      if (waiting) m.Set16(UC_X86_REG_AX, static_cast<uint16_t>(key.scan << 8 | key.ascii));
      m.SetZero(!waiting);
      return;
    }
    default:
      m.Unsupported(0x16);
  }
}

}  // namespace tildoc::cpu
