// A document whose commands keep bringing the view back where it was redraws
// itself without end and never reads a key. The watch looks at the view at
// every continuation of a command, and at every go-home and anchor request,
// taken since the last key read: once the view comes back to a place it had
// (Brent's cycle detection on top_line and column_offset), the document
// loops, and from then on each such continuation waits for a key: Esc ends
// the viewer, any other key is dropped. So the reader can always leave and
// the program does not spin, while a document that keeps reaching new
// places (a long push of walls), or that waits on the clock between them (a
// slide show), goes exactly its own way and keeps the keys typed ahead.
#pragma once

#include <stdint.h>

#include "core/services/bios.h"

namespace tildoc {

// Every key the viewer reads goes through here (keyboard service 00h).
bios::Key TakeKey();

// The watch starts afresh, as after a key read.
void RestartLoopWatch();

// A command's continuation, or a go-home or anchor request, is taken: true
// when the document loops and the reader's key is Esc. The key is waited for,
// unless the command has already waited for one (answered, its scan code).
bool LeavesLoop(uint8_t answered = 0);

}  // namespace tildoc
