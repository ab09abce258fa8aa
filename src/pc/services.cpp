// The bios:: and dos:: services of the host build, answered by the attached
// emulated PC.
#include "core/image/segment.h"
#include "core/services/bios.h"
#include "core/services/dos.h"
#include "pc/pc.h"

namespace tildoc {

namespace pc {
namespace {

Pc* attached_pc = nullptr;

Pc& Attached() {
  if (attached_pc == nullptr) throw std::logic_error("no emulated PC is attached to the core");
  return *attached_pc;
}

}  // namespace

AttachedPc::AttachedPc(Pc& pc) : previous_pc_(attached_pc), previous_segment_(segment_base) {
  attached_pc = &pc;
  segment_base = pc.segment();
}

AttachedPc::~AttachedPc() {
  attached_pc = previous_pc_;
  segment_base = previous_segment_;
}

}  // namespace pc

namespace bios {

using pc::Attached;

uint8_t GetVideoMode() { return Attached().VideoGetMode(); }
void SetCursor(uint8_t row, uint8_t column) { Attached().VideoSetCursor(row, column); }
CursorPosition ReadCursor() { return Attached().VideoReadCursor(); }
void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  Attached().VideoWriteCharAttr(character, attribute, count);
}
void Teletype(uint8_t character) { Attached().VideoTeletype(character); }
void WriteCellAt(uint8_t row, uint8_t column, uint16_t cell) {
  SetCursor(row, column);
  WriteCharAttr(static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8), 1);
}
void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
  Attached().VideoScroll(true, lines, attribute, top, left, bottom, right);
}
void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) {
  Attached().VideoScroll(false, lines, attribute, top, left, bottom, right);
}
Key ReadKey() { return Attached().KeyboardRead(); }
bool KeyStatus(Key& key) { return Attached().KeyboardStatus(key); }
TickCount ReadTicks() { return Attached().TimerRead(); }
uint8_t ReadPort(uint16_t port) { return Attached().PortRead(port); }
void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t value) {
  Attached().StoreWord(segment, offset, value);
}
// The emulated PC has no interrupts of its own to hold off.
void DisableInterrupts() {}
void EnableInterrupts() {}

}  // namespace bios

namespace dos {

using pc::Attached;

namespace {
constexpr uint16_t program_segment = pc::Pc::program_segment;
}

void DisplayString(uint16_t text) { Attached().DosDisplayString(program_segment, text); }
bool CreateFile(uint16_t name, uint16_t& handle) {
  return Attached().DosCreate(program_segment, name, handle);
}
bool OpenFile(uint16_t name, uint8_t access, uint16_t& handle) {
  return Attached().DosOpen(program_segment, name, access, handle);
}
bool WriteFile(uint16_t handle, uint16_t data, uint16_t count, uint16_t& written) {
  return Attached().DosWrite(handle, program_segment, data, count, written);
}
void CloseFile(uint16_t handle) { Attached().DosClose(handle); }
bool ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  return Attached().DosResize(segment, paragraphs);
}
bool Execute(uint16_t path_segment, uint16_t path, uint16_t parameter_block) {
  return Attached().DosExecute(path_segment, path, program_segment, parameter_block);
}
void Terminate(uint8_t return_code) {
  Attached().DosTerminate();
  throw pc::ProgramExit(return_code);
}
void TerminateProgram() {
  Attached().DosTerminate();
  throw pc::ProgramExit(0);
}
uint16_t ProgramSegment() { return program_segment; }
uint8_t ReadFarByte(uint16_t segment, uint16_t offset) { return Attached().At(segment, offset); }

}  // namespace dos

}  // namespace tildoc
