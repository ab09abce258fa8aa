// PC BIOS and video hardware services the viewer uses, one function a service.
// Every build of the core links exactly one implementation: the emulated PC
// on the host, the page's in the browser; the DOS program issues the same
// interrupts and port reads itself. All video calls use page 0.
#pragma once

#include <stdint.h>

namespace tildoc::bios {

// The text frame buffers and CRT status registers of the two adapters: the
// monochrome one in mode 7, the colour one in modes 2 and 3.
inline constexpr uint16_t colour_frame_segment = 0xB800;
inline constexpr uint16_t mono_frame_segment = 0xB000;
inline constexpr uint16_t colour_status_port = 0x3DA;
inline constexpr uint16_t mono_status_port = 0x3BA;
inline constexpr uint8_t mono_mode = 7;

struct CursorPosition {
  uint8_t row;
  uint8_t column;
};

// A key as the keyboard BIOS gives it.
struct Key {
  uint8_t ascii;
  uint8_t scan;
};

struct TickCount {
  uint16_t high;
  uint16_t low;
};

// Video, interrupt 10h.
uint8_t GetVideoMode();                                                    // 0Fh
void SetCursor(uint8_t row, uint8_t column);                               // 02h
CursorPosition ReadCursor();                                               // 03h
void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count);  // 09h
void Teletype(uint8_t character);                                          // 0Eh
// 02h then 09h: the attribute in the cell's high byte, the character in its
// low one, written once at the given place; the cursor stays there.
void WriteCellAt(uint8_t row, uint8_t column, uint16_t cell);
// 06h and 07h: lines 0 clears the window.
void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right);

// Keyboard, interrupt 16h.
Key ReadKey();             // 00h: waits, removes the key
bool KeyStatus(Key& key);  // 01h: true when a key waits; it stays in the buffer

// Timer, interrupt 1Ah, service 00h.
TickCount ReadTicks();

// Video hardware: the CRT status register, and one word stored into the
// text frame buffer (the direct output path).
uint8_t ReadPort(uint16_t port);
void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t value);
void DisableInterrupts();
void EnableInterrupts();

}  // namespace tildoc::bios
