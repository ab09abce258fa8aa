// The tilde markup shared by drawing, the leading colour, the anchor scan and
// the host's document checker. The scanners are templates over a reader of
// bytes, so the viewer reads its segment and the checker a host buffer
// through the very same code.
#pragma once

#include <stdint.h>

#include "core/image/next.h"

namespace tildoc {

inline constexpr uint8_t tilde = 0x7E;
inline constexpr uint8_t carriage_return = 0x0D;
inline constexpr uint8_t line_feed = 0x0A;
inline constexpr uint8_t open_brace = 0x7B;
inline constexpr uint8_t close_brace = 0x7D;
inline constexpr uint8_t command_mark = 0x2F;  // the "/" of an embedded command
inline constexpr uint8_t anchor_mark = 0x23;   // the "#" of an anchor

// A hexadecimal digit's value, or -1: only 0-9, A-F and a-f are digits.
inline int HexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The forms of a tilde that show as text, for a checker's warnings.
enum class Escape : uint8_t {
  LoneDigit,  // one hexadecimal digit: the tilde is dropped, the digit shows
  Tilde,      // a byte that begins no escape: the tilde shows, then that byte
};

// The walk DrawLine makes over one line: at most `columns` shown columns,
// ending at the line's CR or LF or when a command ends the drawing. bytes(p)
// gives the byte at position p. The visitor is told:
//   Place(column, position)   before the byte at position is read for a
//                             column: a character, or the tilde of an escape
//                             that the calls below name;
//   Show(character, column)   for each character that takes a column;
//   Colour(attribute)         for a colour code;
//   Anchor()                  for an anchor mark and its digit;
//   Text(escape)              for a tilde that begins no escape, and for a
//                             lone digit;
//   Command(position)         with position just past the "/": reads the
//                             command and returns what happens next; any
//                             value but GoOn ends the walk with it.
template <typename Bytes, typename Position, typename Column, typename Visitor>
inline Next WalkLine(const Bytes& bytes, Position position, Column columns, Visitor&& visitor) {
  Column column = 0;
  while (column < columns) {
    visitor.Place(column, position);
    uint8_t character = bytes(position++);
    // Most bytes are text above both line ends: one comparison lets them by.
    if (character <= carriage_return && (character == carriage_return || character == line_feed)) {
      return Next::GoOn;
    }
    if (character == tilde) {
      uint8_t next = bytes(position);
      if (next == tilde || next == open_brace) {
        // A doubled tilde shows one; a tilde before a brace shows the brace.
        character = next;
        ++position;
      } else if (next == command_mark) {
        // A copy, so that the walk's own position can stay in a register.
        Position after_mark = static_cast<Position>(position + 1);
        Next after = visitor.Command(after_mark);
        if (after != Next::GoOn) return after;
        position = after_mark;
        continue;
      } else if (next == anchor_mark) {
        visitor.Anchor();
        position = static_cast<Position>(position + 2);  // the anchor's digit, whatever it is
        continue;
      } else if (HexValue(next) >= 0) {
        int low = HexValue(bytes(static_cast<Position>(position + 1)));
        if (low >= 0) {
          visitor.Colour(static_cast<uint8_t>(HexValue(next) * 16 + low));
          position = static_cast<Position>(position + 2);
        } else {
          visitor.Text(Escape::LoneDigit);
        }
        continue;  // a lone digit is read next as text
      } else {
        visitor.Text(Escape::Tilde);
      }
    }
    visitor.Show(character, column);
    ++column;
  }
  return Next::GoOn;
}

// How a command letter takes its argument. "H", "F" and "X" take the byte
// after the letter, which must be "{" to open one; "{" is its own brace.
enum class Argument : uint8_t { None, Braced, Search };

inline Argument ArgumentOf(uint8_t letter) {
  if (letter == 'H' || letter == 'F' || letter == 'X') return Argument::Braced;
  return letter == open_brace ? Argument::Search : Argument::None;
}

// The command letters, in the order a reader of the README meets them; any
// other byte after "/" is taken and does nothing.
inline constexpr char command_letters[] = "SBZWPRDUONHF{0123456789TQX";

inline bool IsCommandLetter(uint8_t letter) {
  for (const char* known = command_letters; *known != 0; ++known) {
    if (static_cast<uint8_t>(*known) == letter) return true;
  }
  return false;
}

// A braced argument read from just past its "{": the bytes up to the first
// "}" or CR, taken literally, each handed to store(byte); the terminator is
// taken too. Returns whether a "}" ended it.
template <typename Bytes, typename Position, typename Store>
inline bool ReadBracedText(const Bytes& bytes, Position& position, Store store) {
  for (;;) {
    uint8_t byte = bytes(position++);
    if (byte == close_brace) return true;
    if (byte == carriage_return) return false;
    store(byte);
  }
}

// ReadBracedText into the segment: the first room bytes go to destination,
// the rest are read and dropped. Returns how many were stored.
uint8_t CopyBracedText(uint16_t& position, uint16_t destination, uint8_t room);

// The anchor scan of a jump: a tilde, "#" and the digit, anywhere in the
// line's bytes, commands' arguments included. A doubled tilde is a literal
// one, and a tilde in the digit's place begins an escape of its own. Scans
// from position to the line's CR or to end; returns whether it found one,
// and sets position just past its digit.
template <typename Bytes, typename Position>
inline bool FindAnchor(const Bytes& bytes, Position& position, Position end, uint8_t digit) {
  bool after_tilde = false;
  while (position < end) {
    uint8_t byte = bytes(position++);
    if (byte == carriage_return) return false;
    if (!after_tilde) {
      after_tilde = byte == tilde;
      continue;
    }
    after_tilde = false;
    if (byte != anchor_mark) continue;
    if (position >= end) return false;
    uint8_t mark = bytes(position++);
    if (mark == carriage_return) return false;
    if (mark == digit) return true;
    after_tilde = mark == tilde;
  }
  return false;
}

}  // namespace tildoc
