// Texts too large for one executable: parts cut at line boundaries, each
// with the document's leading colour and a last line naming the next part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tildoc::convert {

// Lines [first, end) of the prepared document go into one part.
struct PartLines {
  size_t first, end;
};

// Cuts a prepared document (code page 437, CR LF after every line) into
// parts whose text, leading colour and continuation line of at most
// continuation_room bytes fit into room bytes with their line table. A cut
// falls near the limit at a form feed, a heading-like line or a blank line
// where there is one. Throws ConvertError for a line that fits no part.
std::vector<PartLines> SplitLines(std::span<const uint8_t> document, size_t room,
                                  size_t continuation_room);

// The name of part number (from 1) of an output: MANUAL.EXE, MANUAL2.EXE,
// ...; a name of 8 characters before the extension loses its last ones to
// the number, so that each part's name fits 8.3.
std::string PartName(const std::string& output, size_t number);

// The bytes of each part: its lines, after the leading colour code of the
// document for every part but the first, and for every part but the last a
// line naming the next one.
std::vector<std::vector<uint8_t>> SplitDocument(std::span<const uint8_t> document,
                                                const std::vector<PartLines>& parts,
                                                const std::vector<std::string>& next_names);

// The longest continuation line for a name of this length.
size_t ContinuationRoom(size_t name_length);

}  // namespace tildoc::convert
