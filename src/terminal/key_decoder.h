// Turns the bytes a terminal sends into PC keys: characters, control keys,
// the escape sequences of the common terminals (xterm and its kin, VT220,
// rxvt, the Linux console, tmux and screen) with their modifier forms, Alt as
// an Esc prefix or the eighth bit, and UTF-8 characters that code page 437 has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/bios.h"

namespace tildoc::terminal {

using bios::Key;

class KeyDecoder {
 public:
  // How bytes from 80h up are read: as UTF-8, or as Alt (meta) with the
  // eighth bit set, for terminals in an 8-bit locale.
  enum class HighBytes : uint8_t { Utf8, Meta };

  explicit KeyDecoder(HighBytes high_bytes = HighBytes::Utf8) : high_bytes_(high_bytes) {}

  // A sequence this terminal sends for a key (from its terminfo entry); it
  // wins over the built-in reading of the same bytes.
  void AddSequence(std::string_view bytes, Key key);

  // Decodes the bytes, appending keys in the order they were typed. Bytes
  // that may begin a longer sequence are held back for the next call.
  void Feed(std::string_view bytes, std::vector<Key>& keys);

  // Whether bytes are held back: a lone Esc, or the start of a sequence.
  bool holding() const { return !held_.empty(); }

  // The escape delay has passed: what is held is taken as typed (a lone Esc
  // is the Esc key); the rest of a broken sequence is dropped.
  void Flush(std::vector<Key>& keys);

 private:
  struct Sequence {
    std::string bytes;
    Key key;
  };

  void Decode(std::vector<Key>& keys, bool flushing);
  // Each returns how many held bytes it used, 0 when it needs more.
  size_t DecodeEscape(std::vector<Key>& keys, bool flushing);
  size_t DecodeControlSequence(std::vector<Key>& keys, bool flushing);
  size_t DecodeSingleShift(std::vector<Key>& keys, bool flushing);
  size_t DecodeHighByte(std::vector<Key>& keys, bool flushing);

  HighBytes high_bytes_;
  std::vector<Sequence> sequences_;
  std::string held_;
  // In the rest of a sequence too long to be a key's.
  bool discarding_ = false;
};

// The key a single byte below 80h gives: a character, or Ctrl with a letter,
// Enter, Tab, Backspace (08h and 7Fh) and the like. Esc is 1Bh/01h.
std::optional<Key> KeyForByte(uint8_t byte);

}  // namespace tildoc::terminal
