// The BIOS services on a real PC: interrupts 10h, 16h and 1Ah, the CRT status
// port and the frame buffer. Compiled with -m16, so the assembler is in
// .code16gcc mode: push and pop keep their 32-bit size unless spelt pushw/popw.
#include "core/services/bios.h"

namespace tildoc::bios {

namespace {

// Page 0 goes in BH for every video call that takes a page.
constexpr uint16_t page_zero = 0;

}  // namespace

uint8_t GetVideoMode() {
  uint16_t ax = 0x0F00;
  uint16_t bx;
  asm volatile("int $0x10" : "+a"(ax), "=b"(bx));
  return static_cast<uint8_t>(ax);
}

// Called from many places: one copy is shorter than the call's set-up inlined.
// The row arrives in AL and the column in DL, so DX needs one move.
__attribute__((noinline)) void SetCursor(uint8_t row, uint8_t column) {
  asm volatile(
      "movb %%al, %%dh\n\t"
      "movb $0x02, %%ah\n\t"
      "xorw %%bx, %%bx\n\t"
      "int $0x10"
      : "+a"(row), "+d"(column)
      :
      : "ebx");
}

CursorPosition ReadCursor() {
  uint16_t ax = 0x0300;
  uint16_t cx, dx;
  asm volatile("int $0x10" : "+a"(ax), "=c"(cx), "=d"(dx) : "b"(page_zero));
  return {static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
}

void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  uint16_t ax = static_cast<uint16_t>(0x0900 | character);
  asm volatile("int $0x10" : "+a"(ax) : "b"(static_cast<uint16_t>(attribute)), "c"(count));
}

void Teletype(uint8_t character) {
  uint16_t ax = static_cast<uint16_t>(0x0E00 | character);
  // BL is the foreground colour in graphics modes only; page 0 in BH.
  asm volatile("int $0x10" : "+a"(ax) : "b"(page_zero));
}

// The drawing's one call a cell: both services in one sequence, the
// arguments used where they arrive (row in AL, column in DL, cell in CX).
void WriteCellAt(uint8_t row, uint8_t column, uint16_t cell) {
  asm volatile(
      "movb %%al, %%dh\n\t"
      "movb $0x02, %%ah\n\t"
      "xorw %%bx, %%bx\n\t"
      "int $0x10\n\t"
      "movb %%cl, %%al\n\t"
      "movb %%ch, %%bl\n\t"
      "movb $0x09, %%ah\n\t"
      "movw $1, %%cx\n\t"
      "int $0x10"
      : "+a"(row), "+d"(column), "+c"(cell)
      :
      : "ebx");
}

namespace {

// Some BIOSes lose BP (and SI, DI) in the scroll services, so they are kept here.
void Scroll(uint8_t service, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
            uint8_t bottom, uint8_t right) {
  uint16_t ax = static_cast<uint16_t>(service << 8 | lines);
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp"
      : "+a"(ax)
      : "b"(static_cast<uint16_t>(attribute << 8)), "c"(static_cast<uint16_t>(top << 8 | left)),
        "d"(static_cast<uint16_t>(bottom << 8 | right))
      : "esi", "edi");
}

}  // namespace

void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
  Scroll(0x06, lines, attribute, top, left, bottom, right);
}

void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) {
  Scroll(0x07, lines, attribute, top, left, bottom, right);
}

Key ReadKey() {
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax));
  return {static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
}

bool KeyStatus(Key& key) {
  uint16_t ax = 0x0100;
  bool waiting;
  // ZF clear: a key waits, AX holds it and it stays in the buffer.
  asm volatile("int $0x16" : "+a"(ax), "=@ccnz"(waiting));
  if (waiting) key = {static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
  return waiting;
}

TickCount ReadTicks() {
  uint16_t ax = 0x0000;
  uint16_t cx, dx;
  asm volatile("int $0x1a" : "+a"(ax), "=c"(cx), "=d"(dx));
  return {cx, dx};
}

uint8_t ReadPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %%dx, %%al" : "=a"(value) : "d"(port));
  return value;
}

// FS is free under -m16 (no thread-local storage), so it carries the frame
// buffer's segment and DS, ES and SS stay the program's.
void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile(
      "movw %w0, %%fs\n\t"
      "movw %w1, %%fs:(%2)"
      :
      : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset))
      : "memory");
}

void DisableInterrupts() { asm volatile("cli" ::: "memory"); }

void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

}  // namespace tildoc::bios
