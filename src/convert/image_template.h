// The part of every image that comes before the document: bytes 0100h to
// 1767h, with the viewer's code, its fixed texts and the initial values of its
// state, and the places the converter fills for each document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/image/layout.h"
#include "text/binary.h"

namespace tildoc::convert {

inline constexpr size_t template_size = layout::template_end - layout::image_start;

// Index into an image (or a template) of a segment offset.
constexpr size_t ImageIndex(uint16_t offset) { return size_t{offset} - layout::image_start; }

// What the converter writes into the template for each document: the
// notice's banner, the title and the document's lengths. Every other byte of
// the template belongs to the viewer.
inline constexpr std::array<Area, 5> converter_areas{
    layout::banner,
    layout::header_text,
    Area{layout::document_length.offset, 2},
    Area{layout::line_count.offset, 2},
    Area{layout::line_table_offset.offset, 2},
};

// The word of an image (or a template) at a segment offset.
constexpr uint16_t ImageWord(std::span<const uint8_t> image, size_t offset) {
  return text::WordAt(image, offset - layout::image_start);
}

// The viewer an image carries. In real mode the core's data (0100h to 1767h,
// its variables and constants in the viewer region) and its code segment are
// built as two blobs; the code goes after the LineTable on a paragraph
// boundary. The loader takes only images with code.
struct ViewerCode {
  std::span<const uint8_t> data_template;
  std::span<const uint8_t> code;
};

// The viewer linked into this tildoc: the real-mode program, its pieces laid
// over the base template.
ViewerCode BuiltInViewerCode();

// The template without a viewer: the start-up code, every message, prompt,
// field and table with its initial value, an empty banner and title, zero
// document fields, and the viewer's regions zero for its pieces.
std::vector<uint8_t> BaseTemplate();

// The template to build from. A given data template must be template_size
// bytes and agree with the base everywhere except the viewer's regions and
// the places the converter fills; throws ConvertError otherwise. Empty: the
// base.
std::vector<uint8_t> ImageTemplate(std::span<const uint8_t> data_template);

// The banner's fixed lines, seen by a person who lists the program as text.
inline constexpr std::string_view banner_first_line = "VELLOCK Conversion utility. Vers 2.06";
inline constexpr std::string_view banner_second_line = "tildoc self-displaying document";
inline constexpr std::string_view banner_closing_line =
    "enter the name of the file from the DOS prompt.";
// DOS's end-of-text byte: a listing stops at the first one.
inline constexpr uint8_t end_of_text = 0x1A;

// Bytes of the banner left for notice lines, two per line for its CR LF: the
// banner less its fixed lines with their line ends, the extra LF before the
// closing line and the final 1Ah.
inline constexpr size_t notice_room = layout::banner.size - (banner_first_line.size() + 2) -
                                      (banner_second_line.size() + 2) - 1 -
                                      (banner_closing_line.size() + 2) - 1;
static_assert(banner_first_line.size() == 37 && banner_closing_line.size() == 47);
static_assert(notice_room > 0 && notice_room < layout::banner.size);

// Writes the banner into a template with the first notice lines that fit
// (code page 437 bytes, without line ends) and fills the rest of the banner
// with 1Ah. Returns how many notice lines it holds.
size_t WriteBanner(std::span<uint8_t> image, const std::vector<std::vector<uint8_t>>& notice_lines);

// Stores a title of at most 80 bytes centred in header_text, the rest NUL.
void WriteTitle(std::span<uint8_t> image, std::span<const uint8_t> title);

}  // namespace tildoc::convert
