// The bios:: and dos:: services in a browser: the machine's memory that the
// viewer sees (its segment, the environment block, the colour frame buffer)
// lies in the module's own memory, the BIOS is the emulated PC's, and the page
// serves the clock, the keys and the files.
#include "core/control/startup.h"
#include "core/image/segment.h"
#include "core/services/bios.h"
#include "core/services/dos.h"
#include "pc/text_video.h"
#include "web/imports.h"

#define TILDOC_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace tildoc {

namespace web {
namespace {

// Where the emulated PC's loader puts them, so that a segment it loaded reads
// the same here.
constexpr uint16_t program_segment = pc::loaded_program_segment;
constexpr uint16_t environment_segment = pc::loaded_environment_segment;
constexpr uint16_t environment_size = pc::loaded_environment_size;

alignas(16) uint8_t segment_memory[0x10000];
alignas(16) uint8_t environment_memory[environment_size];
alignas(16) uint8_t frame_memory[pc::text_bytes];
// The page reports the colour text mode, whatever the document asks for.
pc::MachineState state;

// An EXEC request as the page reads it: the program's path (ASCIIZ), the
// parameter block's seven words, the command tail (count, text, CR).
struct ExecRequest {
  uint8_t program[128];
  uint16_t block[7];
  uint8_t tail[128];
};
ExecRequest exec_request;

struct Upcalls {
  uint8_t* Frame() { return frame_memory; }
  void Worked() { HostWorked(); }
  void Polled(pc::Poll what) { HostPolled(what); }
  void WaitsForKey() { HostWaitKey(); }
  void KeyRead(bios::Key key) { HostKeyRead(key.ascii, key.scan); }
  void Idle() { HostIdle(); }
  uint32_t Ticks() { return HostTicks(); }
};

pc::BiosMachine<Upcalls> Bios() { return {state, {}}; }

// A byte of the PC's first megabyte, where the viewer can reach it; other
// memory reads as zero and takes no writes.
uint8_t* FarPointer(uint16_t segment, uint16_t offset) {
  uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
  auto within = [address](uint16_t base, uint32_t size) {
    uint32_t start = static_cast<uint32_t>(base) << 4;
    return address >= start && address - start < size;
  };
  if (within(program_segment, sizeof segment_memory))
    return segment_memory + (address - (static_cast<uint32_t>(program_segment) << 4));
  if (within(environment_segment, sizeof environment_memory))
    return environment_memory + (address - (static_cast<uint32_t>(environment_segment) << 4));
  if (within(bios::colour_frame_segment, sizeof frame_memory))
    return frame_memory + (address - (static_cast<uint32_t>(bios::colour_frame_segment) << 4));
  return nullptr;
}

uint8_t FarByte(uint16_t segment, uint16_t offset) {
  const uint8_t* at = FarPointer(segment, offset);
  return at != nullptr ? *at : 0;
}

// Copies an ASCIIZ string of far memory, cut to fit and always terminated.
void CopyAsciiz(uint16_t segment, uint16_t offset, uint8_t* to, uint16_t size) {
  uint16_t i = 0;
  for (; i + 1 < size; ++i) {
    uint8_t byte = FarByte(segment, static_cast<uint16_t>(offset + i));
    if (byte == 0) break;
    to[i] = byte;
  }
  to[i] = 0;
}

}  // namespace
}  // namespace web

// The page's view of the machine.
TILDOC_EXPORT(segment) uint8_t* ExportedSegment() { return web::segment_memory; }
TILDOC_EXPORT(environment) uint8_t* ExportedEnvironment() { return web::environment_memory; }
TILDOC_EXPORT(frame) uint8_t* ExportedFrame() { return web::frame_memory; }
TILDOC_EXPORT(cursor) uint32_t ExportedCursor() {
  return static_cast<uint32_t>(web::state.cursor.row) << 8 | web::state.cursor.column;
}
TILDOC_EXPORT(bells) uint32_t ExportedBells() { return static_cast<uint32_t>(web::state.bells); }
TILDOC_EXPORT(push_key) uint32_t ExportedPushKey(uint32_t ascii, uint32_t scan) {
  return web::state.keys.Push({static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan)}) ? 1 : 0;
}
TILDOC_EXPORT(buffered_keys) uint32_t ExportedBufferedKeys() { return web::state.keys.size(); }

// Room for the core's stack to be saved while it waits in the browser.
alignas(16) uint8_t unwind_area[4096];
TILDOC_EXPORT(unwind_area) uint8_t* ExportedUnwindArea() { return unwind_area; }
TILDOC_EXPORT(unwind_area_size) uint32_t ExportedUnwindAreaSize() { return sizeof unwind_area; }

namespace bios {

using web::Bios;

uint8_t GetVideoMode() { return Bios().GetVideoMode(); }
void SetCursor(uint8_t row, uint8_t column) { Bios().SetCursor(row, column); }
CursorPosition ReadCursor() { return Bios().ReadCursor(); }
void WriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  Bios().WriteCharAttr(character, attribute, count);
}
void Teletype(uint8_t character) { Bios().Teletype(character); }
void WriteCellAt(uint8_t row, uint8_t column, uint16_t cell) {
  Bios().WriteCellAt(row, column, cell);
}
void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
  Bios().Scroll(true, lines, attribute, top, left, bottom, right);
}
void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) {
  Bios().Scroll(false, lines, attribute, top, left, bottom, right);
}
Key ReadKey() { return Bios().ReadKey(); }
bool KeyStatus(Key& key) { return Bios().KeyStatus(key); }
TickCount ReadTicks() { return Bios().ReadTicks(); }
uint8_t ReadPort(uint16_t port) { return Bios().ReadPort(port); }

void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t value) {
  web::HostWorked();
  uint8_t* low = web::FarPointer(segment, offset);
  uint8_t* high = web::FarPointer(segment, static_cast<uint16_t>(offset + 1));
  if (low != nullptr) *low = static_cast<uint8_t>(value);
  if (high != nullptr) *high = static_cast<uint8_t>(value >> 8);
}

// Nothing interrupts the module.
void DisableInterrupts() {}
void EnableInterrupts() {}

}  // namespace bios

namespace dos {

using web::HostWorked;

void DisplayString(uint16_t text) {
  HostWorked();
  for (uint16_t i = 0; i < 0xFFFF; ++i) {
    uint8_t character = ReadByte(static_cast<uint16_t>(text + i));
    if (character == '$') break;
    web::Bios().Write(character);
  }
}

bool CreateFile(uint16_t name, uint16_t& handle) {
  HostWorked();
  int32_t created = web::HostCreate(SegmentPointer(name));
  if (created < 0) return false;
  handle = static_cast<uint16_t>(created);
  return true;
}

bool OpenFile(uint16_t name, uint8_t access, uint16_t& handle) {
  HostWorked();
  if ((access & 0x07) > 2) return false;
  int32_t opened = web::HostOpen(SegmentPointer(name), access);
  if (opened < 0) return false;
  handle = static_cast<uint16_t>(opened);
  return true;
}

bool WriteFile(uint16_t handle, uint16_t data, uint16_t count, uint16_t& written) {
  HostWorked();
  // A write that runs past the segment's end takes what lies within it.
  uint32_t within = 0x10000u - data;
  const uint16_t length = static_cast<uint16_t>(count < within ? count : within);
  int32_t taken = web::HostWrite(handle, SegmentPointer(data), length);
  if (taken == web::console_write) {
    for (uint16_t i = 0; i < length; ++i)
      web::Bios().ConsoleWrite(ReadByte(static_cast<uint16_t>(data + i)));
    taken = length;
  }
  if (taken < 0) return false;
  written = static_cast<uint16_t>(taken);
  return true;
}

void CloseFile(uint16_t handle) {
  HostWorked();
  web::HostClose(handle);
}

bool ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  HostWorked();
  web::HostResized(segment, paragraphs);
  return segment == web::program_segment;
}

bool Execute(uint16_t path_segment, uint16_t path, uint16_t parameter_block) {
  HostWorked();
  web::ExecRequest& request = web::exec_request;
  web::CopyAsciiz(path_segment, path, request.program, sizeof request.program);
  for (uint16_t i = 0; i < 7; ++i)
    request.block[i] = ReadWord(static_cast<uint16_t>(parameter_block + 2 * i));
  uint16_t tail_offset = request.block[1];
  uint16_t tail_segment = request.block[2];
  uint8_t count = web::FarByte(tail_segment, tail_offset);
  for (uint16_t i = 0; i < sizeof request.tail; ++i) {
    request.tail[i] =
        i <= count + 1 ? web::FarByte(tail_segment, static_cast<uint16_t>(tail_offset + i)) : 0;
  }
  return web::HostExecute(reinterpret_cast<const uint8_t*>(&request)) != 0;
}

void Terminate(uint8_t return_code) {
  web::Bios().Terminate();
  web::HostExit(return_code);
  __builtin_trap();
}

void TerminateProgram() {
  web::Bios().Terminate();
  web::HostExit(0);
  __builtin_trap();
}

uint16_t ProgramSegment() { return web::program_segment; }
uint8_t ReadFarByte(uint16_t segment, uint16_t offset) { return web::FarByte(segment, offset); }

}  // namespace dos

// The viewer runs from here, with the segment and the environment block
// filled in by the page.
TILDOC_EXPORT(run) void ExportedRun() {
  segment_base = web::segment_memory;
  // A blank screen in light grey on black, as DOS leaves it.
  for (uint16_t i = 0; i < pc::text_bytes; i += 2) {
    web::frame_memory[i] = ' ';
    web::frame_memory[i + 1] = 0x07;
  }
  ViewerMain();
}

}  // namespace tildoc
