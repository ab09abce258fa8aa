// The bios:: and dos:: services of the host build, answered by the current
// emulated PC.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/pc/pc.h"

namespace tildoc {

namespace bios {

uint8_t GetVideoMode() { return pc::CurrentPc().VideoGetMode(); }
void SetCursor(uint8_t row, uint8_t column) { pc::CurrentPc().VideoSetCursor(row, column); }
CursorPosition ReadCursor() { return pc::CurrentPc().VideoReadCursor(); }
void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  pc::CurrentPc().VideoWriteCharAttr(character, attribute, count);
}
void Teletype(uint8_t character) { pc::CurrentPc().VideoTeletype(character); }
void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
  pc::CurrentPc().VideoScroll(true, lines, attribute, top, left, bottom, right);
}
void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) {
  pc::CurrentPc().VideoScroll(false, lines, attribute, top, left, bottom, right);
}
Key ReadKey() { return pc::CurrentPc().KeyboardRead(); }
bool KeyStatus(Key& key) { return pc::CurrentPc().KeyboardStatus(key); }
TickCount ReadTicks() { return pc::CurrentPc().TimerRead(); }
uint8_t ReadPort(uint16_t port) { return pc::CurrentPc().PortRead(port); }
void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t value) {
  pc::CurrentPc().StoreWord(segment, offset, value);
}
// The emulated PC has no interrupts of its own to hold off.
void DisableInterrupts() {}
void EnableInterrupts() {}

}  // namespace bios

namespace dos {

namespace {
constexpr uint16_t kSegment = pc::Pc::program_segment;
}

void DisplayString(uint16_t text) { pc::CurrentPc().DosDisplayString(kSegment, text); }
bool CreateFile(uint16_t name, uint16_t& handle) {
  return pc::CurrentPc().DosCreate(kSegment, name, handle);
}
bool OpenFile(uint16_t name, uint8_t access, uint16_t& handle) {
  return pc::CurrentPc().DosOpen(kSegment, name, access, handle);
}
bool WriteFile(uint16_t handle, uint16_t data, uint16_t count, uint16_t& written) {
  return pc::CurrentPc().DosWrite(handle, kSegment, data, count, written);
}
void CloseFile(uint16_t handle) { pc::CurrentPc().DosClose(handle); }
bool ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  return pc::CurrentPc().DosResize(segment, paragraphs);
}
bool Execute(uint16_t path_segment, uint16_t path, uint16_t parameter_block) {
  return pc::CurrentPc().DosExecute(path_segment, path, kSegment, parameter_block);
}
void Terminate(uint8_t return_code) {
  pc::CurrentPc().DosTerminate(return_code);
  throw pc::ProgramExit(return_code);
}
void TerminateProgram() {
  pc::CurrentPc().DosTerminate(0);
  throw pc::ProgramExit(0);
}
uint16_t ProgramSegment() { return kSegment; }
uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  return pc::CurrentPc().At(segment, offset);
}

}  // namespace dos

}  // namespace tildoc
