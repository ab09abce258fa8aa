/*
 * Fits the viewer to the video mode and enters the main loop, ending early with a message in
 * unsupported modes. The leading colour is applied before the first Redraw, so the first page
 * already shows it.
 */
#include "core/control/startup.h"

#include "core/control/go_home.h"
#include "core/control/main_loop.h"
#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc {

void ViewerMain() {
  uint8_t mode = bios::GetVideoMode();
  if (mode != bios::mono_mode) {
    Set(layout::video_segment, bios::colour_frame_segment);
    Set(layout::status_port, bios::colour_status_port);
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
