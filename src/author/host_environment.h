// The emulated PC a document's DOS program runs on for the headless
// commands, and the environment it sees on the host.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace tildoc::cli {

// The host's environment with COMSPEC first: the host's own COMSPEC, else its
// shell ($SHELL, else /bin/sh).
std::vector<std::string> HostEnvironment();

// How the emulated PC runs a document for tildoc run, pages and pictures.
struct PcSetup {
  uint8_t video_mode = 3;
  bool allow_commands = false;  // else a document's DOS command is recorded and fails
  bool with_cursor = false;     // the screens keep the cursor's place
};

// Loads the image with the host's environment on a PC set up so; execute is
// its host's DOS EXEC, which runs a document's command only when the setup
// allows commands.
void Prepare(pc::Pc& machine, std::span<const uint8_t> image, const PcSetup& setup,
             std::function<bool(pc::Pc&, pc::ExecRequest&)>& execute);

}  // namespace tildoc::cli
