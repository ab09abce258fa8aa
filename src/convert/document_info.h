// What a document holds, for an author or a cautious reader who wants to know
// before running it: sizes, marks, the commands it runs and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "convert/image_contents.h"
#include "convert/viewer_identity.h"

namespace tildoc::convert {

// A DOS command the document runs, with its whole text, also the part past
// the 123 bytes the viewer hands to the command interpreter.
struct ShellCommandUse {
  size_t line;  // from 1
  std::vector<uint8_t> text;
  std::string reached;  // how a command that is text from the line's start is met
};

// A command that is text when its line is read from the start, and that a
// view scrolled sideways or a jump to a mark meets.
struct HiddenCommandUse {
  size_t line;  // from 1
  uint8_t letter;
  std::string reached;  // "when the view starts at byte 10 of the line, ..."
};

struct DocumentInfo {
  ImageContents contents;
  size_t document_bytes = 0;
  size_t lines = 0;
  size_t bytes_left = 0;  // in the 64 KB segment, after the text and the LineTable
  // Lines from 1, in order, each line once per key.
  std::map<uint8_t, std::vector<size_t>> marks;     // by digit, "0" to "9"
  std::map<uint8_t, std::vector<size_t>> commands;  // by letter, the viewer's commands only
  std::vector<ShellCommandUse> shell_commands;
  std::vector<HiddenCommandUse> hidden_commands;  // also in commands and shell_commands
  ViewerOrigin viewer = ViewerOrigin::Unknown;
};

// The most command text the viewer passes on.
inline constexpr size_t most_shell_command_text = 123;

// Describes a load image that has passed ImageFromExecutable's checks,
// reading the markup with the viewer's own scanners: marks as a jump finds
// them, commands as DrawLine meets them from each line's start over the
// whole line, and from every other offset a reader or a jump can set.
DocumentInfo DescribeImage(std::span<const uint8_t> image);

// The document as a reader sees it, read with the viewer's own scanner from
// the top down: each line's shown characters in UTF-8 (NUL as a space),
// without markup, what ~/O hides up to its ~/N left out, trailing blanks
// dropped, every line ended by LF.
std::string ShownText(std::span<const uint8_t> image);

}  // namespace tildoc::convert
