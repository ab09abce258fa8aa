// What an image carries for its author: the document, the title and the
// notice, read back in the form the converter takes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tildoc::convert {

struct ImageContents {
  std::vector<uint8_t> text;                       // the document: code page 437, CR LF line ends
  std::vector<uint8_t> title;                      // header_text without its NUL padding
  std::vector<std::vector<uint8_t>> notice_lines;  // without their line ends
  // Whether building the title and notice lines again gives the same
  // header_text and banner bytes: false for an image whose builder laid
  // them out otherwise.
  bool title_as_built = false;
  bool banner_as_built = false;
};

// Reads a load image (from segment offset 0100h on) that has passed
// ImageFromExecutable's checks.
ImageContents ReadImageContents(std::span<const uint8_t> image);

// Document bytes as text an author edits and tildoc build takes back: CR LF
// as LF (or kept with crlf), and every other byte as itself (cp437) or as the
// UTF-8 form of its glyph, 01h-1Fh and 7Fh included, so that no control byte
// is lost or taken for a tab or a line end.
std::string ExtractText(std::span<const uint8_t> bytes, bool cp437, bool crlf);

// Bytes of the document that a rebuild of its extracted text cannot give
// back, as warnings naming their lines: a CR or LF that is no CR LF pair, and
// with cp437 a tab, which the converter expands unless told --tabs 0.
std::vector<std::string> ExtractionWarnings(std::span<const uint8_t> text, bool cp437);

// The text of a document built with --plain: each doubled tilde as one
// tilde. A tilde that begins any other markup cannot be told from the text
// and is kept, with a warning naming its first line.
std::vector<uint8_t> PlainDocumentText(std::span<const uint8_t> text,
                                       std::vector<std::string>& warnings);

// The glyphs of code page 437 bytes in UTF-8, NUL as U+0000.
std::string GlyphText(std::span<const uint8_t> bytes);

}  // namespace tildoc::convert
