// The key sequences a terminal's terminfo entry names, taught to the key
// decoder, so that a terminal's own forms of the special keys are read too.
#pragma once

#include "terminal/key_decoder.h"

namespace tildoc::terminal {

// Teaches the decoder the key sequences of the terminal's terminfo entry;
// needs an open Display.
void AddTerminfoKeys(KeyDecoder& decoder);

}  // namespace tildoc::terminal
