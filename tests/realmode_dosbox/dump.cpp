#include "realmode_dosbox/dump.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc::screen_dump {

namespace {

// Past the program's small image, inside the 64 KiB it asks DOS for.
constexpr uint16_t buffer = 0x4000;

// The document's first line, NUL-terminated, in file_field's cells.
uint16_t FileName() {
  const uint16_t name = layout::file_field.cells();
  uint16_t length = 0;
  for (uint16_t at = layout::document_start; ReadByte(at) != '\r'; ++at) {
    if (length == layout::file_field.capacity) break;
    WriteByte(static_cast<uint16_t>(name + length++), ReadByte(at));
  }
  WriteByte(static_cast<uint16_t>(name + length), 0);
  return name;
}

}  // namespace

void DumpMain() {
  const uint8_t mode = bios::GetVideoMode();
  const uint16_t frame =
      mode == bios::mono_mode ? bios::mono_frame_segment : bios::colour_frame_segment;
  for (uint16_t i = 0; i < 2 * cells; ++i) {
    WriteByte(static_cast<uint16_t>(buffer + i), dos::ReadFarByte(frame, i));
  }
  const bios::CursorPosition cursor = bios::ReadCursor();
  WriteByte(buffer + 2 * cells, cursor.row);
  WriteByte(buffer + 2 * cells + 1, cursor.column);
  WriteByte(buffer + 2 * cells + 2, mode);

  uint16_t handle = 0;
  uint16_t written = 0;
  if (!dos::CreateFile(FileName(), handle)) dos::Terminate(1);
  const bool ok = dos::WriteFile(handle, buffer, size, written) && written == size;
  dos::CloseFile(handle);
  dos::Terminate(ok ? 0 : 1);
}

}  // namespace tildoc::screen_dump
