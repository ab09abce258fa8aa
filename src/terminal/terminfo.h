// The terminal's terminfo entry: set up once, then read by name. The
// library's header defines a macro for every capability's long name, so it
// stays in terminfo.cpp.
#pragma once

#include <string>

namespace tildoc::terminal::terminfo {

// Reads the entry of $TERM for standard output; false when there is none.
bool SetUp();
// Makes the entry of a named terminal type the current one, reading it the
// first time; false when there is none. For writing frames for several
// terminal types in one process.
bool Use(const std::string& type);
// A string capability, empty when the terminal has none.
std::string String(const char* name);
bool Flag(const char* name);
// A numeric capability, or -1.
int Number(const char* name);
// A parametrized string with its parameters put in; empty when that fails.
std::string Expand(const std::string& format, int first);
std::string Expand(const std::string& format, int first, int second);
// A terminfo string as the terminal is to get it: its padding done, never
// sent as text.
void AppendPadded(std::string& out, const std::string& capability);
std::string Padded(const std::string& capability);

}  // namespace tildoc::terminal::terminfo
