// The emulated PC's screen as text: what `tildoc run` prints.
#pragma once

#include <string>

#include "pc/pc.h"
#include "render/picture.h"

namespace tildoc::cli {

// 25 lines of 80 glyphs in UTF-8, as the PC shows them (NUL and FFh blank).
std::string ScreenText(const pc::Pc& pc);
// 25 lines of 160 hexadecimal digits: every cell's attribute.
std::string ScreenAttributes(const pc::Pc& pc);
// The same of a captured screen.
std::string ScreenText(const render::TextScreen& screen);
std::string ScreenAttributes(const render::TextScreen& screen);

}  // namespace tildoc::cli
