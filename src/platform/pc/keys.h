// Keys of a US PC keyboard as the keyboard BIOS reports them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/bios.h"

namespace tildoc::pc {

// The key that types this character (ASCII 20h-7Eh, and Enter, Tab,
// Backspace and Esc).
std::optional<bios::Key> KeyForCharacter(char character);

// A named key: Esc Enter Backspace Tab Space Up Down Left Right Home End PgUp
// PgDn Ins Del F1..F12, Kp0..Kp9 and KpDot (Num Lock on), a single character,
// and the prefixes Shift-, Ctrl- and Alt- where a PC keyboard has them.
std::optional<bios::Key> KeyForName(std::string_view name);

}  // namespace tildoc::pc
