// Code page 437 text leaving the emulated PC for the host: a terminal, a
// shell, a print spooler, a file name. The one rule for control bytes is
// here: a document's byte never reaches the host as a control character
// unless the place it goes to has a use for it, so no document can send a
// terminal a command, end a shell's line or name a file the reader did not
// mean.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tildoc::text {

enum class HostUse : uint8_t {
  // A cell of the PC's screen: every byte as the PC draws it, so 09h is its
  // circle; NUL and FFh, which the PC draws blank, as a space.
  Screen,
  // A line for a terminal or a shell: tab stays a tab, and every other
  // control byte is its glyph (NUL a space).
  Text,
  // A document for a print spooler: tab, CR, LF and form feed stay, and CR
  // LF becomes the host's LF; other control bytes are their glyphs.
  Print,
  // A file name: a control byte makes the name invalid, as it does on DOS.
  FileName,
};

// The character a byte becomes; none where it may not go.
std::optional<char32_t> HostCharacter(uint8_t byte, HostUse use);

// A byte as the PC's screen shows it: HostCharacter(byte, HostUse::Screen).
char32_t ScreenGlyph(uint8_t byte);

// The text in UTF-8 for the use; none when a byte may not go there (only in
// file names).
std::optional<std::string> HostText(std::span<const uint8_t> cp437, HostUse use);
std::optional<std::string> HostText(std::string_view cp437, HostUse use);

}  // namespace tildoc::text
