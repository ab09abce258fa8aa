// The main loop: a trampoline over continuations, and the key dispatch.
#pragma once

#include <stdint.h>

#include "core/image/next.h"

namespace tildoc {

// Takes continuations, starting with next, until the program ends.
[[noreturn]] void RunMainLoop(Next next);

struct CommandKey {
  uint8_t handler;
  uint8_t digit;  // for the anchor jump
};
CommandKey ReadCommandKey();

}  // namespace tildoc
