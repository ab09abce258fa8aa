// The web page of a document: one self-contained HTML file with the viewer's
// module, the image's segment, the PC's glyphs, colours and keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tildoc::cli {

// The page of a load image (bytes from segment offset 0100h on).
std::string HtmlPage(std::span<const uint8_t> image);

}  // namespace tildoc::cli
