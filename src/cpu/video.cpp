// Interrupt 10h: the BIOS video services the viewer calls, on page 0.
#include <string>

#include "cpu/machine.h"

namespace tildoc::cpu {
namespace {

// Fault throws, so a caller that gets past this check knows BH is 0.
void PageZero(Machine& m) {
  if (m.High(UC_X86_REG_EBX) != 0) {
    m.Fault("a video call for page " + std::to_string(m.High(UC_X86_REG_EBX)));
  }
}

}  // namespace

void VideoService(Machine& m) {
  pc::Pc& pc = m.pc();
  const uint8_t al = m.Low(UC_X86_REG_EAX);
  switch (m.High(UC_X86_REG_EAX)) {
    case 0x0F: {
      const uint8_t mode = pc.VideoGetMode();
      // AH is the column count: 40 for modes 0 and 1, 80 for all others. Mode 3 gives 5003h.
      m.Set16(UC_X86_REG_AX, static_cast<uint16_t>((mode <= 1 ? 40 : 80) << 8 | mode));
      // Clearing BH alone keeps the caller's BL.
      m.Set16(UC_X86_REG_BX, static_cast<uint16_t>(m.Get16(UC_X86_REG_BX) & 0x00FF));  // BH: page 0
      return;
    }
    case 0x02:
      PageZero(m);
      return pc.VideoSetCursor(m.High(UC_X86_REG_EDX), m.Low(UC_X86_REG_EDX));
    case 0x03: {
      PageZero(m);
      const bios::CursorPosition cursor = pc.VideoReadCursor();
      // The row goes in DH and the column in DL, so row 5, column 10 gives 050Ah.
      m.Set16(UC_X86_REG_DX, static_cast<uint16_t>(cursor.row << 8 | cursor.column));
      m.Set16(UC_X86_REG_CX, 0x0607);  // the cursor's scan lines
      return;
    }
    case 0x09:
      PageZero(m);
      return pc.VideoWriteCharAttr(al, m.Low(UC_X86_REG_EBX), m.Get16(UC_X86_REG_CX));
    case 0x0E:
      PageZero(m);
      return pc.VideoTeletype(al);
    case 0x06:
    case 0x07:
      // There is no PageZero check here, because BH carries the attribute for the blank lines. AH
      // = 06h scrolls up and 07h down; CX holds the top left corner and DX the bottom right, row
      // in the high byte.
      return pc.VideoScroll(m.High(UC_X86_REG_EAX) == 0x06, al, m.High(UC_X86_REG_EBX),
                            m.High(UC_X86_REG_ECX), m.Low(UC_X86_REG_ECX), m.High(UC_X86_REG_EDX),
                            m.Low(UC_X86_REG_EDX));
    default:
      m.Unsupported(0x10);
  }
}

}  // namespace tildoc::cpu
