// What the terminal shows while it is too small for the PC's 80x25 screen.
#pragma once

#include <string>
#include <vector>

namespace tildoc::terminal {

// The notice's lines (each wrapped further to the terminal's width) for a terminal of the given
// size: the size needed, the size it has, and how to get there. With xterm's resize program at hand
// they name the command that sets the size.
std::vector<std::string> SizeNotice(int rows, int columns, bool have_resize);

// Whether xterm's resize program is installed.
bool HaveResizeProgram();

}  // namespace tildoc::terminal
