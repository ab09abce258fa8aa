// Art of the BBS scene as a document: ANSI escape sequences, PCBoard colour
// codes, binary screen dumps and XBin files are laid out on a grid of cells
// first, as a terminal would draw them, and the grid is then written as code
// page 437 lines with colour codes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/diagnostics.h"

namespace tildoc::convert {

enum class ArtFormat : uint8_t { None, Ansi, PcBoard, Binary, XBin };

// The format a name such as "pcb" or "bin" gives, as --art-format takes it.
std::optional<ArtFormat> ArtFormatNamed(std::string_view name);
// The format a file's extension suggests: .pcb, .bin, .xb, and ANSI otherwise.
ArtFormat ArtFormatOfName(std::string_view file_name);

// The record art editors append to a file, after an end-of-file byte.
struct Sauce {
  std::string title;  // code page 437, without its padding
  uint8_t data_type = 0;
  uint8_t file_type = 0;
  uint16_t width = 0;  // the first type-dependent number: columns for text art
  uint16_t height = 0;
  uint8_t flags = 0;
  bool ice() const { return (flags & 1) != 0; }  // bright backgrounds instead of blinking
};

inline constexpr size_t sauce_size = 128;

// A file's art and its record: the art stops before the record, its comment
// block and the end-of-file byte in front of them.
struct SauceSplit {
  std::span<const uint8_t> art;
  std::optional<Sauce> sauce;
};
SauceSplit SplitSauce(std::span<const uint8_t> file);

struct ArtCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const ArtCell&) const = default;
};

// Rows of `width` cells each; the art's last row is the last one drawn on.
struct ArtGrid {
  int width = 80;
  std::vector<std::vector<ArtCell>> rows;
};

// Rows an art may reach: more lines than that never fit into a document.
inline constexpr int most_art_rows = 16384;
// Columns a record may give; the viewer shows 80 of them at a time.
inline constexpr int most_art_columns = 1024;

struct ArtSettings {
  ArtFormat format = ArtFormat::Ansi;
  int width = 80;
  bool ice = false;
};

// The grid an art draws. Every sequence or code that is not understood is
// dropped with a warning naming it and its place in the input. Throws
// ConvertError when the art reaches beyond most_art_rows, or a binary
// format's header is broken.
ArtGrid LayOutArt(std::span<const uint8_t> art, const ArtSettings& settings,
                  std::vector<Diagnostic>& diagnostics);

// The grid as a document: a leading colour of 07h, then each row with its
// colour codes, back to 07h at its end, without its trailing blanks on black.
std::vector<uint8_t> ArtDocument(const ArtGrid& grid);

struct ImportedArt {
  std::vector<uint8_t> document;
  std::optional<Sauce> sauce;
  std::vector<Diagnostic> diagnostics;
};

// A file's art as a document; its record gives the width and iCE colours,
// and a binary format when the record says so.
ImportedArt ImportArt(std::span<const uint8_t> file, ArtFormat format);

// Whether a text read without --ansi looks like art: the warning that says
// so, at the first ESC [ or the SAUCE record, or for a name ending in .ans.
std::optional<Diagnostic> ArtHint(std::span<const uint8_t> text, std::string_view file_name);

// A record's title in the encoding of a title given on the command line:
// code page 437 bytes, or UTF-8; bytes a title row cannot hold become "?".
std::string SauceTitle(const Sauce& sauce, bool cp437);

// The PC colour of an ANSI colour number, and back: the two orders differ
// in red and blue.
inline constexpr uint8_t pc_of_ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace tildoc::convert
