// The web viewer's files as the host build embeds them: the module (the core
// and the browser's services, for wasm32), the script that runs it, the
// page's script (both minified) and the page around them.
#pragma once

#include <cstdint>
#include <span>

namespace tildoc::web {

std::span<const uint8_t> ViewerModule();
std::span<const uint8_t> MachineScript();
std::span<const uint8_t> PageScript();
std::span<const uint8_t> PageTemplate();

}  // namespace tildoc::web
