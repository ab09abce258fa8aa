// What the page (or the test runner) gives the viewer: the clock, the wait
// for keys, and the DOS services that a browser serves its own way. Calls
// marked "may suspend" return to the browser's event loop before they come
// back (the build unwinds and rewinds the core around them).
#pragma once

#include <stdint.h>

#include "pc/text_video.h"

#define TILDOC_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))

namespace tildoc::web {

extern "C" {
// Ticks since midnight, about 18.2 a second.
TILDOC_IMPORT(ticks) uint32_t HostTicks();
// A service that does work, once a call before it acts.
TILDOC_IMPORT(worked) void HostWorked();
// The keyboard or the clock was looked at without waiting. May suspend.
TILDOC_IMPORT(polled) void HostPolled(pc::Poll what);
// The key buffer is empty and the program waits for a key. May suspend.
TILDOC_IMPORT(wait_key) void HostWaitKey();
TILDOC_IMPORT(key_read) void HostKeyRead(uint32_t ascii, uint32_t scan);
// The screen is complete for now.
TILDOC_IMPORT(idle) void HostIdle();
// DOS files: the ASCIIZ name's address; a handle, or -1.
TILDOC_IMPORT(create) int32_t HostCreate(const uint8_t* name);
TILDOC_IMPORT(open) int32_t HostOpen(const uint8_t* name, uint32_t access);
// The number of bytes taken, -1 for a failed write, or console_write for a
// handle of CON, whose bytes the machine shows itself.
inline constexpr int32_t console_write = -2;
TILDOC_IMPORT(write) int32_t HostWrite(int32_t handle, const uint8_t* data, uint32_t count);
TILDOC_IMPORT(close) void HostClose(int32_t handle);
// DOS EXEC: the request as the program made it (struct ExecRequest); whether it ran.
TILDOC_IMPORT(execute) uint32_t HostExecute(const uint8_t* request);
TILDOC_IMPORT(resized) void HostResized(uint32_t segment, uint32_t paragraphs);
// The program ends; the call does not come back.
TILDOC_IMPORT(exit) void HostExit(uint32_t code);
}

}  // namespace tildoc::web
