#include "pc/pc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/image/layout.h"
#include "core/image/segment.h"

namespace tildoc::pc {

namespace {
// The program's memory block is all of conventional memory from the PSP on:
// the video memory begins at A0000h.
constexpr uint32_t memory_top = 0xA0000;
}  // namespace

Pc::Pc(PcHost& host)
    : host_(host),
      memory_(static_cast<uint8_t*>(std::calloc(memory_size, 1))),
      dos_files_(
          {.printer_attached =
               [this](const std::string& device) { return host_.HasPrinter(device); },
           .print = [this](const std::string& device,
                           const std::vector<uint8_t>& data) { return host_.Print(device, data); },
           .console = [this](uint8_t character) { Bios().ConsoleWrite(character); }}) {
  if (!memory_) throw std::bad_alloc();
  // A blank screen in light grey on black, as DOS leaves it.
  for (uint16_t segment : {bios::mono_frame_segment, bios::colour_frame_segment}) {
    for (uint16_t i = 0; i < text_rows * text_columns; ++i) {
      At(segment, static_cast<uint16_t>(2 * i)) = ' ';
      At(segment, static_cast<uint16_t>(2 * i + 1)) = 0x07;
    }
  }
  untouched_ = true;  // the frame buffers lie above the program's block
}

void Pc::Load(std::span<const uint8_t> image, const std::vector<std::string>& environment) {
  // The load image goes whole from PSP:0100h, as DOS places it: the code of
  // a large document lies beyond the data segment.
  const uint32_t block = static_cast<uint32_t>(program_segment) << 4;
  const uint32_t room = memory_top - block - 0x100;
  if (image.size() > room) {
    throw std::runtime_error("the load image has " + std::to_string(image.size()) +
                             " bytes; the program's memory holds " + std::to_string(room) +
                             " from PSP:0100h");
  }
  if (!untouched_) std::fill(&memory_[block], &memory_[memory_top], uint8_t{0});
  uint8_t* psp = segment();
  psp[0] = 0xCD;  // INT 20h, as every PSP begins
  psp[1] = 0x20;
  psp[0x2C] = static_cast<uint8_t>(environment_segment);
  psp[0x2D] = static_cast<uint8_t>(environment_segment >> 8);
  psp[0x80] = 0;
  psp[0x81] = 0x0D;
  std::copy(image.begin(), image.end(), psp + 0x100);

  // The environment block: NAME=value strings, an empty one, then (as DOS
  // 3 does) a count and the program's name.
  uint32_t base = static_cast<uint32_t>(environment_segment) << 4;
  std::fill(&memory_[base], &memory_[base + environment_size], uint8_t{0});
  uint32_t at = 0;
  for (const std::string& entry : environment) {
    if (at + entry.size() + 1 + 1 + 2 + 12 >= environment_size) break;
    std::copy(entry.begin(), entry.end(), &memory_[base + at]);
    at += static_cast<uint32_t>(entry.size()) + 1;
  }
  at += 1;
  memory_[base + at] = 1;
  at += 2;
  const char* name = "C:\\DOC.EXE";
  std::memcpy(&memory_[base + at], name, std::strlen(name));
}

uint8_t Pc::SegmentByte(uint16_t offset) const {
  return memory_[(static_cast<uint32_t>(program_segment) << 4) + offset];
}

uint16_t Pc::SegmentWord(uint16_t offset) const {
  return static_cast<uint16_t>(SegmentByte(offset) | SegmentByte(static_cast<uint16_t>(offset + 1))
                                                         << 8);
}

bool Pc::DocumentLoops() const {
  return SegmentWord(layout::loop_steps.offset) == layout::loop_found;
}

Cell Pc::cell(uint8_t row, uint8_t column) const {
  uint32_t at = (static_cast<uint32_t>(frame_segment()) << 4) +
                (static_cast<uint32_t>(row) * text_columns + column) * 2u;
  return {memory_[at], memory_[at + 1]};
}

bool Pc::PushKey(Key key) { return state_.keys.Push(key); }

// The BIOS.

uint8_t Pc::VideoGetMode() { return Bios().GetVideoMode(); }
void Pc::VideoSetCursor(uint8_t row, uint8_t column) { Bios().SetCursor(row, column); }
bios::CursorPosition Pc::VideoReadCursor() { return Bios().ReadCursor(); }
void Pc::VideoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  Bios().WriteCharAttr(character, attribute, count);
}
void Pc::VideoTeletype(uint8_t character) { Bios().Teletype(character); }
void Pc::VideoScroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                     uint8_t bottom, uint8_t right) {
  Bios().Scroll(up, lines, attribute, top, left, bottom, right);
}
Key Pc::KeyboardRead() { return Bios().ReadKey(); }
bool Pc::KeyboardStatus(Key& key) { return Bios().KeyStatus(key); }
bios::TickCount Pc::TimerRead() { return Bios().ReadTicks(); }
uint8_t Pc::PortRead(uint16_t port) { return Bios().ReadPort(port); }

void Pc::StoreWord(uint16_t segment, uint16_t offset, uint16_t value) {
  host_.Worked(*this);
  At(segment, offset) = static_cast<uint8_t>(value);
  At(segment, static_cast<uint16_t>(offset + 1)) = static_cast<uint8_t>(value >> 8);
}

// DOS.

void Pc::DosDisplayString(uint16_t segment, uint16_t offset) {
  host_.Worked(*this);
  for (uint16_t i = 0; i < 0xFFFF; ++i) {
    uint8_t character = At(segment, static_cast<uint16_t>(offset + i));
    if (character == '$') break;
    Bios().Write(character);
  }
}

std::string Pc::ReadAsciiz(uint16_t segment, uint16_t offset) {
  std::string text;
  for (uint16_t i = 0; i < 0xFFFF; ++i) {
    uint8_t character = At(segment, static_cast<uint16_t>(offset + i));
    if (character == 0) break;
    text.push_back(static_cast<char>(character));
  }
  return text;
}

bool Pc::DosCreate(uint16_t segment, uint16_t name, uint16_t& handle) {
  host_.Worked(*this);
  return dos_files_.Create(ReadAsciiz(segment, name), handle);
}

bool Pc::DosOpen(uint16_t segment, uint16_t name, uint8_t access, uint16_t& handle) {
  host_.Worked(*this);
  if ((access & 0x07) > 2) return false;
  return dos_files_.Open(ReadAsciiz(segment, name), handle);
}

bool Pc::DosWrite(uint16_t handle, uint16_t segment, uint16_t data, uint16_t count,
                  uint16_t& written) {
  host_.Worked(*this);
  std::vector<uint8_t> bytes(count);
  for (uint16_t i = 0; i < count; ++i) bytes[i] = At(segment, static_cast<uint16_t>(data + i));
  return dos_files_.Write(handle, bytes, written);
}

void Pc::DosClose(uint16_t handle) {
  host_.Worked(*this);
  dos_files_.Close(handle);
}

bool Pc::DosResize(uint16_t segment, uint16_t paragraphs) {
  host_.Worked(*this);
  resize_requests_.push_back({segment, paragraphs});
  return segment == program_segment;
}

bool Pc::DosExecute(uint16_t path_segment, uint16_t path, uint16_t block_segment, uint16_t block) {
  host_.Worked(*this);
  auto word = [&](uint16_t offset) {
    return static_cast<uint16_t>(At(block_segment, static_cast<uint16_t>(block + offset)) |
                                 At(block_segment, static_cast<uint16_t>(block + offset + 1)) << 8);
  };
  ExecRequest request;
  request.program = ReadAsciiz(path_segment, path);
  request.environment_segment = word(0);
  request.tail_offset = word(2);
  request.tail_segment = word(4);
  request.fcb1_offset = word(6);
  request.fcb1_segment = word(8);
  request.fcb2_offset = word(10);
  request.fcb2_segment = word(12);
  uint8_t count = At(request.tail_segment, request.tail_offset);
  for (uint16_t i = 0; i <= static_cast<uint16_t>(count + 1) && i < 128; ++i) {
    request.tail.push_back(
        At(request.tail_segment, static_cast<uint16_t>(request.tail_offset + i)));
  }
  bool ran = host_.Execute(*this, request);
  request.ran = ran;
  exec_requests_.push_back(std::move(request));
  return ran;
}

void Pc::DosTerminate() { Bios().Terminate(); }

// The host's defaults.

void PcHost::KeyRead(Pc&, Key) {}
void PcHost::Idle(Pc&) {}
bool PcHost::Execute(Pc&, ExecRequest&) { return false; }
bool PcHost::HasPrinter(const std::string&) { return false; }
bool PcHost::Print(const std::string&, std::span<const uint8_t>) { return false; }

}  // namespace tildoc::pc
