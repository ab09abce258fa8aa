#include "terminal/pager_keys.h"

#include <array>

#include "pc/pc_keyboard.h"
#include "terminal/display.h"

namespace tildoc::terminal {
namespace {

// Both columns are key names as key scripts write them.
constexpr auto pager_keys = std::to_array<PagerKeyName>({
    {"q", "Esc"},
    {"/", "F"},
    {"n", "C"},
    {"Space", "PgDn"},
    {"b", "PgUp"},
    {"g", "Home"},
    {"G", "End"},
    {"j", "Down"},
    {"k", "Up"},
});

bool SameKey(bios::Key a, bios::Key b) { return a.ascii == b.ascii && a.scan == b.scan; }

}  // namespace

std::span<const PagerKeyName> PagerKeyNames() { return pager_keys; }

std::optional<bios::Key> PagerKey(bios::Key key) {
  for (const PagerKeyName& entry : pager_keys) {
    // The key alone: Alt, Ctrl or the keypad with it give other pairs.
    const std::optional<bios::Key> typed = keyboard::KeyByName(entry.pager);
    if (typed && SameKey(*typed, key)) return keyboard::KeyByName(entry.viewer);
  }
  return std::nullopt;
}

bios::Key TranslatePagerKey(bios::Key key, bios::CursorPosition cursor) {
  if (cursor.row != text_rows - 1 || cursor.column != text_columns - 1) return key;
  return PagerKey(key).value_or(key);
}

}  // namespace tildoc::terminal
