// The keys of a US PC keyboard as the keyboard BIOS (service 00h) gives
// them: one (ASCII, scan code) pair per key and shift state. Pure tables,
// shared by the terminal's key decoder and by anything that names keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/services/bios.h"

namespace tildoc::keyboard {

using bios::Key;

// Keys that are not characters, and the keypad with Num Lock on.
enum class Special : uint8_t {
  Esc,
  Enter,
  Backspace,
  Tab,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  KpDot,
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The scan code of the key that types this ASCII character (either shift
// state); 0 for bytes no key types alone.
uint8_t ScanCodeOf(uint8_t ascii);

// A printable character (20h to 7Eh) typed with its own shift state.
std::optional<Key> CharacterKey(uint8_t ascii);

// A character key held with Ctrl or Alt: letters, digits and the punctuation
// the BIOS knows a combination for. The character's case does not matter.
std::optional<Key> CtrlKey(uint8_t ascii);
std::optional<Key> AltKey(uint8_t ascii);

// A special key with modifiers; as in the BIOS, Alt wins over Ctrl and Ctrl
// over Shift. Combinations the BIOS drops give nothing.
std::optional<Key> SpecialKey(Special key, Modifiers modifiers = {});

// A key by name: "Esc", "Enter", "Backspace", "Tab", "Space", "Up", "Down",
// "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1".."F12",
// "Kp0".."Kp9", "KpDot", or a single printable character, each optionally
// after "Shift-", "Ctrl-" and "Alt-" prefixes ("Alt-S", "Ctrl-S",
// "Shift-F1"). Names are matched without regard to case, except a lone
// character without prefixes ("T" is 54h/14h, "t" 74h/14h).
std::optional<Key> KeyByName(std::string_view name);

}  // namespace tildoc::keyboard
