#include "realmode_probe/probe.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc::probe {

namespace {

void Print(const char* text) {
  while (*text) bios::Teletype(static_cast<uint8_t>(*text++));
}

void PrintHex(uint16_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    const auto digit = static_cast<uint8_t>((value >> shift) & 0x0F);
    bios::Teletype(static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
  }
}

void PrintKey(bool waiting, bios::Key key) {
  if (!waiting) {
    Print("--");
    return;
  }
  PrintHex(static_cast<uint16_t>(key.scan << 8 | key.ascii), 4);
}

// The document's second line, NUL-terminated, in file_field's cells.
uint16_t FileName() {
  uint16_t at = layout::document_start;
  while (ReadByte(at) != '\n') ++at;
  ++at;
  uint16_t name = layout::file_field.cells();
  uint16_t length = 0;
  while (ReadByte(at) != '\r' && length < layout::file_field.capacity) {
    WriteByte(static_cast<uint16_t>(name + length++), ReadByte(at++));
  }
  WriteByte(static_cast<uint16_t>(name + length), 0);
  return name;
}

void Files() {
  const uint16_t name = FileName();
  uint16_t handle = 0;
  uint16_t written = 0;
  Print(" F");
  if (dos::CreateFile(name, handle)) {
    PrintHex(handle, 4);
    const bool ok =
        dos::WriteFile(handle, layout::document_start, Get(layout::document_length), written);
    Print(ok ? "+" : "-");
    PrintHex(written, 4);
    dos::CloseFile(handle);
  } else {
    Print("-");
  }
  // Opened again, its first bytes are overwritten.
  Print(" O");
  if (dos::OpenFile(name, 0x02, handle)) {
    PrintHex(handle, 4);
    dos::WriteFile(handle, layout::scan_table.offset, 3, written);
    PrintHex(written, 4);
    dos::CloseFile(handle);
  } else {
    Print("-");
  }
  // An empty name is refused, and so is a write to a closed handle.
  Print(" N");
  WriteByte(name, 0);
  Print(dos::CreateFile(name, handle) ? "+" : "-");
  Print(dos::OpenFile(name, 0x02, handle) ? "+" : "-");
  Print(dos::WriteFile(handle, layout::document_start, 1, written) ? "+" : "-");
}

// The offset of COMSPEC's value in the environment block, 0 when it has none.
uint16_t FindComspec(uint16_t environment) {
  const char* wanted = "COMSPEC=";
  uint16_t at = 0;
  while (dos::ReadFarByte(environment, at) != 0) {
    uint16_t i = 0;
    while (wanted[i] != 0 && dos::ReadFarByte(environment, static_cast<uint16_t>(at + i)) ==
                                 static_cast<uint8_t>(wanted[i])) {
      ++i;
    }
    if (wanted[i] == 0) return static_cast<uint16_t>(at + i);
    while (dos::ReadFarByte(environment, at) != 0) ++at;
    ++at;
  }
  return 0;
}

void Execute() {
  const uint16_t segment = dos::ProgramSegment();
  const uint16_t block = layout::exec_block.offset;
  Set(WordField{static_cast<uint16_t>(block + 4)}, segment);
  Set(WordField{static_cast<uint16_t>(block + 8)}, segment);
  Set(WordField{static_cast<uint16_t>(block + 12)}, segment);
  const char* tail = "/C echo probe";
  uint8_t count = 0;
  while (tail[count] != 0) {
    WriteByte(static_cast<uint16_t>(layout::command_tail.offset + 1 + count),
              static_cast<uint8_t>(tail[count]));
    ++count;
  }
  WriteByte(static_cast<uint16_t>(layout::command_tail.offset + 1 + count), '\r');
  WriteByte(layout::command_tail.offset, count);

  const uint16_t environment = ReadWord(layout::psp_environment_segment.offset);
  const uint16_t comspec = FindComspec(environment);
  Print(" X");
  PrintHex(comspec, 4);
  Print(dos::Execute(environment, comspec, block) ? "+" : "-");
  // Back from the child: the data, the stack and the calls must all work.
  Print(" back ");
  PrintHex(Get(layout::line_count), 4);
}

}  // namespace

void ProbeMain() {
  const uint8_t mode = bios::GetVideoMode();
  const uint8_t action = ReadByte(layout::document_start);
  // The mistakes are the DOS program's alone (probe.asm): the emulated CPU
  // must stop them.
  if (action != all_services) dos::Terminate(1);

  bios::SetCursor(2, 0);
  Print("M");
  PrintHex(mode, 2);
  bios::SetCursor(3, 5);
  const bios::CursorPosition cursor = bios::ReadCursor();
  Print(" C");
  PrintHex(static_cast<uint16_t>(cursor.row << 8 | cursor.column), 4);

  bios::SetCursor(4, 10);
  bios::WriteCharAttr('*', 0x4E, 5);
  // One cell placed and written, the cursor left on it.
  bios::WriteCellAt(4, 20, 0x5A00 | '#');
  const bios::CursorPosition on_cell = bios::ReadCursor();
  bios::SetCursor(4, 22);
  Print(" C");
  PrintHex(static_cast<uint16_t>(on_cell.row << 8 | on_cell.column), 4);
  bios::SetCursor(5, 0);
  Print("row five");
  bios::SetCursor(6, 0);
  Print("row six");
  bios::ScrollUp(1, 0x1F, 5, 0, 7, 79);
  bios::ScrollDown(1, 0x2F, 6, 2, 8, 40);
  bios::ScrollUp(0, 0x3F, 20, 70, 22, 79);

  bios::SetCursor(10, 0);
  bios::Key key{};
  Print("K");
  const bool first = bios::KeyStatus(key);
  PrintKey(first, key);
  Print(" ");
  PrintKey(true, bios::ReadKey());
  Print(" ");
  PrintKey(true, bios::ReadKey());
  Print(" ");
  const bool last = bios::KeyStatus(key);
  PrintKey(last, key);

  const bios::TickCount ticks = bios::ReadTicks();
  Print(" T");
  PrintHex(ticks.high, 4);
  PrintHex(ticks.low, 4);

  const uint16_t port = mode == bios::mono_mode ? bios::mono_status_port : bios::colour_status_port;
  Print(" P");
  PrintHex(bios::ReadPort(port), 2);
  PrintHex(bios::ReadPort(port), 2);

  const uint16_t frame =
      mode == bios::mono_mode ? bios::mono_frame_segment : bios::colour_frame_segment;
  bios::DisableInterrupts();
  bios::StoreVideoWord(frame, (12 * 80 + 3) * 2, 0x2F41);
  bios::EnableInterrupts();

  bios::SetCursor(13, 0);
  dos::DisplayString(layout::press_any_key_message.offset);

  bios::SetCursor(16, 0);
  Files();

  bios::SetCursor(17, 0);
  Print(" R");
  Print(dos::ResizeMemory(dos::ProgramSegment(), 0x2000) ? "+" : "-");
  Print(dos::ResizeMemory(0x4000, 0x10) ? "+" : "-");
  Execute();
  Print(" E");
  dos::Terminate(exit_code);
}

}  // namespace tildoc::probe
