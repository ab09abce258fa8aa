#include "terminal/key_decoder.h"

#include <array>

#include "core/image/keys.h"
#include "pc/pc_keyboard.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tildoc::terminal {
namespace {

using keyboard::Modifiers;
using keyboard::Special;

constexpr char escape = static_cast<char>(ascii::escape);
// Longer than any key sequence: a runaway is dropped rather than held.
constexpr size_t longest_sequence = 32;

void Put(std::vector<Key>& keys, std::optional<Key> key) {
  if (key) keys.push_back(*key);
}

// The xterm modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
Modifiers ModifiersFromParameter(int parameter) {
  Modifiers modifiers;
  if (parameter < 2) return modifiers;
  const int bits = parameter - 1;
  modifiers.shift = (bits & 1) != 0;
  modifiers.alt = (bits & 2) != 0 || (bits & 8) != 0;
  modifiers.ctrl = (bits & 4) != 0;
  return modifiers;
}

// A key given as a character code and modifiers (xterm's modifyOtherKeys and
// the CSI u form).
std::optional<Key> CodeKey(int code, Modifiers modifiers) {
  switch (code) {
    case 8:
    case 127:
      return keyboard::SpecialKey(Special::Backspace, modifiers);
    case 9:
      return keyboard::SpecialKey(Special::Tab, modifiers);
    case 13:
      return keyboard::SpecialKey(Special::Enter, modifiers);
    case 27:
      return keyboard::SpecialKey(Special::Esc, modifiers);
    case 32:
      return keyboard::SpecialKey(Special::Space, modifiers);
    default:
      break;
  }
  if (code <= 0x20 || code >= 0x7F) return std::nullopt;
  const uint8_t ascii = static_cast<uint8_t>(code);
  if (modifiers.alt) return keyboard::AltKey(ascii);
  if (modifiers.ctrl) return keyboard::CtrlKey(ascii);
  return keyboard::CharacterKey(ascii);
}

// The VT220 numbered keys, CSI n ~.
std::optional<Key> TildeKey(int number, Modifiers modifiers) {
  auto special = [&](Special key) { return keyboard::SpecialKey(key, modifiers); };
  auto shifted = [&](Special key) {
    Modifiers with_shift = modifiers;
    with_shift.shift = true;
    return keyboard::SpecialKey(key, with_shift);
  };
  switch (number) {
    case 1:
    case 7:
      return special(Special::Home);  // 7: rxvt
    case 2:
      return special(Special::Ins);
    case 3:
      return special(Special::Del);
    case 4:
    case 8:
      return special(Special::End);  // 8: rxvt
    case 5:
      return special(Special::PgUp);
    case 6:
      return special(Special::PgDn);
    case 11:
      return special(Special::F1);
    case 12:
      return special(Special::F2);
    case 13:
      return special(Special::F3);
    case 14:
      return special(Special::F4);
    case 15:
      return special(Special::F5);
    case 17:
      return special(Special::F6);
    case 18:
      return special(Special::F7);
    case 19:
      return special(Special::F8);
    case 20:
      return special(Special::F9);
    case 21:
      return special(Special::F10);
    case 23:
      return special(Special::F11);
    case 24:
      return special(Special::F12);
    // F13 and up, which rxvt sends for Shift-F3 to Shift-F10.
    case 25:
      return shifted(Special::F3);
    case 26:
      return shifted(Special::F4);
    case 28:
      return shifted(Special::F5);
    case 29:
      return shifted(Special::F6);
    case 31:
      return shifted(Special::F7);
    case 32:
      return shifted(Special::F8);
    case 33:
      return shifted(Special::F9);
    case 34:
      return shifted(Special::F10);
    default:
      return std::nullopt;
  }
}

// The keys that end in a letter after CSI or SS3: cursor keys, Home, End and
// F1 to F4.
std::optional<Key> LetterKey(char final, Modifiers modifiers) {
  auto special = [&](Special key) { return keyboard::SpecialKey(key, modifiers); };
  switch (final) {
    case 'A':
      return special(Special::Up);
    case 'B':
      return special(Special::Down);
    case 'C':
      return special(Special::Right);
    case 'D':
      return special(Special::Left);
    case 'H':
      return special(Special::Home);
    case 'F':
      return special(Special::End);
    case 'P':
      return special(Special::F1);
    case 'Q':
      return special(Special::F2);
    case 'R':
      return special(Special::F3);
    case 'S':
      return special(Special::F4);
    default:
      return std::nullopt;
  }
}

// The keypad in application mode, SS3 and a letter: with Num Lock on, as a PC
// reads it, a digit key gives its digit.
std::optional<Key> KeypadKey(char final) {
  if (final >= 'p' && final <= 'y') {
    return keyboard::SpecialKey(
        static_cast<Special>(static_cast<int>(Special::Kp0) + (final - 'p')));
  }
  switch (final) {
    case 'n':
      return keyboard::SpecialKey(Special::KpDot);
    case 'M':
      return keyboard::SpecialKey(Special::Enter);
    case 'j':
      return Key{'*', 0x37};
    case 'k':
      return Key{'+', 0x4E};
    case 'm':
      return Key{'-', 0x4A};
    case 'o':
      return Key{'/', 0x35};
    case 'l':
      return keyboard::CharacterKey(',');
    case 'X':
      return keyboard::CharacterKey('=');
    default:
      return std::nullopt;
  }
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// Splits "1;5" into numbers; an empty field is 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (char c : text) {
    if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

}  // namespace

std::optional<Key> KeyForByte(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return keyboard::CtrlKey('@');
    case 0x08:
    case 0x7F:
      return keyboard::SpecialKey(Special::Backspace);
    case 0x09:
      return keyboard::SpecialKey(Special::Tab);
    case 0x0D:
      return keyboard::SpecialKey(Special::Enter);
    case ascii::escape:
      return keyboard::SpecialKey(Special::Esc);
    case 0x1C:
      return keyboard::CtrlKey('\\');
    case 0x1D:
      return keyboard::CtrlKey(']');
    case 0x1E:
      return keyboard::CtrlKey('^');
    case 0x1F:
      return keyboard::CtrlKey('_');
    default:
      break;
  }
  if (byte < 0x20) return keyboard::CtrlKey(static_cast<uint8_t>(byte + 0x60));
  if (byte < 0x7F) return keyboard::CharacterKey(byte);
  return std::nullopt;
}

void KeyDecoder::AddSequence(std::string_view bytes, Key key) {
  // Only escape sequences: single bytes are read the same on every terminal.
  if (bytes.size() < 2 || bytes[0] != escape) return;
  for (Sequence& sequence : sequences_) {
    if (sequence.bytes == bytes) {
      sequence.key = key;
      return;
    }
  }
  sequences_.push_back({std::string(bytes), key});
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  held_.append(bytes);
  Decode(keys, false);
}

void KeyDecoder::Flush(std::vector<Key>& keys) {
  Decode(keys, true);
  discarding_ = false;
}

void KeyDecoder::Decode(std::vector<Key>& keys, bool flushing) {
  while (!held_.empty()) {
    if (discarding_) {
      size_t run = 0;
      while (run < held_.size() &&
             (IsParameterByte(held_[run]) || IsIntermediateByte(held_[run]))) {
        ++run;
      }
      if (run == held_.size()) {
        held_.clear();
        return;
      }
      // Its final byte ends it; any other byte ends it and is read anew.
      if (IsFinalByte(held_[run])) ++run;
      discarding_ = false;
      held_.erase(0, run);
      continue;
    }
    const uint8_t first = static_cast<uint8_t>(held_[0]);
    size_t used;
    if (first == ascii::escape) {
      used = DecodeEscape(keys, flushing);
    } else if (first >= 0x80) {
      used = DecodeHighByte(keys, flushing);
    } else {
      Put(keys, KeyForByte(first));
      used = 1;
    }
    if (used == 0) return;
    held_.erase(0, used);
  }
}

size_t KeyDecoder::DecodeEscape(std::vector<Key>& keys, bool flushing) {
  size_t best = 0;
  Key best_key{};
  bool longer_possible = false;
  for (const Sequence& sequence : sequences_) {
    if (std::string_view(held_).starts_with(sequence.bytes)) {
      if (sequence.bytes.size() > best) {
        best = sequence.bytes.size();
        best_key = sequence.key;
      }
    } else if (std::string_view(sequence.bytes).starts_with(held_)) {
      longer_possible = true;
    }
  }
  if (longer_possible && !flushing) return 0;
  if (best != 0) {
    keys.push_back(best_key);
    return best;
  }
  if (held_.size() == 1) {
    if (!flushing) return 0;
    Put(keys, keyboard::SpecialKey(Special::Esc));
    return 1;
  }
  const char second = held_[1];
  if (second == '[') return DecodeControlSequence(keys, flushing);
  if (second == 'O') return DecodeSingleShift(keys, flushing);
  const uint8_t byte = static_cast<uint8_t>(second);
  if (byte >= 0x21 && byte < 0x7F) {
    // Esc then a character at once: the terminal's form of Alt.
    Put(keys, keyboard::AltKey(byte));
    return 2;
  }
  // Esc before a control key or another Esc: two keys.
  Put(keys, keyboard::SpecialKey(Special::Esc));
  return 1;
}

size_t KeyDecoder::DecodeControlSequence(std::vector<Key>& keys, bool flushing) {
  const std::string_view text(held_);
  // The Linux console's F1 to F5: Esc [ [ A to E.
  if (text.size() >= 3 && text[2] == '[') {
    if (text.size() == 3) return flushing ? 3 : 0;
    const char letter = text[3];
    if (letter >= 'A' && letter <= 'E') {
      Put(keys, keyboard::SpecialKey(
                    static_cast<Special>(static_cast<int>(Special::F1) + (letter - 'A'))));
    }
    return 4;
  }
  size_t end = 2;
  while (end < text.size() && IsParameterByte(text[end])) ++end;
  const size_t parameters_end = end;
  // rxvt ends shifted keys with $, which is an intermediate byte elsewhere.
  const bool rxvt_shift = end < text.size() && text[end] == '$' && end > 2;
  if (!rxvt_shift) {
    while (end < text.size() && IsIntermediateByte(text[end])) ++end;
  }
  // Longer than any key's sequence: none. The rest of it, up to its final
  // byte, is dropped too, so it reads the same however its bytes arrive.
  if (end >= longest_sequence) {
    discarding_ = true;
    return end;
  }
  if (end == text.size()) return flushing ? text.size() : 0;
  const char final = text[end];
  if (!rxvt_shift && !IsFinalByte(final)) {
    // Not a sequence after all: drop what came before the odd byte.
    return end;
  }
  const std::string_view parameter_text = text.substr(2, parameters_end - 2);
  const size_t used = end + 1;
  // Private forms (mouse reports, replies to queries) are no keys.
  if (!parameter_text.empty() && parameter_text[0] >= 0x3C) return used;
  if (end != parameters_end && !rxvt_shift) return used;
  const std::vector<int> numbers = Parameters(parameter_text);
  const int first = numbers[0];
  Modifiers modifiers = ModifiersFromParameter(numbers.size() > 1 ? numbers[1] : 0);
  switch (final) {
    case '~':
      if (first == 27 && numbers.size() >= 3) {
        Put(keys, CodeKey(numbers[2], modifiers));
      } else {
        Put(keys, TildeKey(first, modifiers));
      }
      break;
    case '$':
      modifiers.shift = true;
      Put(keys, TildeKey(first, modifiers));
      break;
    case '^':
      modifiers.ctrl = true;
      Put(keys, TildeKey(first, modifiers));
      break;
    case '@':
      if (first == 0) break;  // Esc [ @ is no key
      modifiers.ctrl = modifiers.shift = true;
      Put(keys, TildeKey(first, modifiers));
      break;
    case 'u':
      Put(keys, CodeKey(first, modifiers));
      break;
    case 'Z':
      Put(keys, keyboard::SpecialKey(Special::Tab, {.shift = true}));
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      // rxvt's shifted cursor keys.
      Put(keys, LetterKey(static_cast<char>(final - 'a' + 'A'), {.shift = true}));
      break;
    default:
      Put(keys, LetterKey(final, modifiers));
      break;
  }
  return used;
}

size_t KeyDecoder::DecodeSingleShift(std::vector<Key>& keys, bool flushing) {
  const std::string_view text(held_);
  if (text.size() == 2) {
    if (!flushing) return 0;
    Put(keys, keyboard::AltKey('O'));
    return 2;
  }
  // Old xterms put the modifier between O and the letter: Esc O 2 P.
  size_t end = 2;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == text.size()) return flushing ? text.size() : 0;
  const char final = text[end];
  Modifiers modifiers;
  if (end > 2) modifiers = ModifiersFromParameter(Parameters(text.substr(2, end - 2))[0]);
  if (final >= 'A' && final <= 'Z' && final != 'M' && final != 'X') {
    Put(keys, LetterKey(final, modifiers));
  } else if (final >= 'a' && final <= 'd' && end == 2) {
    // rxvt's Ctrl with a cursor key.
    Put(keys, LetterKey(static_cast<char>(final - 'a' + 'A'), {.ctrl = true}));
  } else {
    Put(keys, KeypadKey(final));
  }
  return end + 1;
}

size_t KeyDecoder::DecodeHighByte(std::vector<Key>& keys, bool flushing) {
  const uint8_t lead = static_cast<uint8_t>(held_[0]);
  if (high_bytes_ == HighBytes::Meta) {
    const uint8_t base = static_cast<uint8_t>(lead & 0x7F);
    if (base >= 0x21 && base < 0x7F) Put(keys, keyboard::AltKey(base));
    return 1;
  }
  const text::Utf8Step step = text::DecodeUtf8(held_);
  switch (step.kind) {
    case text::Utf8Step::Kind::Incomplete:
      return flushing ? step.length : 0;
    case text::Utf8Step::Kind::Invalid:
      return step.length;  // dropped; decoding goes on at the byte that broke it
    case text::Utf8Step::Kind::Character:
      break;
  }
  // A character typed on the terminal enters with no scan code, as one
  // entered on the keypad with Alt held does. Only characters beyond ASCII
  // come here (UTF-8 has no other form of ASCII), so none is a control key.
  if (std::optional<uint8_t> byte = text::UnicodeToCp437(step.character)) {
    keys.push_back({*byte, 0});
  }
  return step.length;
}

}  // namespace tildoc::terminal
