#include "core/output/shell.h"

#include "core/image/layout.h"
#include "core/image/segment.h"
#include "core/markup/loop_watch.h"
#include "core/markup/markup.h"
#include "core/screen/screen.h"
#include "core/services/bios.h"
#include "core/services/dos.h"

namespace tildoc {

namespace {

constexpr uint8_t switch_length = 3;
constexpr uint8_t shell_attribute = 0x1F;
constexpr uint8_t name_length = 8;
constexpr char comspec_name[] = "COMSPEC=";
// An environment block is at most 32 KiB; a block without its end stops here.
constexpr uint16_t environment_limit = 0x8000;

// The block keeps the PSP and the whole image, the stack and every field
// included, rounded up to a paragraph, and the code segment that follows it;
// the command gets the rest.
void ShrinkMemory() {
  uint32_t end = uint32_t{layout::document_start} + Get(layout::document_length) +
                 2u * Get(layout::line_count);
  uint32_t paragraphs = (end + 15) / 16 + Get(layout::code_paragraphs);
  dos::ResizeMemory(dos::ProgramSegment(), static_cast<uint16_t>(paragraphs));
}

// "/C ", the command text and a CR; the count byte leaves out the CR.
void BuildTail(uint16_t& position) {
  uint16_t tail = layout::command_tail.offset;
  WriteByte(static_cast<uint16_t>(tail + 1), '/');
  WriteByte(static_cast<uint16_t>(tail + 2), 'C');
  WriteByte(static_cast<uint16_t>(tail + 3), ' ');
  uint16_t text = static_cast<uint16_t>(tail + 1 + switch_length);
  uint8_t length = CopyBracedText(position, text, most_command_text);
  WriteByte(static_cast<uint16_t>(text + length), carriage_return);
  WriteByte(tail, static_cast<uint8_t>(switch_length + length));
}

void FillExecSegments() {
  uint16_t segment = dos::ProgramSegment();
  // After each offset of the block: the tail, then the two file control blocks.
  for (uint16_t word = 4; word <= 12; word = static_cast<uint16_t>(word + 4)) {
    WriteWord(static_cast<uint16_t>(layout::exec_block.offset + word), segment);
  }
}

// The offset of COMSPEC's value in the environment block, if the block has it.
bool FindComspec(uint16_t environment, uint16_t& value) {
  uint16_t at = 0;
  while (at < environment_limit && dos::ReadFarByte(environment, at) != 0) {
    uint8_t matched = 0;
    while (matched < name_length &&
           dos::ReadFarByte(environment, static_cast<uint16_t>(at + matched)) ==
               static_cast<uint8_t>(comspec_name[matched])) {
      ++matched;
    }
    if (matched == name_length) {
      value = static_cast<uint16_t>(at + name_length);
      return true;
    }
    while (at < environment_limit && dos::ReadFarByte(environment, at) != 0) ++at;
    ++at;
  }
  return false;
}

}  // namespace

uint8_t RunShellCommand(uint16_t& position) {
  ShrinkMemory();
  if (ReadByte(position++) != '{') return 0;
  BuildTail(position);

  bios::ScrollDown(0, shell_attribute, title_row, 0, footer_row, screen_columns - 1);
  // The direct path moves no hardware cursor, so the BIOS places it too: the
  // command's output starts at the top left either way.
  PlaceCursor(0, 0);
  bios::SetCursor(0, 0);

  FillExecSegments();
  uint16_t environment = Get(layout::psp_environment_segment);
  uint16_t program = 0;
  // Without COMSPEC nothing runs; the message and the wait follow as after a
  // failed execution. The DOS program keeps SS:SP in the save area at
  // saved_stack_segment across the call, since DOS keeps no registers.
  if (FindComspec(environment, program)) {
    dos::Execute(environment, program, layout::exec_block.offset);
  }

  dos::DisplayString(layout::press_any_key_message.offset);
  // The key answers the document's command, not the reader's steering: the
  // loop watch goes on, and the key is the one it takes once it sees a loop.
  return bios::ReadKey().scan;
}

}  // namespace tildoc
