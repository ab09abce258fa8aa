// A document whose commands keep bringing their own line back into view
// redraws itself without end and never reads a key. The watch counts the
// continuations of commands, and the go-home and anchor requests, taken since
// the last key read; past a few, the document loops, and each further one
// takes the first waiting key: Esc ends the viewer, any other key is dropped.
// So the reader can always leave, while a document that does not loop, or a
// slide show with no key waiting, goes exactly its own way.
#pragma once

#include "core/services/bios.h"

namespace tildoc {

// Every key the viewer reads goes through here (keyboard service 00h).
bios::Key TakeKey();

// A command's continuation, or a go-home or anchor request, is taken: true
// when the document loops and the reader's Esc ends the viewer.
bool LeavesLoop();

}  // namespace tildoc
