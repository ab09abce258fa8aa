// What the converter's tests share: texts built into images, the bytes and
// words of an image, and the two viewers an image can carry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/build.h"
#include "convert/check.h"
#include "convert/diagnostics.h"
#include "convert/image_template.h"
#include "dos/program.h"
#include "placeholder_viewer.h"
#include "text/binary.h"

namespace tildoc::test {

using namespace std::string_literals;

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string AsString(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// "LINE:COLUMN severity [name]" for each diagnostic, in order.
inline std::vector<std::string> Places(const convert::CheckResult& result) {
  std::vector<std::string> places;
  for (const convert::Diagnostic& d : result.diagnostics) {
    places.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
                     convert::SeverityName(d.severity) + " [" + d.name + "]");
  }
  return places;
}

// Bytes of an image at a segment offset.
inline std::string At(const std::vector<uint8_t>& image, size_t offset, size_t size) {
  return AsString(std::span(image).subspan(offset - 0x100, size));
}
using convert::ImageWord;
using text::WordAt;

inline convert::BuildResult Build(std::string_view text, convert::BuildOptions options = {}) {
  return convert::BuildExecutable(AsBytes(text), options);
}

inline std::string ConvertErrorOf(std::string_view text, convert::BuildOptions options = {}) {
  try {
    Build(text, options);
  } catch (const convert::ConvertError& error) {
    return error.what();
  }
  return "(no error)";
}

inline std::string Zeros(size_t count) { return std::string(count, '\0'); }
inline std::string Spaces(size_t count) { return std::string(count, ' '); }
inline std::string Word(size_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
inline size_t RoundToParagraph(size_t offset) { return (offset + 15) / 16 * 16; }

inline std::string ExpectedBanner(const std::vector<std::string>& notice) {
  std::string banner =
      "VELLOCK Conversion utility. Vers 2.06\r\n"
      "tildoc self-displaying document\r\n";
  for (const auto& line : notice) banner += line + "\r\n";
  banner += "\nenter the name of the file from the DOS prompt.\r\n";
  return banner + std::string(389 - banner.size(), '\x1A');
}

// The two viewers an image can carry: the placeholder, and the real-mode
// program linked into this tildoc.
enum class Viewer { Placeholder, BuiltIn };

inline void PrintTo(Viewer viewer, std::ostream* out) {
  *out << (viewer == Viewer::Placeholder ? "the placeholder" : "the built-in viewer");
}

inline convert::ViewerCode CodeOf(Viewer viewer) {
  return viewer == Viewer::Placeholder ? PlaceholderViewer() : convert::BuiltInViewerCode();
}

inline convert::BuildResult BuildWith(Viewer viewer, std::string_view text,
                                      convert::BuildOptions options = {}) {
  return convert::BuildExecutable(AsBytes(text), options, CodeOf(viewer));
}

// The bytes the real-mode program's link puts at a segment offset.
inline std::string ProgramPiece(uint16_t offset) {
  for (const realmode::TemplatePiece& piece : realmode::ViewerProgram().data_pieces) {
    if (piece.offset == offset) return AsString(piece.bytes);
  }
  ADD_FAILURE() << "the real-mode program has no piece at " << offset;
  return {};
}

// What each viewer has of its own in the image.
struct ViewerBytes {
  std::string startup_end;      // 010Bh to 010Dh, after the start-up's INT 21h
  std::string viewer_region;    // the whole viewer region
  std::string shell_region;     // 1674h up to the code-size word
  std::string code_paragraphs;  // layout::code_paragraphs
  std::string code;             // after the LineTable, in whole paragraphs
};

// The fixed items at the viewer region's end as every image starts them:
// zeros but for the loop watch's checkpoint, which has no column.
inline std::string FixedItems() {
  static_assert(layout::viewer_region.end() - layout::fixed_viewer_items == 72);
  return Zeros(64 + 2) + Word(layout::loop_no_column) + Zeros(4);
}

inline ViewerBytes ExpectedViewer(Viewer viewer) {
  if (viewer == Viewer::Placeholder) {
    return {"\x90\x90\x90"s, "\xC3"s + Zeros(layout::viewer_region.size - 1u - 72u) + FixedItems(),
            "\xC3"s + Zeros(241), Zeros(2), ""};
  }
  const std::string startup = ProgramPiece(layout::startup_code.offset);
  const std::string region = ProgramPiece(layout::main_routine);
  const std::string code = AsString(realmode::ViewerProgram().code);
  EXPECT_EQ(startup.size(), 14u);
  // The fixed bytes at the viewer region's end stay the layout's.
  EXPECT_LE(region.size(), size_t{layout::fixed_viewer_items} - layout::main_routine);
  EXPECT_EQ(ProgramPiece(layout::code_paragraphs.offset), Word((code.size() + 15) / 16));
  // The shell escape is in the code segment; its region is unused.
  return {startup.substr(11),
          region + Zeros(layout::viewer_region.size - region.size() - 72u) + FixedItems(),
          Zeros(242), Word((code.size() + 15) / 16),
          code + Zeros(RoundToParagraph(code.size()) - code.size())};
}

// The image length with the zero paragraphs after the code that keep the
// byte 1Ah out of the MZ header.
inline size_t PaddedLength(size_t length) {
  for (;;) {
    const std::vector<uint8_t> header = convert::ExeHeader(length);
    if (std::find(header.begin(), header.end(), 0x1A) == header.end()) return length;
    length += 16;
  }
}

// What follows a LineTable that ends at table_end: nothing with the
// placeholder; the real-mode code from code_start on, in whole paragraphs.
inline void ExpectCodeAfterTheLineTable(Viewer viewer, const std::vector<uint8_t>& image,
                                        size_t table_end, size_t code_start) {
  const std::string code = ExpectedViewer(viewer).code;
  if (code.empty()) {
    EXPECT_EQ(image.size(), table_end - 0x100);
    return;
  }
  const size_t end = code_start - 0x100 + code.size();
  ASSERT_EQ(image.size(), PaddedLength(end));
  EXPECT_EQ(At(image, table_end, code_start - table_end), Zeros(code_start - table_end));
  EXPECT_EQ(At(image, code_start, code.size()), code);
  EXPECT_EQ(At(image, end + 0x100, image.size() - end), Zeros(image.size() - end));
}

// 7442 lines of "aaaa" take 8 bytes each with CR LF and table entry; with the
// end entry and a last line of `last` characters the total is
// 59538 + len(last) + 4.
inline std::string NearlyFullDocument(std::string_view last) {
  std::string text;
  for (int i = 0; i < 7442; ++i) text += "aaaa\n";
  text += last;
  text += "\n";
  return text;
}

// A document whose LineTable ends at a given segment offset: lines of "aaaa"
// as above, then a last line of 0 to 7 "b"s (its CR LF and entry and the end
// entry take 6 bytes).
inline std::string DocumentEndingAt(size_t table_end) {
  const size_t room = table_end - layout::document_start - 6;
  std::string text;
  for (size_t i = 0; i < room / 8; ++i) text += "aaaa\n";
  return text + std::string(room % 8, 'b') + "\n";
}
}  // namespace tildoc::test
