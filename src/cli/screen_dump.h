// The emulated PC's screen as text: what `tildoc run` prints.
#pragma once

#include <string>

#include "platform/pc/pc.h"

namespace tildoc::cli {

// 25 lines of 80 glyphs in UTF-8, as the PC shows them (NUL and FFh blank).
std::string ScreenText(const pc::Pc& pc);
// 25 lines of 160 hexadecimal digits: every cell's attribute.
std::string ScreenAttributes(const pc::Pc& pc);

}  // namespace tildoc::cli
