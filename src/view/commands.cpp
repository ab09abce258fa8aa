#include "view/commands.h"

#include "image/segment.h"

namespace tildoc {

// Until the commands are written, the letter is taken and does nothing.
Next RunEmbeddedCommand(uint16_t& position) {
  ++position;
  return Next::GoOn;
}

}  // namespace tildoc
