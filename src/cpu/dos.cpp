// Interrupts 20h and 21h: DOS. A call that fails sets the carry and gives
// DOS's error code in AX.
#include "cpu/machine.h"

namespace tildoc::cpu {
namespace {

constexpr uint16_t file_not_found = 2;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t not_enough_memory = 8;

// Carry is written on success as well as failure, so a flag left over from an earlier call cannot
// make a good result look bad.
void Result(Machine& m, bool ok, uint16_t value, uint16_t error) {
  m.Set16(UC_X86_REG_AX, ok ? value : error);
  m.SetCarry(!ok);
}

void Resize(Machine& m, uint16_t segment, uint16_t paragraphs) {
  const bool ok = m.pc().DosResize(segment, paragraphs);
  // DosResize's success leaves AX as the caller had it; a refusal puts error 8 there.
  Result(m, ok, m.Get16(UC_X86_REG_AX), not_enough_memory);
  // Unmapping waits for the PC's consent. Segment 1000h with 123h paragraphs ends at linear
  // 11230h, which ShrinkBlock rounds up to 12000h.
  if (ok) m.ShrinkBlock(Linear(segment, uint32_t{paragraphs} * 16));
}

void Execute(Machine& m, uint16_t ds, uint16_t dx) {
  // Only AL = 0, load and execute, gets through; Unsupported throws, so no other subfunction
  // reaches DosExecute.
  if (m.Low(UC_X86_REG_EAX) != 0x00) m.Unsupported(0x21);
  // The call must come before the loops below, which destroy the ES and BX it reads.
  const bool ran = m.pc().DosExecute(ds, dx, m.Get16(UC_X86_REG_ES), m.Get16(UC_X86_REG_BX));
  // DOS keeps CS:IP and nothing else; garbage everywhere else shows a caller
  // that relies on more.
  for (int reg : {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                  UC_X86_REG_EBP, UC_X86_REG_ESP}) {
    m.Set(reg, 0xDEADBEEF);
  }
  for (int reg : {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_FS, UC_X86_REG_GS}) {
    m.Set(reg, 0xDEAD);
  }
  // EAX is left out of the loops because AX is filled here: garbage on success, error 2 on
  // failure.
  Result(m, ran, 0xBEEF, file_not_found);
}

}  // namespace

void TerminateService(Machine& m) {
  // DOS takes the program to end from the CS of the interrupt.
  if (m.Get16(UC_X86_REG_CS) != pc::Pc::program_segment) {
    m.Fault("interrupt 20h with CS other than the PSP's segment");
  }
  m.pc().DosTerminate();
  // The exception unwinds to the interrupt hook's Guarded, which records exit code 0 and stops the
  // emulator.
  throw pc::ProgramExit(0);
}

void DosService(Machine& m) {
  pc::Pc& pc = m.pc();
  const uint16_t ds = m.Get16(UC_X86_REG_DS);
  const uint16_t dx = m.Get16(UC_X86_REG_DX);
  uint16_t handle = 0;
  switch (m.High(UC_X86_REG_EAX)) {
    case 0x09:
      pc.DosDisplayString(ds, dx);
      // AX becomes 0924h: AH keeps the service number and AL holds the dollar sign that ends the
      // string.
      m.Set16(UC_X86_REG_AX, static_cast<uint16_t>(0x0900 | '$'));
      return;
    case 0x3C: {
      const bool ok = pc.DosCreate(ds, dx, handle);
      return Result(m, ok, handle, access_denied);
    }
    case 0x3D: {
      const bool ok = pc.DosOpen(ds, dx, m.Low(UC_X86_REG_EAX), handle);
      return Result(m, ok, handle, file_not_found);
    }
    case 0x40: {
      uint16_t written = 0;
      const bool ok = pc.DosWrite(m.Get16(UC_X86_REG_BX), ds, dx, m.Get16(UC_X86_REG_CX), written);
      return Result(m, ok, written, invalid_handle);
    }
    case 0x3E:
      pc.DosClose(m.Get16(UC_X86_REG_BX));
      // A close reports success whatever the handle, with AX unchanged, so the error argument of 0
      // is never used.
      return Result(m, true, m.Get16(UC_X86_REG_AX), 0);
    case 0x4A:
      return Resize(m, m.Get16(UC_X86_REG_ES), m.Get16(UC_X86_REG_BX));
    case 0x4B:
      return Execute(m, ds, dx);
    case 0x4C: {
      // AL is the exit code: AX = 4C03h ends the run with 3.
      const uint8_t code = m.Low(UC_X86_REG_EAX);
      pc.DosTerminate();
      throw pc::ProgramExit(code);
    }
    default:
      m.Unsupported(0x21);
  }
}

}  // namespace tildoc::cpu
