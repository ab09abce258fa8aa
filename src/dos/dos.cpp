// The DOS services on a real PC: interrupts 21h and 20h. DS, ES and SS are the
// program's segment throughout; a call that needs another segment register
// sets it and puts it back inside its own asm statement.
#include "core/services/dos.h"

#include "core/image/layout.h"

namespace tildoc::dos {

void DisplayString(uint16_t text) {
  uint16_t ax = 0x0900;
  asm volatile("int $0x21" : "+a"(ax) : "d"(text) : "memory");
}

bool CreateFile(uint16_t name, uint16_t& handle) {
  uint16_t ax = 0x3C00;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "c"(uint16_t{0}), "d"(name) : "memory");
  if (!failed) handle = ax;
  return !failed;
}

bool OpenFile(uint16_t name, uint8_t access, uint16_t& handle) {
  uint16_t ax = static_cast<uint16_t>(0x3D00 | access);
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(name) : "memory");
  if (!failed) handle = ax;
  return !failed;
}

bool WriteFile(uint16_t handle, uint16_t data, uint16_t count, uint16_t& written) {
  uint16_t ax = 0x4000;
  bool failed;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(failed)
               : "b"(handle), "c"(count), "d"(data)
               : "memory");
  if (!failed) written = ax;
  return !failed;
}

void CloseFile(uint16_t handle) {
  uint16_t ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory");
}

bool ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  bool failed;
  // BX comes back as the largest size possible when the resize fails.
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(paragraphs), "=@ccc"(failed)
      : "r"(segment)
      : "memory");
  return !failed;
}

// DOS keeps only CS:IP across EXEC. SS:SP go to the save area of the image;
// DS comes back from the word in the code segment that the entry stored, then
// SS:SP from the save area. Everything the compiler keeps in registers is
// pushed on the stack first and popped from it afterwards.
bool Execute(uint16_t path_segment, uint16_t path, uint16_t parameter_block) {
  uint16_t ax = 0x4B00;
  bool failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%ebx\n\t"
      "pushl %%edx\n\t"
      "movw %%ss, %c[saved_ss]\n\t"
      "movw %%sp, %c[saved_sp]\n\t"
      "movw %w[path_segment], %%ds\n\t"
      "int $0x21\n\t"
      // No instruction from here to setc changes the flags.
      "movw %%cs:tildoc_program_segment, %%bx\n\t"
      "movw %%bx, %%ds\n\t"
      "movw %%bx, %%es\n\t"
      "movw %c[saved_ss], %%ss\n\t"
      "movzwl %c[saved_sp], %%esp\n\t"
      "setc %%cl\n\t"
      "cld\n\t"
      "popl %%edx\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp"
      : "+a"(ax), "=c"(failed)
      : [path_segment] "r"(path_segment), "d"(path),
        "b"(parameter_block), [saved_ss] "i"(layout::saved_stack_segment.offset),
        [saved_sp] "i"(layout::saved_stack_pointer.offset)
      : "esi", "edi", "memory", "cc");
  return !failed;
}

void Terminate(uint8_t return_code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | return_code)) : "memory");
  __builtin_unreachable();
}

// Interrupt 20h takes CS as the PSP of the program it ends, so it is issued
// from the stub in the start-up code, in the program's own segment.
void TerminateProgram() {
  asm volatile(
      "pushw %%ds\n\t"
      "pushw $tildoc_terminate_stub\n\t"
      "lretw" ::
          : "memory");
  __builtin_unreachable();
}

uint16_t ProgramSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "movw %w1, %%fs\n\t"
      "movb %%fs:(%2), %0"
      : "=q"(value)
      : "r"(segment), "r"(static_cast<uint32_t>(offset))
      : "memory");
  return value;
}

}  // namespace tildoc::dos
