/*
 * Turns characters, special keys and key names into the (ASCII, scan code) pairs of the keyboard
 * BIOS. character_keys is searched by character, while special_keys is indexed by the Special
 * enumerator and holds one pair per shift state. KeyByName builds on the other lookups: it strips
 * the modifier prefixes, tries the special names, then passes a lone character to the character,
 * Ctrl or Alt lookup. The tables are constant and no state is kept, so calls may come in any
 * order.
 */
#include "pc/pc_keyboard.h"

#include <array>

#include "core/image/keys.h"

namespace tildoc::keyboard {
namespace {

// The character keys of a US keyboard: unshifted, shifted, scan code.
struct CharacterKeyRow {
  char plain;
  char shifted;
  uint8_t scan;
};

// A character stands in one row only, so a search may stop at its first match. Space fills both
// columns of its row because Shift does not change it.
constexpr auto character_keys = std::to_array<CharacterKeyRow>({
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
});

// Searches the unshifted column alone and can run at compile time, for the check below. No row has
// scan code 0, so 0 can stand for "not found".
constexpr uint8_t CharacterScan(char plain) {
  for (const CharacterKeyRow& row : character_keys) {
    if (row.plain == plain) return row.scan;
  }
  return 0;
}
// Ties the table to the scan constants the core uses: if either side changes for one of these
// letters, the build stops.
static_assert(CharacterScan('t') == scan::t && CharacterScan('u') == scan::u &&
              CharacterScan('s') == scan::s && CharacterScan('f') == scan::f &&
              CharacterScan('c') == scan::c && CharacterScan('n') == scan::n);

// Matches either column, so 't' and 'T' find the same row, with scan code 14h. The casts make the
// comparison unsigned whether or not char is signed; bytes above 7Eh match nothing. The pointer
// refers to the constant table and stays valid.
const CharacterKeyRow* FindCharacterKey(uint8_t ascii) {
  for (const CharacterKeyRow& row : character_keys) {
    if (static_cast<uint8_t>(row.plain) == ascii || static_cast<uint8_t>(row.shifted) == ascii) {
      return &row;
    }
  }
  return nullptr;
}

bool IsLetter(uint8_t ascii) {
  return (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z');
}

// One special key in each shift state; a zero scan code marks a combination
// that the BIOS drops.
struct SpecialKeyRow {
  Key plain, shift, ctrl, alt;
};

// SpecialKey recognises a dropped combination by the zero scan code alone; a zero ASCII half is
// normal for extended keys.
constexpr Key none{0, 0};
constexpr Key Extended(uint8_t scan) { return {0, scan}; }

// The index counts from 0 for F1 and must stay below 12. F1 to F10 have a run of ten codes per
// shift state: index 3 (F4) gives 57h with Shift, 61h with Ctrl and 6Bh with Alt. F11 and F12 have
// pairs of codes instead: index 11 gives 86h, 88h, 8Ah and 8Ch.
constexpr SpecialKeyRow FunctionKey(uint8_t index) {
  if (index < 10) {
    return {Extended(static_cast<uint8_t>(scan::f1 + index)),
            Extended(static_cast<uint8_t>(0x54 + index)),
            Extended(static_cast<uint8_t>(0x5E + index)),
            Extended(static_cast<uint8_t>(0x68 + index))};
  }
  const uint8_t offset = static_cast<uint8_t>(index - 10);
  return {
      Extended(static_cast<uint8_t>(0x85 + offset)), Extended(static_cast<uint8_t>(0x87 + offset)),
      Extended(static_cast<uint8_t>(0x89 + offset)), Extended(static_cast<uint8_t>(0x8B + offset))};
}

// With Num Lock on a keypad key types its digit; Shift gives its cursor key.
constexpr SpecialKeyRow KeypadKey(uint8_t ascii, uint8_t scan, bool has_cursor_function) {
  // Keypad 5 passes false, so Shift with it gives nothing. Ctrl and Alt are dropped for the whole
  // keypad.
  return {{ascii, scan}, has_cursor_function ? Extended(scan) : none, none, none};
}

// The rows must stand in the order of the Special enumerators, since SpecialKey uses the
// enumerator's value as the index. Within a row the order is plain, Shift, Ctrl, Alt.
constexpr auto special_keys = std::to_array<SpecialKeyRow>({
    /* Esc */ {{0x1B, scan::escape}, {0x1B, scan::escape}, {0x1B, scan::escape}, none},
    /* Enter */ {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, none},
    /* Backspace */ {{0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, none},
    /* Tab */ {{0x09, 0x0F}, Extended(0x0F), none, none},
    /* Space */ {{0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}},
    /* Up */ {Extended(scan::up), Extended(scan::up), none, none},
    /* Down */ {Extended(scan::down), Extended(scan::down), none, none},
    /* Left */ {Extended(scan::left), Extended(scan::left), Extended(0x73), none},
    /* Right */ {Extended(scan::right), Extended(scan::right), Extended(0x74), none},
    /* Home */ {Extended(scan::home), Extended(scan::home), Extended(0x77), none},
    /* End */ {Extended(scan::end), Extended(scan::end), Extended(0x75), none},
    /* PgUp */ {Extended(scan::page_up), Extended(scan::page_up), Extended(0x84), none},
    /* PgDn */ {Extended(scan::page_down), Extended(scan::page_down), Extended(0x76), none},
    /* Ins */ {Extended(scan::ins), Extended(scan::ins), none, none},
    /* Del */ {Extended(scan::del), Extended(scan::del), none, none},
    FunctionKey(0),
    FunctionKey(1),
    FunctionKey(2),
    FunctionKey(3),
    FunctionKey(4),
    FunctionKey(5),
    FunctionKey(6),
    FunctionKey(7),
    FunctionKey(8),
    FunctionKey(9),
    FunctionKey(10),
    FunctionKey(11),
    KeypadKey('0', scan::ins, true),
    KeypadKey('1', scan::end, true),
    KeypadKey('2', scan::down, true),
    KeypadKey('3', scan::page_down, true),
    KeypadKey('4', scan::left, true),
    KeypadKey('5', scan::keypad_5, false),
    KeypadKey('6', scan::right, true),
    KeypadKey('7', scan::home, true),
    KeypadKey('8', scan::up, true),
    KeypadKey('9', scan::page_up, true),
    KeypadKey('.', scan::del, true),
});
// This compares the number of rows only; two rows in the wrong order still compile. A new
// enumerator after KpDot must take its place in this expression.
static_assert(special_keys.size() == static_cast<size_t>(Special::KpDot) + 1);

struct SpecialName {
  std::string_view name;
  Special key;
};

// Several names may lead to one key. Every name has at least two characters, so none can hide a
// single-character key in KeyByName.
constexpr auto special_names = std::to_array<SpecialName>({
    {"Esc", Special::Esc},
    {"Escape", Special::Esc},
    {"Enter", Special::Enter},
    {"Return", Special::Enter},
    {"Backspace", Special::Backspace},
    {"Tab", Special::Tab},
    {"Space", Special::Space},
    {"Up", Special::Up},
    {"Down", Special::Down},
    {"Left", Special::Left},
    {"Right", Special::Right},
    {"Home", Special::Home},
    {"End", Special::End},
    {"PgUp", Special::PgUp},
    {"PageUp", Special::PgUp},
    {"PgDn", Special::PgDn},
    {"PageDown", Special::PgDn},
    {"Ins", Special::Ins},
    {"Insert", Special::Ins},
    {"Del", Special::Del},
    {"Delete", Special::Del},
    {"F1", Special::F1},
    {"F2", Special::F2},
    {"F3", Special::F3},
    {"F4", Special::F4},
    {"F5", Special::F5},
    {"F6", Special::F6},
    {"F7", Special::F7},
    {"F8", Special::F8},
    {"F9", Special::F9},
    {"F10", Special::F10},
    {"F11", Special::F11},
    {"F12", Special::F12},
    {"Kp0", Special::Kp0},
    {"Kp1", Special::Kp1},
    {"Kp2", Special::Kp2},
    {"Kp3", Special::Kp3},
    {"Kp4", Special::Kp4},
    {"Kp5", Special::Kp5},
    {"Kp6", Special::Kp6},
    {"Kp7", Special::Kp7},
    {"Kp8", Special::Kp8},
    {"Kp9", Special::Kp9},
    {"KpDot", Special::KpDot},
    {"Kp.", Special::KpDot},
});

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores case for the ASCII letters only, independent of the locale; other bytes must be equal.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Shortens name only on a match, and only if something is left after the prefix. So "Ctrl--" loses
// "Ctrl-" and leaves "-", the minus key, while a bare "Ctrl-" stays whole and is later found to be
// no key.
bool TakePrefix(std::string_view& name, std::string_view prefix) {
  if (name.size() > prefix.size() && SameLetters(name.substr(0, prefix.size()), prefix)) {
    name.remove_prefix(prefix.size());
    return true;
  }
  return false;
}

}  // namespace

uint8_t ScanCodeOf(uint8_t ascii) {
  const CharacterKeyRow* row = FindCharacterKey(ascii);
  return row ? row->scan : 0;
}

std::optional<Key> CharacterKey(uint8_t ascii) {
  const CharacterKeyRow* row = FindCharacterKey(ascii);
  if (!row) return std::nullopt;
  return Key{ascii, row->scan};
}

// The low five bits of a letter are its control code in either case: 's' (73h) and 'S' (53h) both
// give 13h, with scan code 1Fh.
std::optional<Key> CtrlKey(uint8_t ascii) {
  if (IsLetter(ascii)) {
    return Key{static_cast<uint8_t>(ascii & 0x1F), ScanCodeOf(ascii)};
  }
  // Both characters of a key are listed, as its shift state does not count here.
  switch (ascii) {
    case '2':
    case '@':
      // An ASCII code of zero is a real key here, so callers must test the optional and not the
      // character.
      return Key{0x00, 0x03};
    case '6':
    case '^':
      return Key{0x1E, 0x07};
    case '-':
    case '_':
      return Key{0x1F, 0x0C};
    case '[':
    case '{':
      return Key{0x1B, 0x1A};
    case ']':
    case '}':
      return Key{0x1D, 0x1B};
    case '\\':
    case '|':
      return Key{0x1C, 0x2B};
    case ' ':
      return Key{0x20, 0x39};
    default:
      return std::nullopt;
  }
}

// Letters keep their scan code with ASCII 0. The top row moves up by 76h: '1' goes from 02h to 78h
// and '=' from 0Dh to 83h. Shifted characters such as '!' find the same row and give the same
// result. Space keeps its ordinary pair, and other punctuation has no Alt combination.
std::optional<Key> AltKey(uint8_t ascii) {
  const CharacterKeyRow* row = FindCharacterKey(ascii);
  if (!row) return std::nullopt;
  if (IsLetter(ascii)) return Extended(row->scan);
  // The top row: Alt-1 to Alt-0, Alt-minus and Alt-equals.
  if (row->scan >= 0x02 && row->scan <= 0x0D)
    return Extended(static_cast<uint8_t>(row->scan + 0x76));
  if (ascii == ' ') return Key{0x20, 0x39};
  return std::nullopt;
}

std::optional<Key> SpecialKey(Special key, Modifiers modifiers) {
  // The index is not checked, so key must be a named enumerator.
  const SpecialKeyRow& row = special_keys[static_cast<size_t>(key)];
  const Key result = modifiers.alt     ? row.alt
                     : modifiers.ctrl  ? row.ctrl
                     : modifiers.shift ? row.shift
                                       : row.plain;
  if (result.scan == 0) return std::nullopt;
  return result;
}

std::optional<Key> KeyByName(std::string_view name) {
  Modifiers modifiers;
  bool any_prefix = false;
  // Takes prefixes in any order until none matches, so "Ctrl-Alt-x" and "Alt-Ctrl-x" set the same
  // modifiers.
  for (bool took = true; took;) {
    took = false;
    if (TakePrefix(name, "Shift-"))
      took = modifiers.shift = true;
    else if (TakePrefix(name, "Ctrl-"))
      took = modifiers.ctrl = true;
    else if (TakePrefix(name, "Alt-"))
      took = modifiers.alt = true;
    any_prefix = any_prefix || took;
  }
  // Special names come before the length test because they are longer than one character. A name
  // found here is final, even if its combination is dropped and the result is empty.
  for (const SpecialName& entry : special_names) {
    if (SameLetters(entry.name, name)) return SpecialKey(entry.key, modifiers);
  }
  if (name.size() != 1) return std::nullopt;
  const uint8_t ascii = static_cast<uint8_t>(name[0]);
  // Without a prefix the character's own case decides the key. With one, Alt is tested before
  // Ctrl, as in SpecialKey, and only Shift alone reaches the end.
  if (!any_prefix) return CharacterKey(ascii);
  if (modifiers.alt) return AltKey(ascii);
  if (modifiers.ctrl) return CtrlKey(ascii);
  const CharacterKeyRow* row = FindCharacterKey(ascii);
  if (!row) return std::nullopt;
  // Takes the shifted column whichever character was named: "Shift-t" and "Shift-T" both give 'T',
  // and "Shift-1" gives '!'.
  return Key{static_cast<uint8_t>(row->shifted), row->scan};
}

}  // namespace tildoc::keyboard
