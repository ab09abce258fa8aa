// Access to the program's one segment: on the host the program's segment
// inside the emulated PC's memory, in the web page the module's own copy;
// whichever sets segment_base.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/image/layout.h"

namespace tildoc {

extern uint8_t* segment_base;
inline uint8_t* SegmentPointer(uint16_t offset) { return segment_base + offset; }

inline uint8_t ReadByte(uint16_t offset) { return *SegmentPointer(offset); }
inline void WriteByte(uint16_t offset, uint8_t value) { *SegmentPointer(offset) = value; }
// The segment as a reader of bytes, for the markup scanners.
struct SegmentBytes {
  uint8_t operator()(uint16_t offset) const { return ReadByte(offset); }
};
inline uint16_t ReadWord(uint16_t offset) {
  return static_cast<uint16_t>(ReadByte(offset) |
                               (ReadByte(static_cast<uint16_t>(offset + 1)) << 8));
}
inline void WriteWord(uint16_t offset, uint16_t value) {
  WriteByte(offset, static_cast<uint8_t>(value));
  WriteByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
inline uint32_t ReadDword(uint16_t offset) {
  return ReadWord(offset) | uint32_t{ReadWord(static_cast<uint16_t>(offset + 2))} << 16;
}
inline void WriteDword(uint16_t offset, uint32_t value) {
  WriteWord(offset, static_cast<uint16_t>(value));
  WriteWord(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

inline uint8_t Get(ByteField field) { return ReadByte(field.offset); }
inline void Set(ByteField field, uint8_t value) { WriteByte(field.offset, value); }
inline uint16_t Get(WordField field) { return ReadWord(field.offset); }
inline void Set(WordField field, uint16_t value) { WriteWord(field.offset, value); }
// The view's words are compared as signed values.
inline int16_t GetSigned(WordField field) { return static_cast<int16_t>(ReadWord(field.offset)); }
inline void SetSigned(WordField field, int32_t value) {
  WriteWord(field.offset, static_cast<uint16_t>(value));
}

// Line i of the document starts at LineTable[i].
inline uint16_t LineStart(uint16_t line) {
  return ReadWord(static_cast<uint16_t>(Get(layout::line_table_offset) + 2 * line));
}

}  // namespace tildoc
