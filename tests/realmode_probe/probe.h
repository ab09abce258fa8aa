// A small program that calls every BIOS and DOS service once or more and
// shows what came back on the screen. Built for the host (against the emulated
// PC's services) and written as a DOS program in probe.asm (against the real
// ones, with the registers the viewer's assembly uses), so a test can run both
// and compare everything the PC saw. The two share these numbers.
#pragma once

#include <stdint.h>

namespace tildoc::probe {

// What the probe does is chosen by the document's first byte:
inline constexpr uint8_t all_services = 'A';  // every service, then exit code 7
// The rest are mistakes that the emulated CPU must stop.
inline constexpr uint8_t write_document = 'D';  // a store into the document text
inline constexpr uint8_t write_code = 'C';      // a store into the code segment
inline constexpr uint8_t read_far = 'U';        // a read of memory not the program's
inline constexpr uint8_t shrink_block = 'R';    // runs on after giving its own code back
inline constexpr uint8_t bad_interrupt = 'I';   // an interrupt the PC does not give
inline constexpr uint8_t exit_code = 7;

// The document's second line is the name of a file the probe creates and
// writes.
[[noreturn]] void ProbeMain();

}  // namespace tildoc::probe
