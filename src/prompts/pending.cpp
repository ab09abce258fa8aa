// Placeholders until the prompts are written: each leaves the view as it was.
#include "prompts/find.h"
#include "prompts/go_to.h"

namespace tildoc {

Next FindText() { return Next::Redraw; }
Next ContinueFind() { return Next::Redraw; }
Next StartSearch() { return Next::Redraw; }
Next JumpToAnchor(uint8_t) { return Next::Redraw; }
Next GoToLine() { return Next::Redraw; }

}  // namespace tildoc
