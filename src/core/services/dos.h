// DOS services the viewer uses (interrupt 21h and 20h). Names and buffers are
// offsets in the program's own segment unless a segment is given.
#pragma once

#include <stdint.h>

namespace tildoc::dos {

void DisplayString(uint16_t text);                               // 09h, "$"-terminated
bool CreateFile(uint16_t name, uint16_t& handle);                // 3Ch, attribute 0
bool OpenFile(uint16_t name, uint8_t access, uint16_t& handle);  // 3Dh
bool WriteFile(uint16_t handle, uint16_t data, uint16_t count, uint16_t& written);  // 40h
void CloseFile(uint16_t handle);                                                    // 3Eh
bool ResizeMemory(uint16_t segment, uint16_t paragraphs);                           // 4Ah
// 4Bh mode 00h: the ASCIIZ program path at path_segment:path, the parameter
// block in the program's segment.
bool Execute(uint16_t path_segment, uint16_t path, uint16_t parameter_block);
[[noreturn]] void Terminate(uint8_t return_code);  // 4Ch
[[noreturn]] void TerminateProgram();              // interrupt 20h

// The program's own segment (that of its PSP), and a byte of another segment
// (the environment block).
uint16_t ProgramSegment();
uint8_t ReadFarByte(uint16_t segment, uint16_t offset);

}  // namespace tildoc::dos
