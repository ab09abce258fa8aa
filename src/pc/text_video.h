// The emulated PC's BIOS: the 80x25 text cells and the video services that
// write into them, the key buffer, the CRT status register and the clock's
// and keyboard's services. Freestanding, so that the host's emulated PC and
// the web page run the same machine.
#pragma once

#include <stdint.h>

#include "core/services/bios.h"

namespace tildoc::pc {

// Where the loader puts the program (its PSP, on a 4 KiB boundary) and its
// environment block (in the first 4 KiB page, with the vector table).
inline constexpr uint16_t loaded_program_segment = 0x1000;
inline constexpr uint16_t loaded_environment_segment = 0x0050;
inline constexpr uint16_t loaded_environment_size = 0x1000 - 0x0500;

inline constexpr uint8_t text_rows = 25;
inline constexpr uint8_t text_columns = 80;
inline constexpr uint16_t text_bytes = text_rows * text_columns * 2;

// The frame buffer's cells (character, attribute), the cursor and the bell.
struct TextScreen {
  uint8_t* cells;
  bios::CursorPosition& cursor;

  // Service 09h: count copies at the cursor, which stays.
  void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count);
  // Service 0Eh: CR, LF, BEL and BS act, everything else is written; true for a bell.
  bool Teletype(uint8_t character);
  // Services 06h and 07h: lines 0 (or as many as the window holds) clears it.
  void Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);

 private:
  uint8_t* Cell(int row, int column) { return cells + (row * text_columns + column) * 2; }
  void NewLine();
};

// The BIOS key buffer: 15 (ASCII, scan code) pairs, first in first out.
class KeyBuffer {
 public:
  static constexpr uint8_t capacity = 15;

  bool Push(bios::Key key) {
    if (count_ >= capacity) return false;
    keys_[(first_ + count_++) % capacity] = key;
    return true;
  }
  bool Peek(bios::Key& key) const {
    if (count_ == 0) return false;
    key = keys_[first_];
    return true;
  }
  // The caller has seen that a key waits.
  bios::Key Pop() {
    bios::Key key = keys_[first_];
    first_ = static_cast<uint8_t>((first_ + 1) % capacity);
    --count_;
    return key;
  }
  bool empty() const { return count_ == 0; }
  uint8_t size() const { return count_; }
  void Clear() { count_ = 0; }

 private:
  bios::Key keys_[capacity] = {};
  uint8_t first_ = 0;
  uint8_t count_ = 0;
};

// The CRT status register's retrace bit toggles as it is read: retrace starts
// and ends at every other read. 0FFh for any other port.
inline uint8_t ReadStatusPort(uint16_t port, uint16_t status_port, uint8_t& toggle) {
  if (port != status_port) return 0xFF;
  toggle ^= 1;
  return toggle;
}

// What the program does, as the machine tells whatever drives it.
enum class Poll : uint8_t {
  Keyboard,  // key status (service 01h): whether a key waits
  Clock,     // the tick count (timer service 00h)
};

// The machine's state besides its memory.
struct MachineState {
  uint8_t video_mode = 3;
  bios::CursorPosition cursor{0, 0};
  uint8_t status_toggle = 0;
  int bells = 0;
  KeyBuffer keys;
  uint8_t console_column = 0;  // of DOS's output to CON, for its tab stops
};

// The BIOS services over a machine's state, in the order of the upcalls its
// driver sees. Upcalls gives
//   uint8_t* Frame()                 the cells of the current video mode
//   void Worked()                    a service that does work, before it acts
//   void Polled(Poll)                a look at the keyboard or the clock
//   void WaitsForKey()               the buffer is empty; called until it is not
//   void KeyRead(bios::Key)          the program took a key
//   void Idle()                      the screen is complete for now
//   uint32_t Ticks()                 ticks since midnight
template <class Upcalls>
struct BiosMachine {
  MachineState& state;
  Upcalls upcalls;

  TextScreen Screen() { return {upcalls.Frame(), state.cursor}; }

  uint8_t GetVideoMode() {
    upcalls.Worked();
    return state.video_mode;
  }
  void SetCursor(uint8_t row, uint8_t column) {
    upcalls.Worked();
    state.cursor = {row, column};
  }
  bios::CursorPosition ReadCursor() {
    upcalls.Worked();
    return state.cursor;
  }
  void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
    upcalls.Worked();
    Screen().WriteCharAttr(character, attribute, count);
  }
  // 02h then 09h, as the two services.
  void WriteCellAt(uint8_t row, uint8_t column, uint16_t cell) {
    SetCursor(row, column);
    WriteCharAttr(static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8), 1);
  }
  void Teletype(uint8_t character) {
    upcalls.Worked();
    Write(character);
  }
  // The teletype's work, without the upcall: for DOS output through it.
  void Write(uint8_t character) {
    if (Screen().Teletype(character)) ++state.bells;
  }
  // A byte DOS writes to CON: it expands tabs to stops of 8 itself (the BIOS
  // would show their glyph) and passes everything else to the teletype.
  void ConsoleWrite(uint8_t byte) {
    if (byte == '\t') {
      do {
        Write(' ');
      } while (++state.console_column % 8 != 0);
      return;
    }
    Write(byte);
    if (byte == '\r') {
      state.console_column = 0;
    } else if (byte == '\b') {
      if (state.console_column > 0) --state.console_column;
    } else if (byte >= 0x20) {
      ++state.console_column;
    }
  }
  void Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
    upcalls.Worked();
    Screen().Scroll(up, lines, attribute, top, left, bottom, right);
  }
  bios::Key ReadKey() {
    if (state.keys.empty()) {
      upcalls.Idle();
      do {
        upcalls.WaitsForKey();
      } while (state.keys.empty());
    }
    bios::Key key = state.keys.Pop();
    upcalls.KeyRead(key);
    return key;
  }
  bool KeyStatus(bios::Key& key) {
    upcalls.Polled(Poll::Keyboard);
    return state.keys.Peek(key);
  }
  bios::TickCount ReadTicks() {
    upcalls.Polled(Poll::Clock);
    uint32_t ticks = upcalls.Ticks();
    return {static_cast<uint16_t>(ticks >> 16), static_cast<uint16_t>(ticks)};
  }
  uint8_t ReadPort(uint16_t port) {
    upcalls.Worked();
    return ReadStatusPort(
        port,
        state.video_mode == bios::mono_mode ? bios::mono_status_port : bios::colour_status_port,
        state.status_toggle);
  }
  // DOS 4Ch and interrupt 20h: the screen is complete.
  void Terminate() {
    upcalls.Worked();
    upcalls.Idle();
  }
};

}  // namespace tildoc::pc
