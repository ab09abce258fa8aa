#include "core/markup/loop_watch.h"

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/segment.h"

namespace tildoc {

namespace {
constexpr uint8_t most = 0xFF;
}  // namespace

bios::Key TakeKey() {
  bios::Key key = bios::ReadKey();
  Set(layout::continuations_without_key, 0);
  return key;
}

bool LeavesLoop() {
  uint8_t taken = Get(layout::continuations_without_key);
  if (taken < most) Set(layout::continuations_without_key, static_cast<uint8_t>(taken + 1));
  if (taken < layout::looping_continuations) return false;
  // The key is used up here and does not count as read: keys typed before
  // the Esc are drained one a turn.
  bios::Key key;
  if (!bios::KeyStatus(key)) return false;
  bios::ReadKey();
  return key.scan == scan::escape;
}

}  // namespace tildoc
