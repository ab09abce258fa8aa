#include "platform/pc/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace tildoc::pc {

namespace {

struct Named {
  std::string_view name;
  uint8_t ascii;
  uint8_t scan;
};

constexpr std::array kNamedKeys{
    Named{"Esc", 0x1B, 0x01},    Named{"Enter", 0x0D, 0x1C}, Named{"Backspace", 0x08, 0x0E},
    Named{"Tab", 0x09, 0x0F},    Named{"Space", 0x20, 0x39}, Named{"Up", 0x00, 0x48},
    Named{"Down", 0x00, 0x50},   Named{"Left", 0x00, 0x4B},  Named{"Right", 0x00, 0x4D},
    Named{"Home", 0x00, 0x47},   Named{"End", 0x00, 0x4F},   Named{"PgUp", 0x00, 0x49},
    Named{"PgDn", 0x00, 0x51},   Named{"Ins", 0x00, 0x52},   Named{"Del", 0x00, 0x53},
    Named{"F11", 0x00, 0x85},    Named{"F12", 0x00, 0x86},   Named{"Kp7", 0x37, 0x47},
    Named{"Kp8", 0x38, 0x48},    Named{"Kp9", 0x39, 0x49},   Named{"Kp4", 0x34, 0x4B},
    Named{"Kp5", 0x35, 0x4C},    Named{"Kp6", 0x36, 0x4D},   Named{"Kp1", 0x31, 0x4F},
    Named{"Kp2", 0x32, 0x50},    Named{"Kp3", 0x33, 0x51},   Named{"Kp0", 0x30, 0x52},
    Named{"KpDot", 0x2E, 0x53},  Named{"Shift-Tab", 0x00, 0x0F},
    Named{"Shift-F11", 0x00, 0x87}, Named{"Shift-F12", 0x00, 0x88},
    Named{"Ctrl-F11", 0x00, 0x89},  Named{"Ctrl-F12", 0x00, 0x8A},
    Named{"Alt-F11", 0x00, 0x8B},   Named{"Alt-F12", 0x00, 0x8C},
    Named{"Ctrl-Enter", 0x0A, 0x1C}, Named{"Ctrl-Backspace", 0x7F, 0x0E},
};

// Scan codes of the main keys, unshifted character first, then shifted.
constexpr std::string_view kScanRows[] = {
    "1!\x02" "2@\x03" "3#\x04" "4$\x05" "5%\x06" "6^\x07" "7&\x08" "8*\x09" "9(\x0A"
    "0)\x0B" "-_\x0C" "=+\x0D" "qQ\x10" "wW\x11" "eE\x12" "rR\x13" "tT\x14" "yY\x15"
    "uU\x16" "iI\x17" "oO\x18" "pP\x19" "[{\x1A" "]}\x1B" "aA\x1E" "sS\x1F" "dD\x20"
    "fF\x21" "gG\x22" "hH\x23" "jJ\x24" "kK\x25" "lL\x26" ";:\x27" "'\"\x28" "`~\x29"
    "\\|\x2B" "zZ\x2C" "xX\x2D" "cC\x2E" "vV\x2F" "bB\x30" "nN\x31" "mM\x32" ",<\x33"
    ".>\x34" "/?\x35"};

std::optional<uint8_t> ScanForCharacter(char character) {
  std::string_view table = kScanRows[0];
  for (size_t i = 0; i + 2 < table.size() + 1; i += 3) {
    if (table[i] == character || table[i + 1] == character) {
      return static_cast<uint8_t>(table[i + 2]);
    }
  }
  return std::nullopt;
}

std::optional<bios::Key> FunctionKey(std::string_view name) {
  // F1..F10, with Shift-, Ctrl- and Alt- giving their own scan codes.
  uint8_t base = 0x3B;
  if (name.starts_with("Shift-")) {
    base = 0x54;
    name.remove_prefix(6);
  } else if (name.starts_with("Ctrl-")) {
    base = 0x5E;
    name.remove_prefix(5);
  } else if (name.starts_with("Alt-")) {
    base = 0x68;
    name.remove_prefix(4);
  }
  if (name.size() < 2 || name[0] != 'F') return std::nullopt;
  int number = 0;
  for (char c : name.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (name[1] == '0' || number < 1 || number > 10) return std::nullopt;
  return bios::Key{0x00, static_cast<uint8_t>(base + number - 1)};
}

}  // namespace

std::optional<bios::Key> KeyForCharacter(char character) {
  switch (character) {
    case ' ':
      return bios::Key{0x20, 0x39};
    case '\r':
    case '\n':
      return bios::Key{0x0D, 0x1C};
    case '\t':
      return bios::Key{0x09, 0x0F};
    case '\b':
      return bios::Key{0x08, 0x0E};
    case '\x1B':
      return bios::Key{0x1B, 0x01};
    default:
      break;
  }
  auto scan = ScanForCharacter(character);
  if (!scan) return std::nullopt;
  return bios::Key{static_cast<uint8_t>(character), *scan};
}

std::optional<bios::Key> KeyForName(std::string_view name) {
  for (const Named& key : kNamedKeys) {
    if (key.name == name) return bios::Key{key.ascii, key.scan};
  }
  if (auto function = FunctionKey(name)) return function;
  if (name.size() == 1) return KeyForCharacter(name[0]);
  // Ctrl and Alt with a letter.
  if (name.size() == 6 && name.starts_with("Ctrl-") && std::isalpha(static_cast<unsigned char>(name[5]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[5])));
    return bios::Key{static_cast<uint8_t>(letter - 0x40), *ScanForCharacter(letter)};
  }
  if (name.size() == 5 && name.starts_with("Alt-") && std::isalpha(static_cast<unsigned char>(name[4]))) {
    return bios::Key{0x00, *ScanForCharacter(name[4])};
  }
  return std::nullopt;
}

}  // namespace tildoc::pc
