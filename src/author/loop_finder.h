// Finding the places where a document loops by itself, by running it
// headless on the viewer core.
#pragma once

#include "convert/check.h"

namespace tildoc::cli {

// A loop finder for convert::CheckDocument: each run starts with the view
// at its offset, goes to its line with the go-to key and answers three waits
// with Space; the core's own loop watch says when it loops.
std::vector<convert::LoopSeen> FindLoops(std::span<const uint8_t> document,
                                         const std::vector<convert::LoopStart>& starts);

}  // namespace tildoc::cli
