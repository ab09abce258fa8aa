// The screen dump (dump.asm): a DOS program of the project's own, run after
// the viewer has ended, that saves the text screen to a file so that a DOS
// emulator's screen can be compared with the host core's.
//
// The file holds the 80 x 25 cells of video page 0 (character, attribute),
// then the cursor's row and column and the video mode: 4003 bytes. Its name
// is the first line of the program's document.
#pragma once

#include <stdint.h>

namespace tildoc::screen_dump {

inline constexpr uint16_t cells = 80 * 25;
inline constexpr uint16_t size = 2 * cells + 3;

}  // namespace tildoc::screen_dump
