// The colour text mode's 80x25 cells and the BIOS video services that write
// into them, and the BIOS key buffer. Freestanding, so that the emulated PC
// and the web page run the same machine.
#pragma once

#include <stdint.h>

#include "platform/bios.h"

namespace tildoc::pc {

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

}  // namespace tildoc::pc
