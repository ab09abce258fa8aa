#include "core/view/commands.h"

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/markup/markup.h"
#include "core/output/shell.h"
#include "core/screen/screen.h"
#include "core/services/bios.h"

namespace tildoc {

namespace {

constexpr uint8_t on = 0xFF;

// A step that cannot be made (the top or the end of the document) ends
// nothing: drawing goes on, so an edge does not redraw the page forever. The
// step itself is the main loop's, after this drawing has ended.
Next Step(uint8_t letter) {
  int32_t top = GetSigned(layout::top_line);
  if (letter == 'U') return top > 0 ? Next::StepBackThenRedraw : Next::GoOn;
  int32_t count = Get(layout::line_count);
  return count > window_rows && top < LastTopLine(count) ? Next::StepForwardThenRedraw : Next::GoOn;
}

// Keys typed ahead are dropped, then one key is waited for; Esc quits.
Next WaitForKey() {
  bios::Key key;
  while (bios::KeyStatus(key)) TakeKey();
  return TakeKey().ascii == ascii::escape ? Next::Quit : Next::GoOn;
}

// The area is blanked; a braced argument fills it from its start and is
// drawn at once. Without one, the blank shows from the next redraw on.
bool SetRowText(uint16_t& position, Area area) {
  for (uint16_t i = 0; i < area.size; ++i) WriteByte(static_cast<uint16_t>(area.offset + i), ' ');
  if (ReadByte(position++) != '{') return false;
  CopyBracedText(position, area.offset, static_cast<uint8_t>(area.size));
  return true;
}

// The braced text becomes the search text, followed by two NULs as far as
// they fit the field with its spare byte; the search starts one line down.
Next SearchFor(uint16_t& position) {
  constexpr FieldArea field = layout::search_field;
  uint8_t length = CopyBracedText(position, field.cells(), field.capacity);
  uint16_t end = static_cast<uint16_t>(field.cells() + length);
  for (uint16_t at = end; at < field.end() && at < end + 2; ++at) WriteByte(at, 0);
  SetSigned(layout::top_line, GetSigned(layout::top_line) + 1);
  return Next::StartSearch;
}

Next Act(uint8_t letter, uint16_t& position, uint8_t& answered) {
  switch (letter) {
    case 'U':
    case 'D':
      return Step(letter);
    case 'T':
      return Next::GoHome;
    case 'S':
      Set(layout::autoscroll_request, autoscroll::forward);
      break;
    case 'B':
      Set(layout::autoscroll_request, autoscroll::backward);
      break;
    case 'Z':
      Set(layout::autoscroll_request, autoscroll::go_home);
      break;
    case 'Q':
      Set(layout::quit_request, on);
      break;
    case 'O':
      Set(layout::output_hidden, on);
      break;
    case 'N':
      Set(layout::output_hidden, 0);
      break;
    case 'P':
      Set(layout::key_lock, 1);
      break;
    case 'R':
      Set(layout::key_lock, 0);
      break;
    case 'W':
      return WaitForKey();
    case 'X':
      // The key that answered the command's wait is the one the loop watch takes.
      answered = RunShellCommand(position);
      return Next::GoHome;
    case 'H':
      if (SetRowText(position, layout::header_text)) DrawHeader();
      break;
    case 'F':
      if (SetRowText(position, layout::help_text)) DrawFooter();
      break;
    case '{':
      return SearchFor(position);
    default:
      if (letter >= '0' && letter <= '9') Set(layout::pending_anchor, letter);
      break;
  }
  return Next::GoOn;
}

}  // namespace

Next RunEmbeddedCommand(uint16_t& position) {
  uint8_t letter = ReadByte(position++);
  uint8_t answered = 0;
  Next after = Act(letter, position, answered);
  if (after == Next::GoOn || after == Next::Quit) return after;
  return LeavesLoop(answered) ? Next::Quit : after;
}

}  // namespace tildoc
