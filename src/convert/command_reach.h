// Where a line's commands can be met: the viewer draws every line from
// column_offset, which Left and Right set to multiples of 20 and a jump sets
// to its mark's byte, so a tilde that is text from a line's start can begin a
// command from a later byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tildoc::convert {

// The highest column_offset Right gives, and its step.
inline constexpr size_t widest_offset = 1020;
inline constexpr size_t offset_step = 20;

// A mark as the jump's own scan finds it: its digit and its tilde's byte.
struct MarkPlace {
  size_t line;  // from 0
  size_t byte;  // of the tilde, from the line's first byte
  uint8_t digit;
};

// A column_offset the reader can give the view, and the shortest way there:
// Right pressed from the line's start, or a jump to a mark and then Right
// (presses > 0) or Left (presses < 0).
struct ViewStart {
  size_t offset;
  std::optional<MarkPlace> mark;
  int presses = 0;
};

// A command of a known letter as DrawLine meets it from some view start.
struct ReachedCommand {
  size_t line;        // from 0
  size_t tilde, end;  // its bytes in the line, the braced argument's terminator included
  size_t argument_start, argument_end;
  uint8_t letter;
  bool braced;      // its argument opened with "{"
  ViewStart start;  // the smallest offset it is met from
};

struct CommandReach {
  std::vector<MarkPlace> marks;          // in line and byte order
  std::vector<ViewStart> starts;         // by offset, 0 first
  std::vector<ReachedCommand> commands;  // in line and byte order, each once
};

// Reads each line (its bytes up to and with its CR, or without one) with the
// viewer's markup walk from every offset a reader or a jump can set, within
// the 80 columns the viewer draws, and its marks with the jump's scan from
// every place a jump can start.
CommandReach FindReachableCommands(const std::vector<std::span<const uint8_t>>& lines);

// "when the view starts at byte 10 of the line, after the jump to mark 5",
// or "from the line's start" for offset 0.
std::string DescribeStart(const ViewStart& start);

}  // namespace tildoc::convert
