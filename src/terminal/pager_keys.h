// The keys of the usual Unix pagers, for readers who have them in their
// fingers (tildoc view --pager-keys): q leaves, / finds, Space pages on.
#pragma once

#include <optional>
#include <span>

#include "core/services/bios.h"

namespace tildoc::terminal {

struct PagerKeyName {
  const char* pager;   // the key as the reader types it
  const char* viewer;  // the viewer's key it stands for
};

// The pager keys and what they stand for, for the help.
std::span<const PagerKeyName> PagerKeyNames();

// The viewer's key that a pager key stands for; nothing for other keys.
std::optional<bios::Key> PagerKey(bios::Key key);

// A key as the viewer should see it. The pager keys act only while the
// viewer waits for a command, which it does with the cursor parked at the
// end of the footer row: in a prompt's field, a document's wait for a key
// or auto-scroll the cursor is elsewhere, and the keys are the real ones.
bios::Key TranslatePagerKey(bios::Key key, bios::CursorPosition cursor);

}  // namespace tildoc::terminal
