// The command shell escape: a DOS command run by the command interpreter
// named in COMSPEC, with the memory the viewer does not need given back.
#pragma once

#include <stdint.h>

namespace tildoc {

// The tail area holds a count, 126 characters and a CR: "/C " and 123 more.
inline constexpr uint8_t most_command_text = 123;

// Entered with position just past the X of the command; reads the braced
// command text from the line, advancing position. The caller continues at
// GoHome. Gives the scan code of the key that answered the wait after the
// command; without a brace nothing runs, nothing is shown, and it gives 0.
uint8_t RunShellCommand(uint16_t& position);

}  // namespace tildoc
