/*
 * Runs the viewer as a loop over continuations: RunMainLoop carries out the step a Next names and
 * gets the following Next back, so commands return what comes next instead of calling back into
 * the loop. MainLoopPass serves the requests that drawing left in the segment before it waits for
 * a key, which ReadCommandKey turns into a handler number for RunHandler. The steps share their
 * state through the layout fields.
 */
#include "core/control/main_loop.h"

#include "core/control/autoscroll.h"
#include "core/control/go_home.h"
#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/output/write.h"
#include "core/prompts/find.h"
#include "core/prompts/go_to.h"
#include "core/screen/screen.h"
#include "core/services/bios.h"
#include "core/view/draw.h"

namespace tildoc {

namespace {

// Either a step that drew nothing asking for more, or the command's continuation.
Next AfterStep(Next step) { return step == Next::GoOn ? Next::StatusThenLoop : step; }
// Only GoOn turns into a redraw; any other continuation the step asked for takes precedence.
Next ThenRedraw(Next step) { return step == Next::GoOn ? Next::Redraw : step; }

Next RunHandler(CommandKey key) {
  int32_t top = GetSigned(layout::top_line);
  int32_t column = GetSigned(layout::column_offset);
  switch (key.handler) {
    case handler::anchor:
      return JumpToAnchor(key.digit);
    case handler::left:
      // Signed 32-bit arithmetic lets the result go below zero before it is clipped: column 10
      // gives -10, stored as 0.
      SetSigned(layout::column_offset, column - sideways_step < 0 ? 0 : column - sideways_step);
      return Next::Redraw;
    case handler::right:
      // Clipped at the far side in the same way: 1010 + 20 = 1030 is stored as 1020.
      SetSigned(layout::column_offset, column + sideways_step >= most_column_offset
                                           ? most_column_offset
                                           : column + sideways_step);
      return Next::Redraw;
    case handler::home:
      return Next::GoHome;
    case handler::end:
      Set(layout::column_offset, 0);
      SetSigned(layout::top_line, LastTopLine(Get(layout::line_count)));
      ClampTop();
      return Next::Redraw;
    case handler::escape:
      return Next::Quit;
    case handler::page_up:
      if (top == 0) return Next::MainLoop;
      // The new top is stored before it is checked, so ClampTop has to run before the redraw.
      SetSigned(layout::top_line, top - window_rows);
      ClampTop();
      return Next::Redraw;
    case handler::page_down:
      SetSigned(layout::top_line, top + window_rows);
      ClampTop();
      return Next::Redraw;
    case handler::down:
      return AfterStep(StepForward());
    case handler::up:
      if (top == 0) return Next::MainLoop;
      return AfterStep(StepBack());
    case handler::write:
      return WriteDocument();
    case handler::find:
      return FindText();
    case handler::continue_find:
      return ContinueFind();
    case handler::go_to_line:
      return GoToLine();
    case handler::autoscroll_forward:
      return AutoScrollForward();
    case handler::autoscroll_backward:
      return AutoScrollBackward();
    default:
      return Next::MainLoop;
  }
}

// One pass: the requests that drawing left, then one key.
Next MainLoopPass() {
  // The order sets the priority: quitting, then an anchor jump, then auto-scroll or going home.
  if (Get(layout::quit_request) != 0) return Next::Quit;
  uint8_t anchor = Get(layout::pending_anchor);
  if (anchor != 0) {
    // Cleared before the jump, or a later pass would serve the same anchor again; a waiting
    // auto-scroll request is dropped with it.
    Set(layout::pending_anchor, 0);
    Set(layout::autoscroll_request, autoscroll::none);
    return LeavesLoop() ? Next::Quit : JumpToAnchor(anchor);
  }
  switch (Get(layout::autoscroll_request)) {
    case autoscroll::forward:
      return AutoScrollForward();
    case autoscroll::backward:
      return AutoScrollBackward();
    case autoscroll::go_home:
      Set(layout::autoscroll_request, autoscroll::none);
      return LeavesLoop() ? Next::Quit : Next::GoHome;
    default:
      break;
  }
  for (;;) {
    CommandKey key = ReadCommandKey();
    // Runs before the lock test, so even a key that the lock then ignores clears output_hidden; Up
    // leaves it alone.
    if (key.handler != handler::up) Set(layout::output_hidden, 0);
    // While key_lock is set, only the mark keys and Escape get through; other keys are swallowed
    // and the wait goes on.
    if (Get(layout::key_lock) != 0 && key.handler != handler::anchor &&
        key.handler != handler::escape) {
      continue;
    }
    return RunHandler(key);
  }
}

}  // namespace

CommandKey ReadCommandKey() {
  for (;;) {
    bios::Key key = TakeKey();
    // Tested before the table, which holds the scan code of S for auto-scroll: the plain letter
    // toggles direct_video, and the key starts auto-scroll only when it comes with another
    // character, as with Ctrl.
    if (key.ascii == 'S' || key.ascii == 's') {
      Set(layout::direct_video, Get(layout::direct_video) == 0 ? 1 : 0);
      continue;
    }
    // The bytes are read from the segment, so the image's own table decides. The position gives
    // the handler: a match at p = 4 returns 5, escape.
    for (uint8_t p = 0; p < layout::scan_table.size; ++p) {
      if (ReadByte(static_cast<uint16_t>(layout::scan_table.offset + p)) == key.scan) {
        return {static_cast<uint8_t>(p + 1), 0};
      }
    }
    // The digit is a character, so F10 gives '0'. A key that matches nothing is dropped and the
    // next one read.
    if (IsMarkKey(key.scan)) {
      uint8_t digit = MarkDigit(key.scan);
      return {handler::anchor, digit};
    }
  }
}

void RunMainLoop(Next next) {
  for (;;) {
    switch (next) {
      case Next::GoOn:
      case Next::MainLoop:
        next = MainLoopPass();
        break;
      case Next::Redraw:
        next = Redraw();
        break;
      case Next::GoHome:
        next = GoHome();
        break;
      case Next::StatusThenLoop:
        RefreshStatus();
        next = Next::MainLoop;
        break;
      case Next::StartSearch:
        next = StartSearch();
        break;
      case Next::StepBackThenRedraw:
        next = ThenRedraw(StepBack());
        break;
      case Next::StepForwardThenRedraw:
        next = ThenRedraw(StepForward());
        break;
      // Quit does not return, which makes this the loop's way out and a break needless.
      case Next::Quit:
        Quit();
    }
  }
}

}  // namespace tildoc
