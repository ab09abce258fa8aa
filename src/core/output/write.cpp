#include "core/output/write.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/prompts/field.h"
#include "core/screen/screen.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc {

namespace {

constexpr uint8_t prompt_row = 2;
constexpr uint8_t read_write = 0x02;
constexpr uint8_t bell = 0x07;
constexpr char write_failed[] = "Write failed";

// Writes the whole document to the name in file_field: a new or emptied file,
// a printer, or else an existing file opened for writing. False when the
// document did not reach it whole.
bool WriteToNamedFile() {
  uint16_t name = layout::file_field.cells();
  uint16_t handle = 0;
  if (!dos::CreateFile(name, handle) && !dos::OpenFile(name, read_write, handle)) return false;
  uint16_t length = Get(layout::document_length);
  uint16_t written = 0;
  bool whole = dos::WriteFile(handle, layout::document_start, length, written) && written == length;
  // A file that could only be opened may be longer than the document: a write
  // of no bytes ends it where the document ends.
  uint16_t none = 0;
  if (!dos::WriteFile(handle, layout::document_start, 0, none)) whole = false;
  dos::CloseFile(handle);
  return whole;
}

// The reader must know the document was not saved: the message replaces the
// footer row, with a bell, until a key is pressed.
void ReportFailure() {
  bios::SetCursor(footer_row, 0);
  bios::WriteCharAttr(' ', frame_attribute, screen_columns);
  uint8_t column = 0;
  for (; write_failed[column] != 0; ++column) {
    bios::SetCursor(footer_row, column);
    bios::WriteCharAttr(static_cast<uint8_t>(write_failed[column]), frame_attribute, 1);
  }
  bios::SetCursor(footer_row, column);
  bios::Teletype(bell);
  TakeKey();
}

}  // namespace

Next WriteDocument() {
  ClearTextWindow();
  // The prompt goes through DOS from the BIOS cursor, whatever the output path.
  bios::SetCursor(prompt_row, 0);
  dos::DisplayString(layout::write_prompt.offset);
  if (EditField(layout::file_field) == EditResult::Enter && !WriteToNamedFile()) ReportFailure();
  return Next::Redraw;
}

}  // namespace tildoc
