#include "control/startup.h"

#include "control/go_home.h"
#include "control/main_loop.h"
#include "image/layout.h"
#include "image/segment.h"
#include "platform/bios.h"
#include "platform/dos.h"

namespace tildoc {

void ViewerMain() {
  uint8_t mode = bios::GetVideoMode();
  if (mode != 7) {
    Set(layout::video_segment, 0xB800);
    Set(layout::status_port, 0x3DA);
    if (mode != 2 && mode != 3) {
      dos::DisplayString(layout::wrong_mode_message.offset);
      dos::TerminateProgram();
    }
  }
  Set(layout::top_line, 0);
  ApplyLeadingColour();
  RunMainLoop(Next::Redraw);
}

}  // namespace tildoc
